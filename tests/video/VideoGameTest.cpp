// A tiny game shows a video layer through the whole engine, headless on the
// virtual clock: the same frame at the same engine frame on every run, and
// the `wait` tag's video wait ends with the video.
#include <gtest/gtest.h>

#include <span>

#include "VideoTestSupport.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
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

}  // namespace
}  // namespace selvane
