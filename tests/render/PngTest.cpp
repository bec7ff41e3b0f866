/*
 * Builds PNG files in memory from recipes, decodes them with CPng and checks the format, the size
 * and every pixel against values worked out here from the same sample pattern. sampleAt is the
 * only source of sample values: packSamples hands them to the writer and expectedPixel works out
 * what the loader must produce, so both must keep the same channel order and depth rules. load,
 * save and readComments return false on success and true on failure, which is why good files use
 * ASSERT_FALSE. The pixel-limit test changes a process-wide setting and puts the default back
 * before it ends.
 */
#include "ImageWriters.h"

#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/ImageLimits.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>

namespace selvane {
namespace {

using test::Bytes;
using test::PngRecipe;

// Samples per pixel for each PNG colour type. Palette images, and any type not listed, carry one
// index sample.
int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;   // palette index
    }
}

// A fixed pattern masked to the bit depth, so every value fits the depth. For example x=2, y=1,
// c=0, depth 4 gives 87 & 15 = 7. For palette images this makes the index always below 2^depth,
// which is the palette size makeRecipe builds.
unsigned sampleAt(int x, int y, int c, int depth)
{
    return unsigned(x * 37 + y * 11 + c * 53 + x * y) & ((1u << depth) - 1);
}

// Packs samples the way PNG stores them: big-endian bits below 8, two bytes
// per sample at 16.
Bytes packSamples(const PngRecipe& recipe)
{
    // Below depth 8, samples are shifted in from the low end so the first sample lands in the high
    // bits. The filled == 8 test works because depths 1, 2 and 4 all divide 8.
    const int channels = channelsOf(recipe.colorType);
    Bytes out;
    for (int y = 0; y < recipe.height; ++y) {
        unsigned bits = 0;
        int filled = 0;
        for (int x = 0; x < recipe.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const unsigned v = sampleAt(x, y, c, recipe.depth);
                if (recipe.depth == 16) {
                    out.push_back(std::uint8_t(v >> 8));
                    out.push_back(std::uint8_t(v));
                } else if (recipe.depth == 8) {
                    out.push_back(std::uint8_t(v));
                } else {
                    bits = bits << recipe.depth | v;
                    filled += recipe.depth;
                    if (filled == 8) {
                        out.push_back(std::uint8_t(bits));
                        bits = 0;
                        filled = 0;
                    }
                }
            }
        }
        // Pads the row's last byte with zero low bits. For example, depth 2 and width 13 grey
        // gives 26 bits: three full bytes, then two bits shifted up by 6, so each row is 4 bytes.
        if (filled)
            out.push_back(std::uint8_t(bits << (8 - filled)));
    }
    return out;
}

// Brings a sample to 8 bits. At depth 16 it keeps the high byte; lower depths scale linearly onto
// 0..255, so depth 2 value 1 gives 85 and depth 4 value 7 gives 119. At depth 8 the value is
// unchanged.
std::uint8_t to8(unsigned v, int depth)
{
    if (depth == 16)
        return std::uint8_t(v >> 8);
    return std::uint8_t(v * 255 / ((1u << depth) - 1));
}

// The surface pixel the loader must produce, as 0xAARRGGBB (format 0: grey).
std::uint32_t expectedPixel(const PngRecipe& recipe, int x, int y)
{
    // Colour samples are scaled to 8 bits. The palette case below uses the raw index, because an
    // index is not an intensity.
    auto s = [&](int c) { return to8(sampleAt(x, y, c, recipe.depth), recipe.depth); };
    auto argb = [](unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; };
    switch (recipe.colorType) {
    case PNG_COLOR_TYPE_GRAY: return s(0);
    case PNG_COLOR_TYPE_GRAY_ALPHA: return argb(s(1), s(0), s(0), s(0));
    case PNG_COLOR_TYPE_RGB: return argb(255, s(0), s(1), s(2));
    case PNG_COLOR_TYPE_RGB_ALPHA: return argb(s(3), s(0), s(1), s(2));
    default: {
        const unsigned i = sampleAt(x, y, 0, recipe.depth);
        // Entries past the end of the tRNS list are opaque. With transparency, the first five
        // entries get alpha 0, 60, 120, 180 and 240.
        const unsigned a = i < recipe.paletteAlpha.size() ? recipe.paletteAlpha[i] : 255;
        return argb(a, recipe.palette[i * 3], recipe.palette[i * 3 + 1], recipe.palette[i * 3 + 2]);
    }
    }
}

// The recipe is filled field by field before packSamples runs, because packing reads the width,
// height, colour type and depth from it.
PngRecipe makeRecipe(int colorType, int depth, bool transparency, bool interlaced)
{
    PngRecipe recipe;
    recipe.width = 13;   // odd sizes exercise partial bytes and every interlace pass
    recipe.height = 9;
    recipe.colorType = colorType;
    recipe.depth = depth;
    recipe.interlaced = interlaced;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // One palette entry per possible index, with its components truncated to bytes. Only
        // palette recipes get a tRNS list, and only its first five entries have alpha, so a
        // depth-1 palette with transparency would get just two.
        for (unsigned i = 0; i < (1u << depth); ++i) {
            recipe.palette.insert(recipe.palette.end(), {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3 + 1)});
            if (transparency && i < 5)
                recipe.paletteAlpha.push_back(std::uint8_t(i * 60));
        }
    }
    recipe.samples = packSamples(recipe);
    return recipe;
}

