/*
 * Checks the PSD merged-image path of CPsdLoader and the two helpers it relies on: unpackBitsRow,
 * which decodes one PackBits-compressed row into a fixed-length span, and removeWhiteMatte, which
 * undoes white premultiplication of a colour sample. CPsdLoader removes the matte by default;
 * CPsdLoader(false) keeps the stored colours. Like the other loaders, load and unpackBitsRow
 * return false on success. The last tests feed unsupported headers, every truncation of a good
 * file, and a tiny file declaring a huge canvas, and all of them must fail.
 */
#include "ImageWriters.h"

#include "render/CPsdLoader.h"
#include "render/CSurface.h"
#include "render/PackBits.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

using test::Bytes;
using test::PsdRecipe;

PsdRecipe makePsd(int channels, int compression, int width = 11, int height = 6)
{
    PsdRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.compression = compression;
    // Channels are stored in the order red, green, blue, then alpha when there are four.
    // expectedPixel reads them in that order.
    for (int c = 0; c < channels; ++c) {
        Bytes plane;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                // Runs and literals both: the left half of each row is flat.
                plane.push_back(std::uint8_t(x < width / 2 ? c * 70 + y : c * 70 + x * 13 + y));
        recipe.channels.push_back(plane);
    }
    return recipe;
}

std::uint32_t expectedPixel(const PsdRecipe& recipe, int x, int y)
{
    const std::size_t i = std::size_t(y * recipe.width + x);
    // A three-channel image has no alpha and is expected to be opaque.
    const std::uint32_t a = recipe.channels.size() == 4 ? recipe.channels[3][i] : 255;
    return a << 24 | std::uint32_t(recipe.channels[0][i]) << 16 | std::uint32_t(recipe.channels[1][i]) << 8
           | recipe.channels[2][i];
}

TEST(PsdTest, MergedImageLoadsRawAndPacked)
{
    for (int channels : {3, 4}) {
        for (int compression : {0, 1}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, compression " << compression);
            const PsdRecipe recipe = makePsd(channels, compression);
            CSurface surface;
            // Matte removal off: the stored colours come back as they are.
            ASSERT_FALSE(CPsdLoader(false).load(surface, test::writePsd(recipe)));
            ASSERT_EQ(surface.getFormat(), channels == 3 ? 1 : 2);
            for (int y = 0; y < recipe.height; ++y)
                for (int x = 0; x < recipe.width; ++x)
                    ASSERT_EQ(surface.getPixel(x, y), expectedPixel(recipe, x, y)) << x << "," << y;
        }
    }
}

TEST(PsdTest, PackBitsHeader128RepeatsTheNextByte129Times)
{
    std::vector<std::uint8_t> row(131);
    const Bytes data = {128, 0xAB, 1, 0x01, 0x02};
    // A header byte of 0..127 is a literal of n+1 bytes and 129..255 is a run of 257-n. 128 counts
    // as a run of 129 here. The 131-byte row is filled exactly: 129 copies of 0xAB, then header 1,
    // a 2-byte literal.
    ASSERT_FALSE(unpackBitsRow(data, row));
    EXPECT_EQ(std::count(row.begin(), row.begin() + 129, 0xAB), 129);
    EXPECT_EQ(row[129], 0x01);
    EXPECT_EQ(row[130], 0x02);

    // Our writer uses the same rule, so a 129-byte run packs into two bytes.
    const std::vector<std::uint8_t> flat(129, 7);
    EXPECT_EQ(test::packBits(flat.data(), flat.size()), (Bytes{128, 7}));
}

TEST(PsdTest, PackBitsStaysInsideTheRowAndTheData)
{
    struct Case {
        const char* what;
        Bytes data;
        std::size_t rowLength;
        bool fails;
    };
    // 0x81 is a run of 128 and 5 is a literal of 6, both longer than their rows and both cut to
    // fit. The failing cases either need bytes the data lacks or stop before the row is full.
    const Case cases[] = {
        {"run longer than the row is cut", {0x81, 9}, 4, false},
        {"literal longer than the row is cut", {5, 1, 2, 3, 4, 5, 6}, 3, false},
        {"literal past the data", {5, 1, 2}, 6, true},
        {"run without its byte", {0x90}, 4, true},
        {"row left short", {0, 1}, 4, true},
        {"empty data for an empty row", {}, 0, false},
    };
    for (const auto& c : cases) {
        // Eight guard bytes follow the row. Counting them afterwards shows the decoder never
        // writes past the span, even in the failing cases.
        std::vector<std::uint8_t> row(c.rowLength + 8, 0xEE);
        EXPECT_EQ(unpackBitsRow(c.data, std::span(row.data(), c.rowLength)), c.fails) << c.what;
        EXPECT_EQ(std::count(row.begin() + std::ptrdiff_t(c.rowLength), row.end(), 0xEE), 8) << c.what;
    }
}

