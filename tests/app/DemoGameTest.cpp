// The demo game run in-process the way the program runs it: start-up, the
// main window on the headless back-end, the engine with its display, on the
// virtual clock. A frame in the middle of its picture show (sprites placed by
// lyc/lyprop, moved by lytween, shown by flip) must match a golden PNG made by
// this run and checked by eye once; SELVANE_UPDATE_GOLDEN=1 writes it again
// after an intended change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "app/Process.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "app/InProcessRun.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

std::string demoFolder() { return std::string(SELVANE_SOURCE_DIR) + "/examples/demo"; }

bool loadPng(const std::string& path, CSurface& surface) {
    const std::string bytes = test::readFile(path);
    return bytes.empty() ||
           CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Runs the demo the way the program does and puts the process-wide state
// back afterwards; false when it did not end normally.
bool runDemo(RuntimeOptions& options, const test::TempDir& dir) {
    options.gamePath = demoFolder();
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    return test::runInProcess(options) == 0;
}

// Frame 300 of the demo, run headless with the given renderer, into `frame`.
// False when the run could not be made.
bool runDemoFrame300(RendererRequest renderer, test::TempDir& dir, CSurface& frame) {
    RuntimeOptions options;
    options.frames = 300;
    options.screenshotPath = dir.str() + "/frame.png";
    options.renderer = renderer;
    return runDemo(options, dir) && !loadPng(options.screenshotPath, frame);
}

const std::string& goldenFrame() {
    static const std::string path = std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-frame300.png";
    return path;
}

// The screenshot matches its golden PNG pixel for pixel. The golden was made
// by this run and checked by eye once; SELVANE_UPDATE_GOLDEN=1 writes it
// again after an intended change.
void expectGolden(const std::string& screenshot, const std::string& golden) {
    if (std::getenv("SELVANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(screenshot, golden, std::filesystem::copy_options::overwrite_existing);
    }
    CSurface frame, expected;
    ASSERT_FALSE(loadPng(screenshot, frame)) << screenshot;
    ASSERT_FALSE(loadPng(golden, expected)) << golden;
    ASSERT_EQ(frame.getWidth(), expected.getWidth());
    ASSERT_EQ(frame.getHeight(), expected.getHeight());
    int differing = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            if (frame.getPixel(x, y) != expected.getPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

TEST(DemoGame, FrameThreeHundredOfThePictureShowMatchesItsGolden) {
    test::TempDir dir;
    CSurface frame;
    ASSERT_TRUE(runDemoFrame300(RendererRequest::Software, dir, frame));
    expectGolden(dir.str() + "/frame.png", goldenFrame());
}

// The demo played to its end, the way a player would: clicks move the
// picture show and the story on, and the choice is made by clicking one of
// its links. Each branch is played once from a fresh save folder; the
// variables at exit tell which branch ran and that the long page overflowed
// onto a second one. Golden frames of the story are to be taken once the
// font renderer draws real glyphs (the stand-in draws boxes).
// Plays the demo clicking at (x, y) every 20 frames; returns the variables
// at exit as JSON without blanks. The story asks the hero's name at its end
// (the entry is open from about frame 510 on either branch): Return at frame
// 600 ends it.
constexpr const char* kNameEntered = "600 press RETURN\n";

std::string play(int x, int y, const std::string& extraInput = "", const std::string& screenshot = "", int frames = 6000) {
    test::TempDir dir;
    {
        std::ofstream input(dir.str() + "/input.txt");
        for (int frame = 30; frame < 6000; frame += 20) input << frame << " click " << x << ' ' << y << '\n';
        input << kNameEntered << extraInput;
    }
    RuntimeOptions options;
    options.frames = frames;
    options.inputFile = dir.str() + "/input.txt";
    options.dumpVarsPath = dir.str() + "/vars.json";
    options.screenshotPath = screenshot;
    EXPECT_TRUE(runDemo(options, dir));
    return test::dumpedVariables(options.dumpVarsPath);
}

TEST(StoryGame, EachLinkOfTheChoiceLeadsToItsBranchAndTheStoryEnds) {
    // The links stand on the second and third lines of the message window.
    const struct {
        int y;
        const char* choice;
    } branches[] = {{590, "harbor"}, {632, "hill"}};
    for (const auto& branch : branches) {
        const std::string vars = play(150, branch.y);
        EXPECT_NE(vars.find(std::string("\"demo.choice\":\"") + branch.choice + "\""), std::string::npos) << vars;
        EXPECT_NE(vars.find("\"demo.story\":\"done\""), std::string::npos) << branch.choice;
        EXPECT_NE(vars.find("\"demo.overflowed\":\"1\""), std::string::npos) << "the long page overflowed";
        EXPECT_NE(vars.find("\"demo.hero\":\"\u30cf\u30eb\""), std::string::npos) << "the default name";
    }
}

// The hero's name typed in Japanese through the input method: the default
// name erased with Backspace (a whole character each), a composition shown
// underlined in the message window, the committed kanji, one of them taken
// back, and Return. The story's next line speaks the name; the picture of
// the entry while composing matches its golden.
TEST(StoryGame, TheHeroIsNamedThroughTheInputMethod) {
    test::TempDir dir;
    const std::string typing = "530 press 08\n"
                               "532 press 08\n"
                               "540 compose \u307f\u306a\u3068\n"
                               "550 text \u6e4a\n"
                               "552 text \u6597\n"
                               "554 press 08\n"
                               "560 compose \u307b\u3057\n";
    const std::string shot = dir.str() + "/entry.png";
    play(150, 590, typing, shot, 570);
    expectGolden(shot, std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-name-entry.png");
    const std::string vars = play(150, 590, typing + "580 compose \"\"\n");
    EXPECT_NE(vars.find("\"demo.hero\":\"\u6e4a\""), std::string::npos) << vars;
    EXPECT_NE(vars.find("\"demo.story\":\"done\""), std::string::npos);
}

// The auto and skip buttons at the top right switch their modes from the
// story's click waits (clicks at their centres), and the story still ends.
TEST(StoryGame, TheAutoAndSkipButtonsSwitchTheirModes) {
    const std::string vars = play(150, 590, "365 click 1143 76\n395 click 1213 76\n", "", 1200);
    EXPECT_NE(vars.find("\"demo.autobutton\":\"1\""), std::string::npos) << vars;
    EXPECT_NE(vars.find("\"demo.skipbutton\":\"1\""), std::string::npos) << vars;
    EXPECT_NE(vars.find("\"demo.story\":\"done\""), std::string::npos);
}

// A page of the story in the middle of its reveal, drawn with the demo's own
// font (so the picture does not depend on the machine's fonts): ruby, the
// name box, the homing click-wait mark, the buttons. SELVANE_UPDATE_GOLDEN=1
// writes the golden again after an intended change.
TEST(StoryGame, APageOfTheStoryMatchesItsGolden) {
    test::TempDir dir;
    const std::string shot = dir.str() + "/story.png";
    play(150, 590, "", shot, 368);
    expectGolden(shot, std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-story368.png");
}

// The backlog of the story, opened with the wheel at the second page's click
// wait and turned back to the first page: the page comes back with its ruby
// where it was written, the name box, the message window and the click-wait
// mark away. SELVANE_UPDATE_GOLDEN=1 writes the golden again.
TEST(StoryGame, TheWheelOpensTheBacklogOnTheFirstPage) {
    test::TempDir dir;
    const std::string input = dir.str() + "/input.txt";
    {
        std::ofstream story(input);
        for (int frame = 30; frame <= 440; frame += 20) story << frame << " click 150 590\n";
        story << "455 wheel up\n470 wheel up\n";
    }
    RuntimeOptions options;
    options.frames = 480;
    options.inputFile = input;
    options.screenshotPath = dir.str() + "/backlog.png";
    ASSERT_TRUE(runDemo(options, dir));
    expectGolden(options.screenshotPath, std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-backlog480.png");
}

// Opening the backlog and scrolling forward past its newest page closes it;
// the story then plays on to its end, and every page of text was kept.
TEST(StoryGame, TheBacklogClosesPastItsNewestPageAndTheStoryGoesOn) {
    const std::string vars = play(150, 590, "455 wheel up\n470 wheel up\n500 wheel down\n515 wheel down\n");
    EXPECT_NE(vars.find("\"demo.story\":\"done\""), std::string::npos) << vars;
    EXPECT_NE(vars.find("\"demo.backlogpages\":\"7\""), std::string::npos)
        << "the first page, the two of the long one, the choice, the branch, the named hero's line and the end: "
        << vars;
}

// The title screen after the picture show, played through scripted input:
// the pointer lights a button, a click and the Return key start, the slider
// sets the music volume, and a tap on Quit ends the game before the frame
// limit once its dialog is answered OK (Cancel and Escape keep the game). The
// buttons are 160×200 at (400, 240) and (720, 240); the slider's 400×32 track
// is at (440, 560) with a 32×32 knob; the dialog's OK and Cancel buttons are
// 100×30 at (530, 360) and (650, 360).
TEST(DemoGame, TheTitleScreenAnswersThePointerKeysTheSliderAndTouch) {
    test::TempDir dir;
    const std::string input = dir.str() + "/input.txt";
    {
        // The story first, clicked through beside where the title's controls
        // will stand.
        std::ofstream story(input);
        for (int frame = 30; frame < 3980; frame += 20) story << frame << " click 150 590\n";
        story << kNameEntered;
    }
    std::ofstream(input, std::ios::app) << "# the title is up by frame 4000\n"
                            "4000 move 100 100\n"
                            "4010 move 480 340\n"       // onto Start: it lights
                            "4012 move 490 350\n"       // staying on it: no second rollover
                            "4020 click 480 340\n"
                            "4030 press RETURN\n"
                            "4040 move 100 100\n"       // off again
                            "4050 move 456 576\n"       // on the track near its left end
                            "4051 down 01\n"
                            "4052 move 640 576\n"       // the knob 184.5 px into its 368 px track
                            "4054 up 01\n"
                            "4060 touch-down 3 800 340\n"  // a tap on Quit asks first:
                            "4062 touch-up 3\n"
                            "4064 press RETURN\n"          // too soon for the dialog
                            "4100 click 700 375\n"         // Cancel keeps the game
                            "4120 press ESCAPE\n"          // Quit again, by key
                            "4160 press ESCAPE\n"          // Escape is Cancel too
                            "4200 touch-down 4 800 340\n"  // and once more by a tap
                            "4202 touch-up 4\n"
                            "4240 click 580 375\n";        // OK: the game ends
    RuntimeOptions options;
    options.frames = 6000;
    options.inputFile = input;
    options.dumpVarsPath = dir.str() + "/vars.json";
    EXPECT_TRUE(runDemo(options, dir));
    const std::string vars = test::readFile(options.dumpVarsPath);
    auto value = [&](const std::string& name) {
        const auto at = vars.find("\"" + name + "\"");
        if (at == std::string::npos) return std::string("(none)");
        const auto colon = vars.find(':', at);
        const auto end = vars.find_first_of(",}\n", colon);
        std::string text = vars.substr(colon + 1, end - colon - 1);
        std::erase_if(text, [](char c) { return c == ' ' || c == '"'; });
        return text;
    };
    EXPECT_EQ(value("title.ready"), "1");
    EXPECT_EQ(value("title.lit"), "1");
    EXPECT_EQ(value("title.started"), "2");
    EXPECT_EQ(value("s.bgmvol"), "501");
    EXPECT_EQ(value("title.kept"), "2");
    EXPECT_EQ(value("title.confirm"), "1");
    EXPECT_EQ(value("title.quit"), "1");
}

// The same frame composed by the GPU renderer looks the same: only the
// borders of the turned card and the scaled star may differ visibly.
TEST(DemoGame, TheGpuRendererShowsTheSamePicture) {
    test::TempDir dir;
    CSurface frame, expected;
    if (!runDemoFrame300(RendererRequest::Gpu, dir, frame)) GTEST_SKIP() << "no OpenGL 3.3 context";
    ASSERT_FALSE(loadPng(goldenFrame(), expected));
    ASSERT_EQ(frame.getWidth(), expected.getWidth());
    ASSERT_EQ(frame.getHeight(), expected.getHeight());
    int differing = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((frame.getPixel(x, y) >> shift) & 0xFF) -
                             static_cast<int>((expected.getPixel(x, y) >> shift) & 0xFF)) > 4) {
                    ++differing;
                    break;
                }
    EXPECT_LT(differing, frame.getWidth() * frame.getHeight() / 200);  // 0.5 %
}

}  // namespace
}  // namespace selvane
