/*
 * Tests CMja, the MJA player, against files built in memory by writeMja. They cover which frame it
 * shows as the engine clock moves, looping, alpha taken from each frame's second JPEG, decoding
 * only on a frame change, and refusing damaged files at open. Each test opens a fixture through
 * the open helper and then drives update, setting the manual clock by hand. The frame on screen is
 * read back from the grey of one pixel.
 */
#include <gtest/gtest.h>

#include "VideoTestSupport.h"
#include "video/CMja.h"

namespace selvane {
namespace {

using namespace test;

// Frame i is grey 40 × (i + 1), so the shown frame can be read off a pixel.
std::vector<MjaFrame> greyFrames(int count, int width = 8, int height = 8) {
    // Frame 0 is grey 40 with alpha 200, frame 1 is grey 80 with alpha 170, and so on. The alpha
    // JPEG is what the alpha test reads.
    std::vector<MjaFrame> frames;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(40 * (i + 1));
        frames.push_back({flatJpeg(width, height, v, v, v), flatGreyJpeg(width, height, static_cast<std::uint8_t>(200 - 30 * i))});
    }
    return frames;
}

// Rounds to the nearest frame, so a grey up to 19 off from the JPEG still reads right: grey 120
// gives (120 + 20) / 40 − 1 = 2.
int frameOf(CSurface& surface) { return (grey(surface.getPixel(3, 3)) + 20) / 40 - 1; }

class MjaTest : public ::testing::Test {
protected:
    std::shared_ptr<CMja> open(const Bytes& bytes, bool loop) {
        auto file = openFixture(dir, "clip.mja", bytes);
        auto player = std::make_shared<CMja>(clock.reader());
        // CMja::open returns true on failure, so both a missing fixture and a refused file give
        // null, which the damaged-file test checks. The finish callback is set only after a
        // successful open.
        if (!file || player->open(surface, file, loop)) return nullptr;
        player->setFinishCallback([this] { ++finished; });
        return player;
    }

    TempDir dir;
    ManualClock clock;
    // Counts its creates, so a test can tell how often a frame was decoded into it.
    std::shared_ptr<CountingSurface> surface = std::make_shared<CountingSurface>();
    int finished = 0;
};

TEST_F(MjaTest, ShowsTheFrameDueSinceTheFirstUpdateAndEndsOnTheLastOnce) {
    auto player = open(writeMja(10, greyFrames(5), false), false);
    ASSERT_TRUE(player);
    EXPECT_EQ(surface->getWidth(), 8);
    EXPECT_EQ(surface->getFormat(), SurfaceFormatOpaque);
    EXPECT_EQ(frameOf(*surface), 0);  // the first picture at open
    // Before this first update, frame 0 is already shown from open, and timing counts from here.
    player->update();                 // starts the clock at 1000
    struct Step { std::uint32_t at; int frame; bool playing; };
    // At rate 10 each frame lasts 100 ms from 1000. At 1099 frame 0 is still shown, 1100 brings
    // frame 1 and 1250 frame 2. The last frame, 4, is due at 1400, and playback ends the moment it
    // shows; the update at 5000 keeps it.
    const Step steps[] = {{1099, 0, true}, {1100, 1, true}, {1250, 2, true}, {1399, 3, true},
                          {1400, 4, false}, {5000, 4, false}};
    for (const Step& s : steps) {
        clock.now = s.at;
        player->update();
        EXPECT_EQ(player->shownFrame(), s.frame) << s.at;
        EXPECT_EQ(frameOf(*surface), s.frame) << s.at;
        EXPECT_EQ(player->isPlaying(), s.playing) << s.at;
    }
    // Exactly once, although update kept being called after the end.
    EXPECT_EQ(finished, 1);
}

TEST_F(MjaTest, LoopingStartsOverAfterTheLastFrameAndNeverFinishes) {
    auto player = open(writeMja(10, greyFrames(3), false), true);
    ASSERT_TRUE(player);
    player->update();
    // The restart is at 1200, so 1250 is 50 ms into the loop (frame 0) and 1310 is 110 ms (frame
    // 1).
    clock.now = 1200;  // last frame: shown once, the clock restarts here
    player->update();
    EXPECT_EQ(frameOf(*surface), 2);
    clock.now = 1250;
    player->update();
    EXPECT_EQ(frameOf(*surface), 0);
    clock.now = 1310;
    player->update();
    EXPECT_EQ(frameOf(*surface), 1);
    // 70 ms steps over 1.6 s wrap the three 100 ms frames several times without ending playback.
    for (std::uint32_t t = 1400; t < 3000; t += 70) {
        clock.now = t;
        player->update();
    }
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(finished, 0);
}

TEST_F(MjaTest, AlphaJpegsBecomeThePixelsAlpha) {
    auto player = open(writeMja(10, greyFrames(2), true), false);
    ASSERT_TRUE(player);
    EXPECT_EQ(surface->getFormat(), SurfaceFormatAlpha);
    // The tolerance of 2 allows for JPEG loss in the alpha picture.
    EXPECT_NEAR(alphaOf(surface->getPixel(2, 2)), 200, 2);
    player->update();
    clock.now = 1100;
    player->update();
    EXPECT_NEAR(alphaOf(surface->getPixel(2, 2)), 170, 2);
}

TEST_F(MjaTest, DecodesOnlyWhenTheFrameToShowChanges) {
    auto player = open(writeMja(10, greyFrames(3), false), false);
    ASSERT_TRUE(player);
    const int atOpen = surface->creates;
    for (std::uint32_t t = 1000; t < 1100; t += 16) {
        clock.now = t;
        player->update();
    }
    // Updates every 16 ms while frame 0 is still due reuse the picture; the surface is created
    // once more only at 1100, when frame 1 is decoded.
    EXPECT_EQ(surface->creates, atOpen);
    clock.now = 1100;
    player->update();
    EXPECT_EQ(surface->creates, atOpen + 1);
}

TEST_F(MjaTest, DamagedFilesAreRefusedAtOpen) {
    const Bytes good = writeMja(10, greyFrames(2), false);
    Bytes cut = good;
    cut.resize(good.size() - 10);
    Bytes oversized = good;
    // Overwrites bytes 8 to 11 with a large value to build the case named "frame larger than the
    // file" below.
    oversized[8] = 0xFF, oversized[9] = 0xFF, oversized[10] = 0xFF, oversized[11] = 0x7F;
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2});
    Bytes badMagic = good;
    badMagic[0] = 'X';
    auto otherAlpha = greyFrames(3);
    // Frame 2's alpha is 4 × 8 while its colour picture is 8 × 8.
    otherAlpha[2].alpha = flatGreyJpeg(4, 8, 9);
    const std::pair<const char*, Bytes> cases[] = {
        {"cut inside a frame", cut},
        {"frame larger than the file", oversized},
        {"bytes after the last frame", trailing},
        {"no frame", writeMja(10, {}, false)},
        {"zero rate", writeMja(0, greyFrames(2), false)},
        {"rate beyond 1000", writeMja(5000, greyFrames(2), false)},
        {"wrong magic", badMagic},
        {"header cut", Bytes{'M', 'J', 'A', 0, 10}},
        {"alpha of another size in a later frame", writeMja(10, otherAlpha, true)},
        {"not a JPEG", writeMja(10, {{Bytes(64, 7), {}}}, false)},
    };
    // Each case must fail at open, so the helper returns null.
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(open(bytes, false)) << what;
    }
}

}  // namespace
}  // namespace selvane
