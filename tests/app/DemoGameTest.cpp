// The demo game run in-process the way the program runs it: start-up, the
// main window on the headless back-end, the engine with its display, on the
// virtual clock. A frame in the middle of its picture show (sprites placed by
// lyc/lyprop, moved by lytween, shown by flip) must match a golden PNG made by
// this run and checked by eye once; SELVANE_UPDATE_GOLDEN=1 writes it again
// after an intended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "support/TempDir.h"

namespace selvane {
namespace {

std::string demoFolder() { return std::string(SELVANE_SOURCE_DIR) + "/examples/demo"; }

bool loadPng(const std::string& path, CSurface& surface) {
    const std::string bytes = test::readFile(path);
    return bytes.empty() ||
           CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Runs the demo as the program does and puts the process-wide state back.
void runDemo(const RuntimeOptions& options) {
    const std::string savedBase = defaultBaseDirectory();
    {
        SingleInstanceLock lock;
        EXPECT_TRUE(startUp(options, "/nonexistent/selvane", lock).proceed);
        EXPECT_EQ(runMainWindow(options), 0);
    }
    CDynamicVariables::release();
    setTextEncoding(TextEncoding::Utf8);
    setDefaultBaseDirectory(savedBase);
    setMainPackPath("");
    CPackFile::clearCaches();
}

TEST(DemoGame, FrameThreeHundredOfThePictureShowMatchesItsGolden) {
    test::TempDir dir;
    RuntimeOptions options;
    options.gamePath = demoFolder();
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = 300;
    options.screenshotPath = dir.str() + "/frame.png";
    runDemo(options);

    const std::string golden = std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-frame300.png";
    if (std::getenv("SELVANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(options.screenshotPath, golden, std::filesystem::copy_options::overwrite_existing);
    }
    CSurface frame, expected;
    ASSERT_FALSE(loadPng(options.screenshotPath, frame));
    ASSERT_FALSE(loadPng(golden, expected)) << golden;
    ASSERT_EQ(frame.getWidth(), expected.getWidth());
    ASSERT_EQ(frame.getHeight(), expected.getHeight());
    int differing = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            if (frame.getPixel(x, y) != expected.getPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

// The demo played to its end, the way a player would: clicks move the
// picture show and the story on, and the choice is made by clicking one of
// its links. Each branch is played once from a fresh save folder; the
// variables at exit tell which branch ran and that the long page overflowed
// onto a second one. Golden frames of the story are to be taken once the
// font renderer draws real glyphs (the stand-in draws boxes).
// Plays the demo clicking at (x, y) every 20 frames; returns the variables
// at exit as JSON without blanks.
std::string play(int x, int y) {
    test::TempDir dir;
    {
        std::ofstream input(dir.str() + "/input.txt");
        for (int frame = 30; frame < 6000; frame += 20) input << frame << " click " << x << ' ' << y << '\n';
    }
    RuntimeOptions options;
    options.gamePath = std::string(SELVANE_SOURCE_DIR) + "/examples/demo";
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = 6000;
    options.inputFile = dir.str() + "/input.txt";
    options.dumpVarsPath = dir.str() + "/vars.json";
    runDemo(options);
    std::string vars = test::readFile(options.dumpVarsPath);
    vars.erase(std::remove_if(vars.begin(), vars.end(), [](unsigned char c) { return std::isspace(c); }), vars.end());
    return vars;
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
    }
}

}  // namespace
}  // namespace selvane