TEST(PngTest, EachColourTypeDecodesToItsSurfaceFormatAndPixels)
{
    struct Case {
        int colorType, depth;
        bool transparency;
        int format;
    };
    // The expected format follows the colour type: grey gives 0, RGB or a palette without tRNS
    // gives 1, and any alpha or palette tRNS gives 2. Each case is decoded plain and interlaced,
    // 30 decodes in all.
    const Case cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, 0},       {PNG_COLOR_TYPE_GRAY, 2, false, 0},
        {PNG_COLOR_TYPE_GRAY, 4, false, 0},       {PNG_COLOR_TYPE_GRAY, 8, false, 0},
        {PNG_COLOR_TYPE_GRAY, 16, false, 0},      {PNG_COLOR_TYPE_RGB, 8, false, 1},
        {PNG_COLOR_TYPE_RGB, 16, false, 1},       {PNG_COLOR_TYPE_PALETTE, 1, false, 1},
        {PNG_COLOR_TYPE_PALETTE, 2, true, 2},     {PNG_COLOR_TYPE_PALETTE, 4, false, 1},
        {PNG_COLOR_TYPE_PALETTE, 8, true, 2},     {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 2},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 2}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 2},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 2},
    };
    for (const auto& c : cases) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << c.colorType << " depth " << c.depth << " tRNS "
                                            << c.transparency << " interlaced " << interlaced);
            const PngRecipe recipe = makeRecipe(c.colorType, c.depth, c.transparency, interlaced);
            const Bytes file = test::writePng(recipe);
            CSurface surface;
            ASSERT_FALSE(CPng().load(surface, file));
            ASSERT_EQ(surface.getFormat(), c.format);
            ASSERT_EQ(surface.getWidth(), recipe.width);
            ASSERT_EQ(surface.getHeight(), recipe.height);
            for (int y = 0; y < recipe.height; ++y)
                for (int x = 0; x < recipe.width; ++x)
                    ASSERT_EQ(surface.getPixel(x, y), expectedPixel(recipe, x, y)) << x << "," << y;
        }
    }
}

TEST(PngTest, DamagedFilesFailCleanly)
{
    // The good file must load first, so every failure below comes from the damage alone.
    const Bytes good = test::writePng(makeRecipe(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true));
    CSurface surface;
    ASSERT_FALSE(CPng().load(surface, good));

    // Every proper prefix must fail, starting with the empty one.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_TRUE(CPng().load(surface, std::span(good.data(), length))) << "prefix " << length;

    Bytes badSignature = good;
    badSignature[1] = 'Q';
    EXPECT_TRUE(CPng().load(surface, badSignature));

    Bytes notHeaderFirst = good;
    // Offset 12 is the type of the first chunk, right after the 8-byte signature and the 4-byte
    // length.
    std::memcpy(notHeaderFirst.data() + 12, "IHDX", 4);
    EXPECT_TRUE(CPng().load(surface, notHeaderFirst));

    Bytes badCrc = good;
    badCrc[30] ^= 0xFF;   // inside the first data chunk's CRC-covered bytes
    EXPECT_TRUE(CPng().load(surface, badCrc));
}

TEST(PngTest, ImagesBeyondTheSideLimitAreRefusedBeforeAllocating)
{
    PngRecipe recipe;
    recipe.width = 16385;
    recipe.height = 1;
    recipe.colorType = PNG_COLOR_TYPE_GRAY;
    recipe.samples.assign(16385, 0);
    CSurface surface;
    // A null first line after the failed load shows no pixel storage was set up.
    EXPECT_TRUE(CPng().load(surface, test::writePng(recipe)));
    EXPECT_EQ(surface.getLine(0), nullptr);
}

// Records the largest surface a decode asks for.
class SizeRecordingSurface : public CSurface {
public:
    std::int64_t largest = 0;
    // The area is computed in 64 bits, so large declared sides cannot overflow int. The call is
    // passed on to CSurface, so decoding works as usual.
    bool create(int width, int height, int format, int flags) override
    {
        largest = std::max(largest, std::int64_t(width) * height);
        return CSurface::create(width, height, format, flags);
    }
};

