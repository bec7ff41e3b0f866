/*
 * Writes layered PSD files with the test writers and reads them back through readPsdLayers. Each
 * layer comes back as a record with its name, placement, size, blend mode, opacity and a surface
 * made by the factory passed in. The boolean argument turns on white-matte removal: with it on,
 * alpha 100 and red 200 come back as red 115. On failure the call returns true and leaves the
 * record list empty. The merged image after the layers is also read back with CPsdLoader.
 */
#include "ImageWriters.h"

#include "render/CPsdLayers.h"
#include "render/CPsdLoader.h"
#include "render/CSurface.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

using test::Bytes;
using test::PsdLayerRecipe;
using test::PsdRecipe;

// The left half of each row is flat at base, so packing makes runs. The right half is base + x*5 +
// y, wrapping at 256. For example, width 12 at x=11, y=5 with base 10 gives 70.
Bytes plane(int width, int height, int base)
{
    Bytes out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(std::uint8_t(x < width / 2 ? base : base + x * 5 + y));
    return out;
}

// A 20 × 10 canvas with a translucent character layer (mask data and a
// tagged block in its record), an opaque screen layer and an empty group
// divider.
PsdRecipe layeredPsd(int compression)
{
    PsdRecipe recipe;
    recipe.width = 20;
    recipe.height = 10;
    recipe.compression = compression;
    recipe.channels = {plane(20, 10, 1), plane(20, 10, 2), plane(20, 10, 3)};

    // Bounds -3..9 across and 2..8 down give a 12 × 6 layer. Channel -1 is its transparency, here
    // fully opaque.
    PsdLayerRecipe chara;
    chara.name = "chara";
    chara.top = 2, chara.left = -3, chara.bottom = 8, chara.right = 9;   // partly off the canvas
    chara.channels = {{-1, Bytes(12 * 6, 255)}, {0, plane(12, 6, 10)}, {1, plane(12, 6, 20)}, {2, plane(12, 6, 30)}};
    chara.opacity = 128;
    chara.compression = compression;
    chara.withMaskData = true;
    chara.withTaggedBlock = true;

    // No -1 channel, so the layer has no transparency and is expected to come back in format 1.
    PsdLayerRecipe glow;
    glow.name = "glow layer";
    glow.top = 0, glow.left = 0, glow.bottom = 3, glow.right = 5;
    glow.channels = {{0, plane(5, 3, 40)}, {1, plane(5, 3, 50)}, {2, plane(5, 3, 60)}};
    glow.blendKey = "scrn";
    glow.compression = compression;

    PsdLayerRecipe divider;
    divider.name = "</Layer group>";
    // All four channels are empty and the bounds are left unset, so the layer has no pixels.
    divider.channels = {{-1, {}}, {0, {}}, {1, {}}, {2, {}}};
    divider.blendKey = "mul ";
    recipe.layers = {chara, glow, divider};
    return recipe;
}

// Factory handed to readPsdLayers; it returns a fresh CSurface on each call.
std::shared_ptr<ISurface> memorySurface()
{
    return std::make_shared<CSurface>();
}

TEST(PsdLayersTest, LayersComeBackWithPlacementModeOpacityAndPixels)
{
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        const PsdRecipe recipe = layeredPsd(compression);
        std::vector<CPsdLayerRecord> layers;
        int width = 0, height = 0;
        // Matte removal is off, so the colours come back exactly as stored.
        ASSERT_FALSE(readPsdLayers(test::writePsd(recipe), memorySurface, false, layers, width, height));
        EXPECT_EQ(width, 20);
        EXPECT_EQ(height, 10);
        ASSERT_EQ(layers.size(), 3u);

        const CPsdLayerRecord& chara = layers[0];
        EXPECT_EQ(chara.name, "chara");
        EXPECT_EQ(chara.left, -3);
        EXPECT_EQ(chara.top, 2);
        EXPECT_EQ(chara.width, 12);
        EXPECT_EQ(chara.height, 6);
        EXPECT_EQ(chara.mode, 0);
        // The record's alpha is the layer opacity over 255. Its pixels stay fully opaque because
        // the transparency channel is all 255.
        EXPECT_FLOAT_EQ(chara.alpha, 128.0f / 255.0f);
        ASSERT_EQ(chara.surface->getFormat(), 2);
        const auto& r = recipe.layers[0].channels[1].second;
        const auto& g = recipe.layers[0].channels[2].second;
        const auto& b = recipe.layers[0].channels[3].second;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 12; ++x) {
                const std::size_t i = std::size_t(y * 12 + x);
                ASSERT_EQ(chara.surface->getPixel(x, y), 0xFF000000u | r[i] << 16 | g[i] << 8 | b[i]) << x << "," << y;
            }
        }

        const CPsdLayerRecord& glow = layers[1];
        EXPECT_EQ(glow.name, "glow layer");
        EXPECT_EQ(glow.mode, 4);
        EXPECT_EQ(glow.surface->getFormat(), 1);
        // At x=4, y=2 the layer is in its right half (4 >= 5/2), so each plane holds base + 4*5 +
        // 2 = base + 22.
        EXPECT_EQ(glow.surface->getPixel(4, 2), 0xFF000000u | (40u + 22) << 16 | (50u + 22) << 8 | (60u + 22));

        // The divider's blend key maps to mode 2. An empty layer still gets a surface, with no
        // pixel storage.
        EXPECT_EQ(layers[2].mode, 2);
        EXPECT_EQ(layers[2].width, 0);
        EXPECT_EQ(layers[2].surface->getLine(0), nullptr);
    }
}

