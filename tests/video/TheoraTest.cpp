#include <gtest/gtest.h>

#include <ogg/ogg.h>
#include <theora/codec.h>

#include "VideoTestSupport.h"
#include "video/CTheora.h"

namespace selvane {
namespace {

using namespace test;

// Frame i of a test clip has luma 30 + 20 × i; full-range grey reads back the same.
std::vector<std::uint8_t> steppedLumas(int count) {
    std::vector<std::uint8_t> lumas;
    for (int i = 0; i < count; ++i) lumas.push_back(static_cast<std::uint8_t>(30 + 20 * i));
    return lumas;
}

int frameOf(CSurface& surface) { return (grey(surface.getPixel(5, 5)) - 30 + 10) / 20; }

// Rewrites the rate in the identification header of a written clip and seals
// its page again, as a damaged file would carry it.
Bytes withRate(Bytes file, std::uint32_t numerator, std::uint32_t denominator) {
    const std::size_t headerLength = 27 + file[26];
    std::size_t body = headerLength;
    // The identification packet: "\x80theora", version (3), frame size in
    // macroblocks (2 + 2), picture size (3 + 3), offset (1 + 1), then the rate.
    const std::size_t rate = body + 7 + 3 + 4 + 6 + 2;
    for (int i = 0; i < 4; ++i) {
        file[rate + i] = static_cast<std::uint8_t>(numerator >> (24 - 8 * i));
        file[rate + 4 + i] = static_cast<std::uint8_t>(denominator >> (24 - 8 * i));
    }
    long bodyLength = 0;
    for (int i = 0; i < file[26]; ++i) bodyLength += file[27 + i];
    ogg_page page{file.data(), static_cast<long>(headerLength), file.data() + body, bodyLength};
    ogg_page_checksum_set(&page);
    return file;
}

class TheoraTest : public ::testing::Test {
protected:
    std::shared_ptr<CTheora> open(const TheoraRecipe& recipe, bool loop, const std::string& name = "clip.ogv") {
        auto file = openFixture(dir, name, writeTheora(recipe));
        auto player = std::make_shared<CTheora>(clock.reader());
        if (!file || player->open(surface, file, loop)) return nullptr;
        player->setFinishCallback([this] { ++finished; });
        return player;
    }
    // A clip of `frames` stepped frames, opened and shown from its first frame.
    std::shared_ptr<CTheora> start(int frames, bool loop) {
        TheoraRecipe recipe;
        recipe.lumas = steppedLumas(frames);
        auto player = open(recipe, loop);
        if (player) player->update();
        return player;
    }
    // One engine frame `ms` later.
    void step(CTheora& player, std::uint32_t ms) {
        clock.now += ms;
        player.update();
    }

    TempDir dir;
    ManualClock clock;
    std::shared_ptr<CSurface> surface = std::make_shared<CSurface>();
    int finished = 0;
};

TEST_F(TheoraTest, ShowsEveryFrameInTurnThenFinishesOnce) {
    auto player = start(6, false);
    ASSERT_TRUE(player);
    EXPECT_EQ(surface->getWidth(), 16);
    EXPECT_EQ(surface->getFormat(), SurfaceFormatAlpha);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(frameOf(*surface), i - 1);
        EXPECT_EQ(alphaOf(surface->getPixel(5, 5)), 255);
        step(*player, 40);
    }
    EXPECT_EQ(frameOf(*surface), 5);
    for (int i = 0; i < 4; ++i) step(*player, 40);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(frameOf(*surface), 5);  // the last frame stays
}

TEST_F(TheoraTest, AheadOfTheClockTheSameFrameStays) {
    auto player = start(4, false);
    ASSERT_TRUE(player);
    step(*player, 16);  // frame 1 was asked for; frame 2 is not due yet
    step(*player, 16);
    EXPECT_EQ(frameOf(*surface), 1);
    EXPECT_EQ(player->requestedFrame(), 1);
    step(*player, 16);  // 48 ms: frame 1 is due
    EXPECT_EQ(player->requestedFrame(), 2);
}

TEST_F(TheoraTest, ThePictureOffsetAndEveryChromaLayoutShowTheVisibleRegion) {
    struct Case { int format; int picX, picY; };
    const Case cases[] = {{TH_PF_420, 0, 0}, {TH_PF_420, 8, 6}, {TH_PF_422, 4, 2}, {TH_PF_444, 2, 10}};
    for (const Case& c : cases) {
        TheoraRecipe recipe;
        recipe.width = 12, recipe.height = 10;
        recipe.picX = c.picX, recipe.picY = c.picY;
        recipe.pixelFormat = c.format;
        recipe.lumas = {128};
        recipe.chromaRed = 200;  // a red picture: red high, blue and green low
        auto player = open(recipe, false);
        ASSERT_TRUE(player) << c.format;
        player->update();
        EXPECT_EQ(surface->getWidth(), 12);
        EXPECT_EQ(surface->getHeight(), 10);
        for (auto [x, y] : {std::pair{0, 0}, {11, 9}, {5, 5}}) {
            const std::uint32_t p = surface->getPixel(x, y);
            // R = 128 + 1.402 × 72, G = 128 − 0.714 × 72, B = 128.
            EXPECT_NEAR(int((p >> 16) & 0xFF), 229, 4) << c.format << " " << x << "," << y;
            EXPECT_NEAR(int((p >> 8) & 0xFF), 77, 4) << c.format << " " << x << "," << y;
            EXPECT_NEAR(int(p & 0xFF), 128, 4) << c.format << " " << x << "," << y;
        }
    }
}

TEST_F(TheoraTest, AMaskBesideTheVideoGivesItsLumaAsAlphaUnlessItsSizeDiffers) {
    TheoraRecipe recipe;
    recipe.lumas = steppedLumas(3);
    TheoraRecipe mask = recipe;
    mask.lumas = {100, 150, 200};
    openFixture(dir, "movie/op_m.ogv", writeTheora(mask));
    auto player = open(recipe, false, "movie/op.ogv");
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->hasMask());
    player->update();
    EXPECT_NEAR(alphaOf(surface->getPixel(5, 5)), 100, 2);
    step(*player, 40);
    EXPECT_NEAR(alphaOf(surface->getPixel(5, 5)), 150, 2);
    EXPECT_EQ(frameOf(*surface), 1);