// Bitwise reflected CRC-32, the checksum used on PNG chunks: start from all ones, invert at the
// end. 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, which selects the
// polynomial without a branch.
std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A one-pixel PNG whose header is rewritten to declare another size.
Bytes declaring(std::uint32_t width, std::uint32_t height)
{
    PngRecipe recipe;
    recipe.width = recipe.height = 1;
    recipe.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    recipe.samples = {1, 2, 3, 4};
    // In the written file, the IHDR width sits at 16..19 and the height at 20..23, both
    // big-endian. The header's CRC sits at 29..32 and covers the 4-byte type plus the 13 data
    // bytes, 17 bytes from offset 12. It is recomputed so the file passes checksum checks and only
    // the declared size is false.
    Bytes file = test::writePng(recipe);
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = std::uint8_t(width >> (24 - 8 * i));
        file[20 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
    const std::uint32_t crc = crc32Of(file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    return file;
}

TEST(PngTest, ASmallFileDeclaringAHugeImageIsRefusedBeforeAllocating)
{
    // Both square sizes and both long thin shapes must be refused while the file still holds a
    // single pixel.
    for (const auto& [width, height] : {std::pair{16384u, 16384u}, {8192u, 8192u}, {16384u, 1u}, {1u, 16384u}}) {
        const Bytes file = declaring(width, height);
        ASSERT_LT(file.size(), 200u);
        SizeRecordingSurface surface;
        EXPECT_TRUE(CPng().load(surface, file)) << width << "x" << height;
        // largest stays 0 only if create was never called, or was called with zero area.
        EXPECT_EQ(surface.largest, 0) << width << "x" << height << ": nothing allocated";
    }
}

TEST(PngTest, ThePixelLimitIsASetting)
{
    PngRecipe recipe;
    recipe.width = recipe.height = 20;
    recipe.colorType = PNG_COLOR_TYPE_GRAY;
    recipe.samples.assign(400, 7);
    const Bytes file = test::writePng(recipe);
    CSurface surface;
    // 20 × 20 is 400 pixels. A limit of 399 refuses the image and 400 accepts it, so the limit
    // counts as allowed.
    setImagePixelLimit(399);
    EXPECT_TRUE(CPng().load(surface, file));
    setImagePixelLimit(400);
    EXPECT_FALSE(CPng().load(surface, file));
    // Zero restores the default. This also keeps the global setting from leaking into tests that
    // run later.
    setImagePixelLimit(0);
    EXPECT_EQ(imagePixelLimit(), kDefaultImagePixelLimit);
    EXPECT_FALSE(CPng().load(surface, file));
}

TEST(PngTest, SaveWritesEachFormatSoThatItLoadsBackUnchanged)
{
    for (int format : {0, 1, 2}) {
        SCOPED_TRACE(format);
        CSurface surface;
        ASSERT_FALSE(surface.create(7, 5, format, 0));
        for (int y = 0; y < 5; ++y) {
            // Every byte of each row is set, including the pitch bytes past the visible width,
            // with values wrapping at 256.
            std::uint8_t* line = surface.getLine(y);
            for (int i = 0; i < surface.getPitch(); ++i)
                line[i] = std::uint8_t(y * 40 + i * 9);
        }
        Bytes file;
        ASSERT_FALSE(CPng::save(surface, file, 6));
        CSurface loaded;
        ASSERT_FALSE(CPng().load(loaded, file));
        ASSERT_EQ(loaded.getFormat(), format);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                std::uint32_t want = surface.getPixel(x, y);
                if (format == 1)
                    want |= 0xFF000000;   // the alpha byte is not written for opaque images
                ASSERT_EQ(loaded.getPixel(x, y), want) << x << "," << y;
            }
        }
    }
    CSurface empty;
    Bytes file;
    // Saving a surface that was never created fails.
    EXPECT_TRUE(CPng::save(empty, file, 6));
}

TEST(PngTest, CommentsRoundTripAndTheLaterDuplicateWins)
{
    CSurface surface;
    ASSERT_FALSE(surface.create(2, 2, 1, 0));
    Bytes saved;
    // The title is UTF-8 text, so the round trip must keep multibyte values intact.
    ASSERT_FALSE(CPng::save(surface, saved, 9, {{"Title", "夏の庭"}, {"Comment", "slot 3"}}));
    std::map<std::string, std::string> comments;
    ASSERT_FALSE(CPng::readComments(saved, comments));
    EXPECT_EQ(comments, (std::map<std::string, std::string>{{"Title", "夏の庭"}, {"Comment", "slot 3"}}));

    PngRecipe recipe = makeRecipe(PNG_COLOR_TYPE_GRAY, 8, false, false);
    // The writer emits the texts in this order, so "key" appears twice in the file.
    recipe.texts = {{"key", "first"}, {"other", "x"}, {"key", "second"}};
    comments.clear();
    const Bytes file = test::writePng(recipe);
    ASSERT_FALSE(CPng::readComments(file, comments));
    EXPECT_EQ(comments["key"], "second");
    EXPECT_EQ(comments["other"], "x");

    // Cut anywhere before the end chunk's header is complete.
    for (std::size_t length = 0; length < file.size() - 12 + 8; ++length) {
        std::map<std::string, std::string> partial;
        EXPECT_TRUE(CPng::readComments(std::span(file.data(), length), partial)) << length;
    }
}

}  // namespace
}  // namespace selvane
