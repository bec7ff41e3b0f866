/*
 * Checks CJpg on files from writeJpeg. Colour and grey images must decode to formats 1 and 0
 * within 8 levels, and a grey JPEG can supply the alpha byte (format 2). Unfit pairs and non-JPEG
 * bytes must be refused, while a flat lowest-quality file still loads. Every truncation must fail,
 * and one CJpg must decode on two threads at once. load and decode return true on failure.
 */
#include "ImageWriters.h"

#include "render/CJpg.h"
#include "render/CSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace selvane {
namespace {

using test::Bytes;

// Smooth content, so that a high-quality JPEG stays within a few levels.
Bytes gradient(int width, int height, int components, int seed)
{
    // Each sample is x × 3 + y × 2 + c × 40 + seed, capped at 255; for example, x 10, y 5, c 1 and
    // seed 0 give 80.
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                out.push_back(std::uint8_t(std::min(255, x * 3 + y * 2 + c * 40 + seed)));
    return out;
}

int channelOf(std::uint32_t pixel, int shift)
{
    // Shift 16 gives the first sample, 8 the second and 0 the third, as compared below.
    return int((pixel >> shift) & 0xFF);
}

TEST(JpgTest, ColourAndGreyImagesDecodeToTheirFormatsWithinTolerance)
{
    struct Case {
        int components;
        bool progressive;
        int format;
    };
    for (const Case c : {Case{3, false, 1}, Case{3, true, 1}, Case{1, false, 0}, Case{1, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.components << " components, progressive " << c.progressive);
        const Bytes samples = gradient(40, 24, c.components, 0);
        const Bytes file = test::writeJpeg(40, 24, c.components, samples, 98, c.progressive);
        CSurface surface;
        ASSERT_FALSE(CJpg().load(surface, file));
        ASSERT_EQ(surface.getFormat(), c.format);
        ASSERT_EQ(surface.getWidth(), 40);
        ASSERT_EQ(surface.getHeight(), 24);
        int worst = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                const std::uint32_t pixel = surface.getPixel(x, y);
                const std::uint8_t* want = &samples[std::size_t(y * 40 + x) * c.components];
                if (c.components == 1) {
                    // A grey surface pixel is compared whole, so it must hold the grey level and
                    // nothing above it.
                    worst = std::max(worst, std::abs(int(pixel) - want[0]));
                    continue;
                }
                // Colour pixels are opaque, with the three samples in bits 16–23, 8–15 and 0–7.
                EXPECT_EQ(pixel >> 24, 0xFFu);
                worst = std::max({worst, std::abs(channelOf(pixel, 16) - want[0]),
                                  std::abs(channelOf(pixel, 8) - want[1]), std::abs(channelOf(pixel, 0) - want[2])});
            }
        }
        EXPECT_LE(worst, 8);
    }
}

TEST(JpgTest, AlphaJpegBecomesTheAlphaByte)
{
    const Bytes colour = test::writeJpeg(16, 8, 3, gradient(16, 8, 3, 5));
    Bytes alphaSamples(16 * 8);
    for (int i = 0; i < 16 * 8; ++i)
        alphaSamples[std::size_t(i)] = (i % 16) < 8 ? 0 : 255;
    const Bytes alpha = test::writeJpeg(16, 8, 1, alphaSamples, 100);
    CSurface surface;
    ASSERT_FALSE(CJpg().decode(surface, colour, alpha));
    EXPECT_EQ(surface.getFormat(), 2);
    for (int y = 0; y < 8; ++y) {
        EXPECT_LE(surface.getPixel(2, y) >> 24, 8u);
        EXPECT_GE(surface.getPixel(13, y) >> 24, 247u);
    }
}

TEST(JpgTest, RefusesWhatItCannotShowFaithfully)
{
    const Bytes colour = test::writeJpeg(16, 8, 3, gradient(16, 8, 3, 0));
    const Bytes grey = test::writeJpeg(16, 8, 1, gradient(16, 8, 1, 0));
    const Bytes greyOtherSize = test::writeJpeg(16, 9, 1, gradient(16, 9, 1, 0));
    const Bytes cmyk = test::writeJpeg(16, 8, 4, gradient(16, 8, 4, 0));
    struct Case {
        const char* what;
        Bytes colour, alpha;
    };
    const Case cases[] = {
        {"CMYK colour", cmyk, {}},
        {"alpha of another size", colour, greyOtherSize},
        {"alpha that is not greyscale", colour, colour},
        {"greyscale colour with alpha", grey, grey},
        {"no JPEG signature", Bytes{'G', 'I', 'F', '8'}, {}},
        {"colour alright, alpha without signature", colour, Bytes{1, 2, 3}},
        {"one byte", Bytes{0xFF}, {}},
    };
    for (const auto& c : cases) {
        CSurface surface;
        // Each pair must be refused, so decode must return true.
        EXPECT_TRUE(CJpg().decode(surface, c.colour, c.alpha)) << c.what;
    }
}

TEST(JpgTest, FlatImagesAtTheTightestCodingStillDecode)
{
    // A flat picture at the lowest quality is the smallest file per pixel a
    // real encoder makes; the size-versus-data check must let it through.
    const int side = 512;
    const Bytes file = test::writeJpeg(side, side, 1, Bytes(std::size_t(side) * side, 128), 1, true);
    CSurface surface;
    EXPECT_FALSE(CJpg().load(surface, file)) << file.size() << " bytes";
}

TEST(JpgTest, EveryTruncationFails)
{
    for (bool progressive : {false, true}) {
        const Bytes file = test::writeJpeg(24, 16, 3, gradient(24, 16, 3, 9), 90, progressive);
        // The last two bytes are the end marker; a decoder may treat a file
        // missing only that as complete.
        for (std::size_t length = 0; length + 2 < file.size(); ++length) {
            CSurface surface;
            // Any prefix, even an empty one, must make load fail.
            EXPECT_TRUE(CJpg().load(surface, std::span(file.data(), length))) << progressive << " " << length;
        }
    }
}

TEST(JpgTest, OneLoaderDecodesOnTwoThreadsAtOnce)
{
    const Bytes colourA = test::writeJpeg(32, 32, 3, gradient(32, 32, 3, 0));
    const Bytes colourB = test::writeJpeg(48, 16, 3, gradient(48, 16, 3, 90));
    const Bytes alphaA = test::writeJpeg(32, 32, 1, Bytes(32 * 32, 0), 100);
    const Bytes alphaB = test::writeJpeg(48, 16, 1, Bytes(48 * 16, 255), 100);
    CJpg shared;
    // Each thread decodes its own pair 40 times with the shared loader and stops at the first
    // wrong result. The alpha planes are flat 0 or 255, and row 15 exists in both images.
    auto run = [&](const Bytes& colour, const Bytes& alpha, int width, std::uint32_t alphaByte, bool& ok) {
        ok = true;
        for (int i = 0; i < 40 && ok; ++i) {
            CSurface surface;
            ok = !shared.decode(surface, colour, alpha) && surface.getWidth() == width
                 && surface.getPixel(width - 1, 15) >> 24 == alphaByte;
        }
    };
    bool okA = false, okB = false;
    // std::cref and std::ref pass references rather than copies, so each ok flag is written by its
    // own thread and read only after join.
    std::thread a(run, std::cref(colourA), std::cref(alphaA), 32, 0u, std::ref(okA));
    std::thread b(run, std::cref(colourB), std::cref(alphaB), 48, 255u, std::ref(okB));
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

}  // namespace
}  // namespace selvane
