// Tiny games play videos through the whole engine, headless on the virtual
// clock: a video layer shows the same frame at the same engine frame on every
// run and the `wait` tag's video wait ends with it; a full-window opening
// holds the runner until it ends or is skipped, then runs its finish handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>

#include "VideoTestSupport.h"
#include "app/RunMainWindow.h"
#include "MovieWriter.h"
#include "config/CDynamicVariables.h"
#include "files/NativePath.h"
#include "render/CPng.h"

namespace selvane {
namespace {

using namespace test;

class VideoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDynamicVariables::instance().clear();
        std::vector<MjaFrame> frames;
        for (std::uint8_t v : {40, 80, 120, 160, 200}) frames.push_back({flatJpeg(32, 32, v, v, v), {}});
        const Bytes clip = writeMja(10, frames, false);
        folder.write("clip.mja", std::string_view(reinterpret_cast<const char*>(clip.data()), clip.size()));
        folder.write("main.svt", "[video id=v file=\"" + folder.str() +
                                     "/clip\"][lyprop id=v left=0 top=0][flip][wait video=v][lydel id=v][flip][stop]\n");
        CDynamicVariables::instance().setString("ini.Boot", (folder.path() / "main.svt").string());
        CDynamicVariables::instance().setInt("ini.Width", 64);
        CDynamicVariables::instance().setInt("ini.Height", 48);
        options.headless = true;
        options.fixedStep = true;
    }
    void TearDown() override { CDynamicVariables::instance().clear(); }

    // The grey at (5, 5) of the screen after `frames` engine frames.
    int greyAfter(int frames) {
        options.frames = frames;
        options.screenshotPath = (folder.path() / "shot.png").string();
        if (runMainWindow(options) != 0) return -1;
        const std::string bytes = folder.read("shot.png");
        CSurface shot;
        if (bytes.empty() ||
            CPng().load(shot, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
            return -1;
        return grey(shot.getPixel(5, 5));
    }

    TempDir folder;
    RuntimeOptions options;
};

TEST_F(VideoGameTest, HeadlessRunsShowTheSameFramesAndTheVideoWaitEndsWithIt) {
    const int early = greyAfter(4), middle = greyAfter(16);
    EXPECT_NEAR(early, 40, 3);
    EXPECT_EQ(greyAfter(16), middle);  // the same frame every run
    EXPECT_GT(middle, early + 20);
    EXPECT_LT(middle, 190);
    // Half a second of video, then the wait ends and the layer goes.
    EXPECT_EQ(greyAfter(60), 0);
}

// An opening of two seconds (dark, then light from one second on) in a
// movie folder of the game, named in another case by the scenario.
class OpeningGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        CDynamicVariables::instance().clear();
        MovieRecipe recipe;
        recipe.lumas.assign(25, 40);
        recipe.lumas.resize(50, 200);
        std::filesystem::create_directories(folder.path() / "movie");
        std::string why;
        ASSERT_FALSE(writeMovie((folder.path() / "movie" / "op.mpg").string(), recipe, why)) << why;
        saved = defaultBaseDirectory();
        setDefaultBaseDirectory(folder.str());
        CDynamicVariables::instance().setString("ini.Boot", (folder.path() / "main.svt").string());
        CDynamicVariables::instance().setInt("ini.Width", 64);
        CDynamicVariables::instance().setInt("ini.Height", 48);
        options.headless = true;
        options.fixedStep = true;
        options.dumpVarsPath = (folder.path() / "vars.json").string();
        options.screenshotPath = (folder.path() / "shot.png").string();
    }
    void TearDown() override {
        CDynamicVariables::instance().clear();
        setDefaultBaseDirectory(saved);
    }

    struct Outcome {
        std::string vars;
        int centreGrey = -1;
    };
    // Plays the opening with that skip setting for `frames` engine frames,
    // clicking at `clickFrame` when it is not 0.
    Outcome run(const char* skip, int frames, int clickFrame = 0) {
        folder.write("main.svt", std::string("*start\n"
                                             "[setonvideofinish label=ended call=1]\n"
                                             "[video file=MOVIE/OP.mpg skip=") +
                                     skip +
                                     "]\n"
                                     "[var name=after data=1]\n"
                                     "*idle\n"
                                     "[stop]\n"
                                     "[jump label=idle]\n"
                                     "*ended\n"
                                     "[var name=ended data=$ended+1]\n"
                                     "[return]\n");
        folder.write("input.txt", clickFrame ? std::to_string(clickFrame) + " click 32 24\n" : std::string());
        options.inputFile = (folder.path() / "input.txt").string();
        options.frames = frames;
        Outcome outcome;
        if (runMainWindow(options) != 0) return outcome;
        outcome.vars = folder.read("vars.json");
        const std::string bytes = folder.read("shot.png");
        CSurface shot;
        if (!bytes.empty() &&
            !CPng().load(shot, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
            outcome.centreGrey = grey(shot.getPixel(32, 24));
        return outcome;
    }
    static bool has(const Outcome& o, const char* text) { return o.vars.find(text) != std::string::npos; }

    TempDir folder;
    std::string saved;
    RuntimeOptions options;
};

TEST_F(OpeningGameTest, TheRunnerWaitsForTheOpeningWhichCoversTheGameThenItsFinishHandlerRuns) {
    // 1.5 s in: the light half shows, the runner still waits.
    const Outcome during = run("1", 90);
    EXPECT_NEAR(during.centreGrey, 214, 6);
    EXPECT_FALSE(has(during, "\"after\""));
    EXPECT_EQ(run("1", 90).centreGrey, during.centreGrey);  // the same picture every run
    // After its two seconds: the scenario goes on, the handler has run once
    // and the (empty) game shows again.
    const Outcome after = run("1", 180);
    EXPECT_TRUE(has(after, "\"after\": \"1\"")) << after.vars;
    EXPECT_TRUE(has(after, "\"ended\": \"1\"")) << after.vars;
    EXPECT_EQ(after.centreGrey, 0);
}

TEST_F(OpeningGameTest, AClickEndsASkippableOpeningOnly) {
    const Outcome skipped = run("1", 60, 20);
    EXPECT_TRUE(has(skipped, "\"after\": \"1\"")) << skipped.vars;
    EXPECT_TRUE(has(skipped, "\"ended\": \"1\"")) << skipped.vars;
    EXPECT_TRUE(has(skipped, "\"s.clickskip\": \"1\"")) << skipped.vars;
    EXPECT_EQ(skipped.centreGrey, 0);
    const Outcome held = run("0", 60, 20);
    EXPECT_FALSE(has(held, "\"after\"")) << held.vars;
    EXPECT_NEAR(held.centreGrey, 28, 6);
}

}  // namespace
}  // namespace selvane
