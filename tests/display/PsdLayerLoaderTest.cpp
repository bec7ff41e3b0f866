/*
 * Checks that loadPsdLayers turns a generated PSD into named layers, each placed at its rectangle
 * with its record's blend mode and opacity. It also checks that a truncated file fails and leaves
 * the list empty. The layer helper builds each record as a solid red plane over zero green and
 * blue channels.
 */
#include <gtest/gtest.h>

#include "../render/ImageWriters.h"
#include "display/CGdiRenderer.h"
#include "display/CLayer.h"
#include "display/PsdLayerLoader.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

// Channels 0, 1 and 2 are red, green and blue, so every pixel of the layer reads as (red, 0, 0).
// Right and bottom are set to left + w and top + h, so w and h are the layer's size.
test::PsdLayerRecipe layer(const std::string& name, int left, int top, int w, int h, std::uint8_t red, const std::string& mode,
                         int opacity) {
    test::PsdLayerRecipe recipe;
    recipe.name = name;
    recipe.left = left, recipe.top = top, recipe.right = left + w, recipe.bottom = top + h;
    const test::Bytes plane(static_cast<std::size_t>(w * h), red), zero(static_cast<std::size_t>(w * h), 0);
    recipe.channels = {{0, plane}, {1, zero}, {2, zero}};
    recipe.blendKey = mode;
    recipe.opacity = opacity;
    return recipe;
}

TEST(PsdLayerLoaderTest, LayersArePlacedWithModeAndOpacity) {
    test::PsdRecipe psd;
    psd.width = 16, psd.height = 8;
    psd.channels.assign(3, test::Bytes(16 * 8, 0));
    psd.layers = {layer("back", 0, 0, 16, 8, 10, "norm", 255), layer("glow", 3, 2, 4, 2, 200, "scrn", 51),
                  layer("shade", 5, 1, 2, 2, 90, "mul ", 255)};
    const test::Bytes bytes = test::writePsd(psd);
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(16, 8);
    NamedLayers layers;
    int width = 0, height = 0;
    // A false result means the load worked; the cut file below must return true.
    ASSERT_FALSE(loadPsdLayers(*renderer, bytes, true, layers, width, height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[1].first, "glow");
    const ILayer& glow = *layers[1].second;
    EXPECT_EQ(glow.getLeft(), 3.0f);
    EXPECT_EQ(glow.getTop(), 2.0f);
    EXPECT_EQ(glow.getLayerMode(), LayerModeScreen);
    // Opacity 51 of 255 gives alpha 0.2.
    EXPECT_FLOAT_EQ(glow.getAlpha(), 0.2f);
    EXPECT_EQ(layers[2].second->getLayerMode(), LayerModeMultiply);
    EXPECT_EQ(glow.getSurface()->getWidth(), 4);
    EXPECT_EQ(glow.getSurface()->getPixel(0, 0) & 0x00FF0000, 200u << 16);

    // A cut file fails with an empty list.
    EXPECT_TRUE(loadPsdLayers(*renderer, std::span(bytes).first(bytes.size() / 2), true, layers, width, height));
    EXPECT_TRUE(layers.empty());
}

}  // namespace
}  // namespace selvane