TEST(PsdLayersTest, MergedImageStillLoadsFromALayeredFile)
{
    const PsdRecipe recipe = layeredPsd(1);
    CSurface surface;
    ASSERT_FALSE(CPsdLoader().load(surface, test::writePsd(recipe)));
    // Pixel (19, 9) is in the right half, so each channel holds its base + 19*5 + 9.
    EXPECT_EQ(surface.getPixel(19, 9), 0xFF000000u | (1u + 19 * 5 + 9) << 16 | (2u + 19 * 5 + 9) << 8 | (3u + 19 * 5 + 9));
}

TEST(PsdLayersTest, FourChannelLayersGetTheMatteAndOpacityRules)
{
    PsdRecipe recipe = layeredPsd(0);
    auto& chara = recipe.layers[0];
    std::fill(chara.channels[0].second.begin(), chara.channels[0].second.end(), 100);   // alpha
    std::fill(chara.channels[1].second.begin(), chara.channels[1].second.end(), 200);   // red
    std::vector<CPsdLayerRecord> layers;
    int width, height;
    ASSERT_FALSE(readPsdLayers(test::writePsd(recipe), memorySurface, true, layers, width, height));
    // After the shift the high two bytes are alpha and red: 0x64 is 100 and 0x73 is 115, the
    // white-matte removal of 200 at alpha 100.
    EXPECT_EQ(layers[0].surface->getPixel(0, 0) >> 16, 0x6473u) << "alpha 100, red 200 -> 115";

    std::fill(chara.channels[0].second.begin(), chara.channels[0].second.end(), 0);
    ASSERT_FALSE(readPsdLayers(test::writePsd(recipe), memorySurface, true, layers, width, height));
    EXPECT_EQ(layers[0].surface->getPixel(3, 3) >> 24, 0xFFu) << "an all-transparent layer is made opaque";
}

TEST(PsdLayersTest, UserMaskChannelAndDamageFailWithAnEmptyList)
{
    PsdRecipe masked = layeredPsd(0);
    // Channel -2 is a user mask. Any such channel makes the whole read fail.
    masked.layers[1].channels.push_back({-2, Bytes(15, 0)});
    std::vector<CPsdLayerRecord> layers;
    int width, height;
    EXPECT_TRUE(readPsdLayers(test::writePsd(masked), memorySurface, true, layers, width, height));
    EXPECT_TRUE(layers.empty());

    for (int compression : {0, 1}) {
        const Bytes file = test::writePsd(layeredPsd(compression));
        // Cut anywhere before the last channel's data ends (the layer
        // information's length is at 44, its data starts at 48 and may carry
        // one byte of padding): the merged image after it is not needed.
        const std::size_t infoLength = std::size_t(file[44]) << 24 | file[45] << 16 | file[46] << 8 | file[47];
        // Every prefix shorter than the layer data must fail and leave the list empty, whether the
        // layers are raw or packed.
        for (std::size_t length = 0; length < 48 + infoLength - 1; ++length) {
            ASSERT_TRUE(readPsdLayers(std::span(file.data(), length), memorySurface, true, layers, width, height))
                << compression << " " << length;
            ASSERT_TRUE(layers.empty());
        }
    }
}

TEST(PsdLayersTest, HugeLayerInAShortFileAllocatesNothing)
{
    PsdRecipe recipe = layeredPsd(1);
    recipe.layers.resize(1);
    // Only the chara layer is kept, so the first record's fields sit at fixed offsets.
    Bytes file = test::writePsd(recipe);
    // The first record's bottom and right (at 58 and 62): 16384 × 16384.
    for (auto [at, value] : {std::pair{58, 16384 + 2}, std::pair{62, 16384 - 3}}) {
        for (int i = 0; i < 4; ++i)
            file[std::size_t(at + i)] = std::uint8_t(unsigned(value) >> (24 - 8 * i));
    }
    std::vector<CPsdLayerRecord> layers;
    int width, height;
    int created = 0;
    // Counts factory calls. Zero calls shows the record was refused before any surface was made.
    auto counting = [&] {
        ++created;
        return memorySurface();
    };
    EXPECT_TRUE(readPsdLayers(file, counting, true, layers, width, height));
    EXPECT_EQ(created, 0);
}

}  // namespace
}  // namespace selvane