    mask.width = 32;
    openFixture(dir, "other_m.ogv", writeTheora(mask));
    player = open(recipe, false, "other.ogv");
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->hasMask());
    player->update();
    EXPECT_EQ(alphaOf(surface->getPixel(5, 5)), 255);
}

TEST_F(TheoraTest, LoopingStartsOverWithoutFinishing) {
    auto player = start(3, true);
    ASSERT_TRUE(player);
    std::vector<int> shown;
    for (int i = 0; i < 7; ++i) {
        step(*player, 40);
        shown.push_back(frameOf(*surface));
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(finished, 0);
}

TEST_F(TheoraTest, ALoopingFileWithoutAFrameEndsAfterOnePass) {
    TheoraRecipe recipe;  // headers only
    auto player = open(recipe, true);
    ASSERT_TRUE(player);
    player->update();  // waits for a frame that never comes, then ends
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(finished, 1);
}

TEST_F(TheoraTest, TheDelayMarginJumpsOnlyWhenTheLagExceedsIt) {
    // 25 fps: 40 ms a frame; margin 100 ms. Lag 2 (80 ms) asks for the next
    // frame only, lag 3 (120 ms) for 1 + 3.
    struct Case { std::uint32_t late; int requested; };
    const Case cases[] = {{80, 2}, {120, 5}};
    for (const Case& c : cases) {
        TheoraRecipe recipe;
        recipe.lumas = steppedLumas(12);
        recipe.keyframeEvery = 4;
        auto player = open(recipe, false);
        ASSERT_TRUE(player);
        player->setDelayMargin(100);
        player->update();  // frame 0 shown, 1 requested
        step(*player, 40 + c.late);
        EXPECT_EQ(player->requestedFrame(), c.requested) << c.late;
        step(*player, 0);
        // Inter frames before the next key frame are dropped, never decoded
        // out of order: the frame shown is never behind the count.
        EXPECT_GE(frameOf(*surface), 1) << c.late;
        EXPECT_TRUE(player->isPlaying());
    }
}

TEST_F(TheoraTest, DamagedOrForeignFilesAreRefused) {
    TheoraRecipe recipe;
    recipe.lumas = steppedLumas(2);
    Bytes good = writeTheora(recipe);
    Bytes cut(good.begin(), good.begin() + 60);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"cut in the headers", cut},
        {"zero denominator", withRate(good, 25, 0)},
        {"rate beyond 1000", withRate(good, 5000, 1)},
        {"rate below 1", withRate(good, 1, 2)},
        {"not Ogg", Bytes(5000, 0x41)},
    };
    for (const auto& [what, bytes] : cases) {
        auto file = openFixture(dir, "bad.ogv", bytes);
        ASSERT_TRUE(file) << what;
        CTheora player(clock.reader());
        EXPECT_TRUE(player.open(surface, file, false)) << what;
    }
    auto file = openFixture(dir, "fine.ogv", withRate(good, 30000, 1001));
    CTheora player(clock.reader());
    EXPECT_FALSE(player.open(surface, file, false));
}

}  // namespace
}  // namespace selvane
