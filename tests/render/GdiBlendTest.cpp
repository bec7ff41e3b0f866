/*
 * Checks the GDI blend and resample routines. blendRowScalar is held to hand-worked bytes, and the
 * SSE2 and AVX2 blend rows must match it exactly over random rows for every mode, format pair,
 * layer alpha, coverage flag and row length. resampleRow is checked for region clipping, bilinear
 * edge handling and mask scaling, then held to resampleRowScalar over many regions, step vectors
 * and start points. randomRow supplies the pixels for both comparisons, weighted towards special
 * alphas and channel extremes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "render/GdiBlend.h"
#include "render/GdiResample.h"

namespace selvane::gdi {
namespace {

// One single-pixel case: the message printed on failure, the blend settings, the source pixel, the
// target before blending and the target expected after it.
struct Cell {
    const char* what;
    BlendParams params;
    std::uint32_t source, target, expected;
};

// Builds BlendParams in field order with coverage off; only the colour key cells pass a key, and
// the rest leave it 0.
BlendParams params(int mode, int sourceFormat, int targetFormat, int alpha, std::uint32_t key = 0) {
    return BlendParams{mode, sourceFormat, targetFormat, alpha, key, false};
}

// Takes the params by value and returns them with coverage on. In the two cells that use it,
// source alpha 0 leaves the target and alpha 0xFF copies the pixel, whereas without coverage a
// format 1 source with alpha 0 is still copied.
BlendParams coverage(BlendParams p) {
    p.coverage = true;
    return p;
}

// Worked case from the third cell: green is 100 + (128 × (200 − 100) >> 8) = 150, and blue is 255
// + (128 × (0 − 255) >> 8) = 255 − 128 = 127, since shifting −32640 rounds down to −128. Likewise
// white over black gives 255 × 255 >> 8 = 254, not 255.
TEST(GdiBlendTest, ReferenceFormulasGiveTheKnownBytes) {
    const Cell cells[] = {
        {"white over black is 254, target alpha kept", params(BlendNormal, 2, 1, 255), 0xFFFFFFFF, 0x11000000, 0x11FEFEFE},
        {"opaque source at full alpha copies all four bytes", params(BlendNormal, 1, 1, 255), 0x00123456, 0xFF000000, 0x00123456},
        {"layer alpha 128: 100 + (128*100 >> 8), 255 + (128*-255 >> 8)", params(BlendNormal, 1, 1, 128), 0x0000C800, 0xFF0064FF, 0xFF00967F},
        {"source alpha 0 leaves the target", params(BlendNormal, 2, 1, 255), 0x00FFFFFF, 0xFF102030, 0xFF102030},
        {"add saturates", params(BlendAdd, 1, 1, 255), 0x00C8C8C8, 0xFF646464, 0xFFFFFFFF},
        {"add with source alpha: 10 + 200*128/256", params(BlendAdd, 2, 1, 255), 0x80C8C8C8, 0xFF0A0A0A, 0xFF6E6E6E},
        {"multiply: 128*200 >> 8", params(BlendMultiply, 1, 1, 255), 0x00808080, 0xFFC8C8C8, 0xFF646464},
        {"multiply skips clear pixels (would darken 200 to 199)", params(BlendMultiply, 2, 1, 255), 0x00000000, 0xFFC8C8C8, 0xFFC8C8C8},
        {"screen: 100 + 100 - 10000/256", params(BlendScreen, 1, 1, 255), 0x00646464, 0xFF646464, 0xFFA1A1A1},
        {"colour key pixel skipped whatever its alpha", params(BlendColorKey, 2, 1, 255, 0x00FF00), 0x8000FF00, 0xFF112233, 0xFF112233},
        {"colour key other pixel copies colour, keeps target alpha", params(BlendColorKey, 2, 1, 255, 0x00FF00), 0x00FF0000, 0x7F112233, 0x7FFF0000},
        {"alpha target, opaque source: colour and alpha 255", params(BlendNormal, 1, 2, 255), 0x00405060, 0x00000000, 0xFF405060},
        {"alpha target, straight source onto clear: colour kept", params(BlendNormal, 2, 2, 255), 0xFF405060, 0x00000000, 0xFF405060},
        {"alpha target, clear source pixel leaves the target", params(BlendNormal, 2, 2, 255), 0x00FFFFFF, 0x80102030, 0x80102030},
        {"alpha target add, opaque source onto clear: s*255 >> 8", params(BlendAdd, 1, 2, 255), 0x00C8C8C8, 0x00000000, 0xFFC7C7C7},
        {"resampled opaque source: uncovered pixel leaves the target", coverage(params(BlendNormal, 1, 1, 255)), 0x00000000, 0xFF102030, 0xFF102030},
        {"resampled opaque source: covered pixel is copied", coverage(params(BlendNormal, 1, 1, 255)), 0xFF405060, 0xFF102030, 0xFF405060},
    };
    for (const Cell& c : cells) {
        std::uint32_t target = c.target;
        // Blends a count of one pixel into a local copy of the target.
        blendRowScalar(c.params, &c.source, &target, 1);
        EXPECT_EQ(target, c.expected) << c.what << std::hex << " got 0x" << target;
    }
}

// Random pixels, with the special alpha values, extreme channels, key hits
// and runs of one alpha made common.
std::vector<std::uint32_t> randomRow(std::mt19937& rng, int count, std::uint32_t key) {
    // Alphas at both ends and on either side of 128.
    static const std::uint32_t kAlphas[] = {0, 1, 127, 128, 254, 255};
    std::vector<std::uint32_t> row(static_cast<std::size_t>(count));
    for (auto& p : row) {
        p = rng();
        // One pixel in eight becomes the key colour under a random alpha, one in eight keeps only
        // alpha and green with red and blue cleared, and one in eight gets red and blue forced to
        // 255; the rest stay random.
        switch (rng() % 8) {
        case 0: p = (p & 0xFF000000) | key; break;
        case 1: p &= 0xFF00FF00; break;
        case 2: p |= 0x00FF00FF; break;
        default: break;
        }
        // Independently, half the pixels then have their alpha replaced by one from kAlphas.
        if (rng() % 2) p = (p & 0x00FFFFFF) | (kAlphas[rng() % 6] << 24);
    }
    // Runs of one alpha: whole registers of clear or opaque pixels may be
    // skipped or copied.
    if (count > 0 && rng() % 2) {
        const int start = static_cast<int>(rng() % static_cast<std::uint32_t>(count));
        // The run is 1 to 20 pixels and is cut at the row end: with count 10, start 8 and a drawn
        // length of 5, end is min(10, 13) = 10.
        const int end = std::min(count, start + 1 + static_cast<int>(rng() % 20));
        const std::uint32_t alpha = kAlphas[rng() % 6] << 24;
        for (int i = start; i < end; ++i) row[static_cast<std::size_t>(i)] = (row[static_cast<std::size_t>(i)] & 0x00FFFFFF) | alpha;
    }
    return row;
}

// Covers 5 modes × 2 source formats × 2 target formats × 8 alphas × 2 coverage settings × 34
// lengths, which is 10880 combinations, each with fresh random rows.
TEST(GdiBlendTest, VectorVariantsMatchTheReferenceForEveryModeFormatAndAlpha) {
    std::mt19937 rng(1234);
    const int alphas[] = {0, 1, 77, 127, 128, 200, 254, 255};
    // Every row length up to four AVX2 registers and a tail, then a long row.
    std::vector<int> counts;
    for (int count = 1; count <= 33; ++count) counts.push_back(count);
    counts.push_back(301);
    // Pixels past the row must be left alone.
    constexpr int kGuard = 9;
    for (int mode : {BlendNormal, BlendAdd, BlendMultiply, BlendColorKey, BlendScreen})
        for (int sourceFormat : {1, 2})
            for (int targetFormat : {1, 2})
                for (int alpha : alphas)
                    for (bool coverage : {false, true})
                        for (int count : counts) {
                            // The key 0x00FF00 is the one randomRow plants, so colour key mode
                            // meets real key hits.
                            BlendParams p = params(mode, sourceFormat, targetFormat, alpha, 0x00FF00);
                            p.coverage = coverage;
                            // Both rows are kGuard pixels longer than count. The reference leaves
                            // those extra pixels as they are in target, so a variant writing past
                            // count makes the whole-vector comparison fail.
                            const auto source = randomRow(rng, count + kGuard, 0x00FF00);
                            const auto target = randomRow(rng, count + kGuard, 0x00FF00);
                            auto expected = target;
                            blendRowScalar(p, source.data(), expected.data(), count);
                            for (const auto& [name, variant] : {std::pair{"SSE2", &blendRowSse2}, {"AVX2", &blendRowAvx2}}) {
                                // The SSE2 variant always runs; AVX2 runs only where the CPU
                                // reports it.
                                if (variant == &blendRowAvx2 && !cpuHasAvx2()) continue;
                                auto got = target;
                                variant(p, source.data(), got.data(), count);
                                // ASSERT ends the test at the first mismatch, naming the whole
                                // combination.
                                ASSERT_EQ(got, expected) << name << " mode " << mode << " formats " << sourceFormat << "/"
                                                         << targetFormat << " alpha " << alpha << " coverage "
                                                         << coverage << " count " << count;
                            }
                        }
}

TEST(GdiResampleTest, SamplesInsideTheRegionOnlyAndMasksAlpha) {
    // 3 × 2 pixels; the region is the first two columns.
    const std::uint32_t pixels[] = {0xFF0000C8, 0xFF000000, 0xFFFFFFFF, 0x80000000, 0x80000000, 0xFFFFFFFF};
    const std::uint8_t mask[] = {127, 255, 0, 255, 255, 0};
    ResampleSource s;
    s.pixels = reinterpret_cast<const std::uint8_t*>(pixels);
    // Pitch is in bytes: 3 pixels × 4 bytes. The region bounds are inclusive, so right 1 and
    // bottom 1 take columns 0 and 1 of both rows.
    s.pitch = 12;
    s.left = 0, s.top = 0, s.right = 1, s.bottom = 1;
    std::uint32_t out[4];

    // Nearest: column 2 lies outside the region and comes out transparent black.
    resampleRow(s, 0, 0, 1 << 16, 0, out, 3);
    EXPECT_EQ(out[0], 0xFF0000C8u);
    EXPECT_EQ(out[2], 0u);

    // Bilinear at a whole pixel: w00 = 256, the others 1, so 200 stays 200.
    s.bilinear = true;
    resampleRow(s, 0, 0, 0, 0, out, 1);
    // All three neighbours have blue 0, so blue is 200 × 256 >> 8 = 200 whatever the extra
    // weights.
    EXPECT_EQ(out[0] & 0xFF, 200u);
    // The right neighbour is outside: the nearest pixel is copied unblended.
    resampleRow(s, (1 << 16) + 0x8000, 0, 0, 0, out, 1);
    EXPECT_EQ(out[0], 0xFF000000u);

    // Mask: alpha × (mask + 1) >> 8, so 255 with mask 127 gives 127.
    s.bilinear = false;
    s.mask = mask;
    // The mask has one byte per pixel, so its pitch is 3, not 12.
    s.maskPitch = 3;
    resampleRow(s, 0, 0, 0, 0, out, 1);
    EXPECT_EQ(out[0] >> 24, 127u);
}

TEST(GdiResampleTest, VectorRowsMatchTheReference) {
    std::mt19937 rng(99);
    const int w = 23, h = 17;
    // With key 0, randomRow's key case gives black pixels of random alpha.
    const std::vector<std::uint32_t> pixels = randomRow(rng, w * h, 0);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w * h));
    // A third of the mask bytes are 0 or 255, and the rest are any byte.
    for (auto& m : mask) m = static_cast<std::uint8_t>(rng() % 3 == 0 ? (rng() % 2) * 255 : rng());
    struct Region {
        int left, top, right, bottom;
    };
    // The whole image, an inner clip, and one-pixel-wide strips at the edges.
    const Region regions[] = {{0, 0, w - 1, h - 1}, {2, 1, 20, 15}, {w - 1, 0, w - 1, h - 1}, {0, h - 1, w - 1, h - 1}};
    struct Step {
        const char* what;
        std::int64_t du, dv;
    };
    // Converts degrees to radians.
    const double turn = 3.14159265358979 / 180;
    // A step one pixel long times scale along the given angle, in 16.16. At 90 degrees the cosine
    // truncates to a du of 0, and the sine gives a dv of 65536.
    const auto rotated = [&](double degrees, double scale) {
        return Step{"rotated", static_cast<std::int64_t>(std::cos(degrees * turn) * scale * 65536),
                    static_cast<std::int64_t>(std::sin(degrees * turn) * scale * 65536)};
    };
    // The last step is just under one pixel across and just over one pixel up per output.
    const Step steps[] = {
        {"whole pixels", 1 << 16, 0},  {"enlarged", 1 << 15, 0},  {"reduced", 3 << 15, 0},
        {"mirrored", -(1 << 16), 0},   {"column", 0, 1 << 16},    {"still", 0, 0},
        rotated(0.1, 1),               rotated(30, 1),            rotated(90, 1),
        rotated(200, 0.7),             rotated(-45, 2.5),         {"odd", 65535, -65537},
    };
    for (const Region& r : regions)
        for (const Step& step : steps)
            for (bool bilinear : {false, true})
                for (bool masked : {false, true})
                    for (bool opaque : {false, true})
                        for (int trial = 0; trial < 40; ++trial) {
                            ResampleSource s;
                            s.pixels = reinterpret_cast<const std::uint8_t*>(pixels.data());
                            s.pitch = w * 4;
                            s.left = r.left, s.top = r.top, s.right = r.right, s.bottom = r.bottom;
                            s.bilinear = bilinear;
                            s.opaque = opaque;
                            if (masked) s.mask = mask.data(), s.maskPitch = w;
                            // Rows that start outside the image, on its last
                            // pixel's edge or anywhere, with any fraction.
                            const std::int64_t edgesU[] = {static_cast<std::int64_t>(r.left) << 16,
                                                           (static_cast<std::int64_t>(r.right) << 16) + 0xFFFF,
                                                           (static_cast<std::int64_t>(r.right) << 16) - 1};
                            // Trials 0 to 2 start on the region's left edge, on the last fraction
                            // of its right column and just before that column. Later trials start
                            // anywhere from 4 pixels left of the image to 4 past it, with v from 3
                            // above to 3 below.
                            const std::int64_t u = trial < 3 ? edgesU[trial] : static_cast<std::int64_t>(rng() % ((w + 8) << 16)) - (4 << 16);
                            const std::int64_t v = static_cast<std::int64_t>(rng() % ((h + 6) << 16)) - (3 << 16);
                            const int count = 1 + static_cast<int>(rng() % 48);
                            // Four extra entries, filled alike in both buffers, catch writes past
                            // count.
                            std::vector<std::uint32_t> fast(static_cast<std::size_t>(count) + 4, 0xDEADBEEF);
                            auto reference = fast;
                            resampleRow(s, u, v, step.du, step.dv, fast.data(), count);
                            resampleRowScalar(s, u, v, step.du, step.dv, reference.data(), count);
                            ASSERT_EQ(fast, reference) << step.what << " region " << r.left << "," << r.top << "-"
                                                       << r.right << "," << r.bottom << " bilinear " << bilinear
                                                       << " masked " << masked << " opaque " << opaque << " u " << u
                                                       << " v " << v << " count " << count;
                        }
}

TEST(GdiResampleTest, BilinearWeightsFollowTheFractionBytes) {
    // Weights come from the fraction bytes of x and y. At 0,0 the three other weights total 3, and
    // at 128,128 all four sum to 258, so the sum is not fixed at 256.
    const BilinearWeights zero = bilinearWeights(0, 0);
    EXPECT_EQ(zero.w00, 256);
    EXPECT_EQ(zero.w10 + zero.w01 + zero.w11, 3);
    const BilinearWeights half = bilinearWeights(128, 128);
    EXPECT_EQ(half.w00, 64);
    EXPECT_EQ(half.w10, 65);
    EXPECT_EQ(half.w01, 64);
    EXPECT_EQ(half.w11, 65);
}

}  // namespace
}  // namespace selvane::gdi
