#include <gtest/gtest.h>

#include "VideoTestSupport.h"
#include "video/CVideo.h"

namespace selvane {
namespace {

using namespace test;

class CVideoTest : public ::testing::Test {
protected:
    std::string put(const std::string& name, const Bytes& bytes) {
        return dir.write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).string();
    }

    TempDir dir;
    ManualClock clock;
    CVideo video{clock.reader()};
    std::string error;
};

TEST_F(CVideoTest, FramesAdvanceWithTheEngineClockUntilTheStreamEnds) {
    TheoraSpec spec;
    spec.width = 64, spec.height = 48;
    spec.lumas = {20, 60, 100, 140, 180, 220};
    ASSERT_FALSE(video.play(put("op.ogv", writeTheora(spec)), 500, 2, error)) << error;
    EXPECT_TRUE(video.isPlaying());
    EXPECT_EQ(video.skipSetting(), 2);
    EXPECT_FLOAT_EQ(video.gain(), 0.5f);
    ASSERT_TRUE(video.frame());
    EXPECT_EQ(video.frame()->getWidth(), 64);
    video.update();
    EXPECT_EQ(video.shownFrames(), 1);
    const int first = grey(video.frame()->getPixel(8, 8));
    clock.now += 39;
    video.update();
    EXPECT_EQ(video.shownFrames(), 1);
    clock.now += 81;  // 120 ms: frame 3 is due, 1 and 2 pass unseen
    video.update();
    EXPECT_EQ(video.shownFrames(), 4);
    EXPECT_GT(grey(video.frame()->getPixel(8, 8)), first + 60);
    clock.now += 1000;
    video.update();
    EXPECT_FALSE(video.isPlaying());
}

TEST_F(CVideoTest, UnplayableFilesEndAtOnceWithAReason) {
    struct Case { const char* name; Bytes bytes; };
    const Case cases[] = {{"text.mpg", Bytes(300, 'x')}, {"empty.wmv", {}}};
    for (const Case& c : cases) {
        error.clear();
        EXPECT_TRUE(video.play(put(c.name, c.bytes), 1000, 1, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_FALSE(video.isPlaying()) << c.name;
    }
    EXPECT_TRUE(video.play((dir.path() / "missing.mp4").string(), 1000, 1, error));
}

TEST_F(CVideoTest, StopEndsPlaybackAndVolumeMapsToAGain) {
    TheoraSpec spec;
    spec.width = 64, spec.height = 48;
    spec.lumas = {20, 60};
    const std::string path = put("op.ogv", writeTheora(spec));
    for (auto [volume, gain] : {std::pair{1000, 1.0f}, {2000, 1.0f}, {250, 0.25f}, {0, 0.0f}, {-5, 0.0f}}) {
        ASSERT_FALSE(video.play(path, volume, 1, error)) << error;
        EXPECT_FLOAT_EQ(video.gain(), gain) << volume;
    }
    video.stop();
    EXPECT_FALSE(video.isPlaying());
}

}  // namespace
}  // namespace selvane