TEST(PsdTest, WhiteMatteIsRemovedFromSemiTransparentPixels)
{
    // ((c - 255) × 256) ÷ a + 255, truncated toward zero, clamped.
    struct Case {
        int colour, alpha, want;
    };
    // Worked cases: 200/100 gives -55*256/100 = -140.8, truncated to -140, plus 255 = 115. 128/128
    // gives -254 + 255 = 1. 254/1 gives -1, clamped to 0. 250/254 gives -5.04, truncated to -5, so
    // 250.
    for (const Case c : {Case{255, 128, 255}, Case{128, 128, 1}, Case{200, 100, 115}, Case{0, 200, 0},
                         Case{254, 1, 0}, Case{250, 254, 250}}) {
        EXPECT_EQ(removeWhiteMatte(std::uint8_t(c.colour), std::uint8_t(c.alpha)), c.want)
            << c.colour << " / " << c.alpha;
    }

    PsdRecipe recipe = makePsd(4, 1, 3, 1);
    // Pixel 1 has alpha 100: red 200 becomes 115 (0x73) and green 128 falls below zero, so it
    // clamps to 0. Alpha is not all zero here, so the all-zero rule does not apply.
    recipe.channels = {{200, 200, 200}, {128, 128, 128}, {0, 0, 0}, {0, 100, 255}};
    CSurface surface;
    ASSERT_FALSE(CPsdLoader().load(surface, test::writePsd(recipe)));
    EXPECT_EQ(surface.getPixel(0, 0), 0x00C88000u) << "transparent pixels keep their colour";
    EXPECT_EQ(surface.getPixel(1, 0), 0x64730000u);
    EXPECT_EQ(surface.getPixel(2, 0), 0xFFC88000u) << "opaque pixels keep their colour";
}

TEST(PsdTest, AllZeroAlphaMeansOpaque)
{
    PsdRecipe recipe = makePsd(4, 0);
    std::fill(recipe.channels[3].begin(), recipe.channels[3].end(), 0);
    CSurface surface;
    ASSERT_FALSE(CPsdLoader().load(surface, test::writePsd(recipe)));
    // An alpha channel that is zero everywhere still gives format 2, but every pixel comes out
    // opaque.
    EXPECT_EQ(surface.getFormat(), 2);
    EXPECT_EQ(surface.getPixel(4, 3) >> 24, 0xFFu);
}

TEST(PsdTest, UnsupportedAndDamagedFilesFail)
{
    struct Case {
        const char* what;
        PsdRecipe recipe;
    };
    PsdRecipe deep = makePsd(3, 0);
    deep.depth = 16;
    PsdRecipe cmyk = makePsd(4, 0);
    cmyk.colourMode = 4;
    PsdRecipe twoChannels = makePsd(2, 0);
    PsdRecipe zip = makePsd(3, 0);
    zip.compression = 2;
    // Each case changes one header property away from a working 8-bit, three- or four-channel, raw
    // file.
    for (const auto& c : {Case{"16-bit", deep}, Case{"CMYK", cmyk}, Case{"two channels", twoChannels},
                          Case{"zip compression", zip}}) {
        CSurface surface;
        EXPECT_TRUE(CPsdLoader().load(surface, test::writePsd(c.recipe))) << c.what;
    }

    for (int compression : {0, 1}) {
        const Bytes file = test::writePsd(makePsd(4, compression));
        // Every prefix fails, down to the empty one, because the merged image runs to the end of
        // the file.
        for (std::size_t length = 0; length < file.size(); ++length) {
            CSurface surface;
            EXPECT_TRUE(CPsdLoader().load(surface, std::span(file.data(), length))) << compression << " " << length;
        }
    }
}

TEST(PsdTest, HugeSizeInAShortFileAllocatesNothing)
{
    PsdRecipe recipe = makePsd(3, 0, 1, 1);
    Bytes file = test::writePsd(recipe);
    // height and width fields at 14 and 18: 16384 × 16384 with three bytes of data
    for (std::size_t at : {14u, 18u}) {
        file[at] = 0;
        file[at + 1] = 0;
        file[at + 2] = 0x40;
        file[at + 3] = 0;
    }
    CSurface surface;
    EXPECT_TRUE(CPsdLoader().load(surface, file));
    // A width still at 0 after the failed load shows no surface was created.
    EXPECT_EQ(surface.getWidth(), 0);
}

}  // namespace
}  // namespace selvane
