/*
 * Checks the software renderer by drawing small scenes into a 64 × 48 back buffer and reading
 * single pixels back. Scene holds the renderer and a root container, and add places image nodes
 * under the root. frame runs one cycle in a fixed order: flip so back-page changes show, fill
 * black, update, clear flags, draw, clear again. Tests then compare pixels, or the cached surface
 * and drawn rectangle that a layer's fore page keeps, reached through layerOf.
 */
#include <gtest/gtest.h>

#include <functional>

#include "display/CGdiRenderer.h"
#include "display/CLayer.h"
#include "display/CSelvaneLayer.h"
#include "render/CSurface.h"
#include "render/GdiBlend.h"

namespace selvane {
namespace {

// Alpha is in the top byte with red, green and blue below, so these words are opaque and compare
// directly with back-buffer pixels.
constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

std::shared_ptr<CSurface> solid(int w, int h, int format, std::uint32_t colour) {
    auto s = std::make_shared<CSurface>();
    s->create(w, h, format, 0);
    s->fill(colour);
    return s;
}

// A 64 × 48 screen over opaque black with the root container.
struct Scene {
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::shared_ptr<CSelvaneLayer> root;
    Scene() {
        renderer->initializeWithSize(64, 48);
        root = std::make_shared<CSelvaneLayer>(renderer, nullptr);
    }
    // setNode puts the node on the root's back page, as the layer-set tests show, so nothing
    // appears until frame flips the root.
    std::shared_ptr<CSelvaneLayer> add(const std::string& id, std::shared_ptr<ISurface> surface) {
        auto node = CSelvaneLayer::createImage(renderer, nullptr);
        node->setSurface(std::move(surface));
        root->setNode(id, node);
        return node;
    }
    // Filling black after the flip means every frame starts from the same background, so pixels
    // read afterwards come only from this frame's drawing.
    void frame() {
        root->flip();
        renderer->getBackBuffer().fill(kBlack);
        root->update(CMatrix2D(), 1);
        root->clearDirtyFlags();
        root->draw(CMatrix2D(), 1);
        root->clearDirtyFlags();
    }
    std::uint32_t at(int x, int y) { return renderer->getBackBuffer().getPixel(x, y); }
    // Only the drawn fore page, as a CLayer, exposes the cache and drawn rectangle; the reference
    // dynamic_cast throws std::bad_cast if it is anything else.
    CLayer& layerOf(const std::shared_ptr<CSelvaneLayer>& node) {
        return dynamic_cast<CLayer&>(*node->peekForePage());
    }
};

// The cases agree with floor(left + 0.5): 10.6 gives 11 and covers 11..30, while −10.6 + 0.5 =
// −10.1 floors to −11, so columns −11..8 are covered and 8 is the last on screen.
TEST(CGdiRendererTest, WholePixelPlacementFloorsThePixelCentres) {
    struct Case {
        float left;
        int first, last;  // covered columns of a 20-pixel layer
    };
    for (const Case c : {Case{10.3f, 10, 29}, Case{10.6f, 11, 30}, Case{-10.3f, 0, 9}, Case{-10.6f, 0, 8}, Case{0, 0, 19}}) {
        Scene s;
        auto node = s.add("a", solid(20, 4, 1, kRed));
        node->setLeft(c.left);
        s.frame();
        EXPECT_EQ(s.layerOf(node).getCachedSurface(), node->getSurface()) << c.left << ": blitted without resampling";
        // Column first − 1 is off screen when first is 0, so that black check is skipped.
        if (c.first > 0) {
            EXPECT_EQ(s.at(c.first - 1, 0), kBlack) << c.left;
        }
        EXPECT_EQ(s.at(c.first, 0), kRed) << c.left;
        EXPECT_EQ(s.at(c.last, 0), kRed) << c.left;
        EXPECT_EQ(s.at(c.last + 1, 0), kBlack) << c.left;
    }
}

// A 0.1 degree turn forces a resampled copy; (30, 20) is inside the square at (20, 10) and (10,
// 20) lies left of it.
TEST(CGdiRendererTest, RotatedLayerIsResampledBilinearly) {
    Scene s;
    auto node = s.add("a", solid(20, 20, 1, kRed));
    node->setLeft(20), node->setTop(10), node->setRotate(0.1f);
    s.frame();
    const auto cached = s.layerOf(node).getCachedSurface();
    ASSERT_TRUE(cached);
    EXPECT_NE(cached, node->getSurface());
    // Inside, the four weights sum to 257 but each product is truncated:
    // full red comes out as 253 to 255 with the fraction, as the reference
    // always drew it (here 254).
    EXPECT_EQ(s.at(30, 20), 0xFFFE0000u);
    EXPECT_EQ(s.at(10, 20), kBlack);
    // The corners of the drawn rectangle that the turned image does not
    // reach keep the background instead of turning black.
    auto& screen = s.renderer->getBackBuffer();
    // Green goes in by hand and the cycle below runs without frame, whose black fill would hide
    // whether uncovered pixels were left alone.
    screen.fill(0xFF00FF00);
    node->setRotate(45);
    s.root->flip();
    s.root->update(CMatrix2D(), 1), s.root->draw(CMatrix2D(), 1);
    // At 45 degrees the drawn rectangle bounds the turned square, so its top-left corner lies
    // outside the square and must stay green, while its centre is opaque with no green.
    const TRect<int>& drawn = s.layerOf(node).getDrawnRect();
    EXPECT_EQ(s.at(drawn.left(), drawn.top()), 0xFF00FF00u);
    EXPECT_EQ(s.at(drawn.left() + drawn.width() / 2, drawn.top() + drawn.height() / 2) & 0xFF00FF00u, 0xFF000000u);
}

// A 4 × 4 image whose every pixel differs from its neighbours.
std::shared_ptr<CSurface> distinctPixels() {
    // Red rises with x (40, 100, 160, 220), green with y (30, 100, 170, 240) and blue alternates 0
    // and 255; for example (1, 2) gives 0xFF64AAFF.
    auto s = std::make_shared<CSurface>();
    s->create(4, 4, 1, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<std::uint32_t*>(s->getLine(y))[x] =
                0xFF000000u | static_cast<std::uint32_t>(40 + x * 60) << 16 | static_cast<std::uint32_t>(30 + y * 70) << 8 |
                static_cast<std::uint32_t>(((x + y) & 1) * 255);
    return s;
}

TEST(CGdiRendererTest, PixelAlignedTransformsReproduceEverySourcePixelInPlace) {
    // The image sits at (20, 10) turning about its centre (2, 2); each case
    // says where the screen shows source pixel (x, y), worked out by hand.
    struct Case {
        LayerAttributes properties;
        std::function<std::pair<int, int>(int, int)> at;
        int copies = 1;  // screen columns per source column
    };
    // For rotate 90 the pixel centre (x + 0.5, y + 0.5) less the anchor (2, 2) turns clockwise to
    // (1.5 − y, x − 1.5); adding the anchor and (20, 10) gives (23.5 − y, 10.5 + x), pixel (23 −
    // y, 10 + x). For xscale 200, column x spans 2x − 2..2x about the anchor, so screen columns 18
    // + 2x and 19 + 2x.
    const Case cases[] = {
        {{{"rotate", "90"}}, [](int x, int y) { return std::pair{23 - y, 10 + x}; }},
        {{{"rotate", "180"}}, [](int x, int y) { return std::pair{23 - x, 13 - y}; }},
        {{{"rotate", "-90"}}, [](int x, int y) { return std::pair{20 + y, 13 - x}; }},
        {{{"reversex", "1"}}, [](int x, int y) { return std::pair{23 - x, 10 + y}; }},
        {{{"reversey", "1"}}, [](int x, int y) { return std::pair{20 + x, 13 - y}; }},
        {{{"rotate", "90"}, {"reversex", "1"}}, [](int x, int y) { return std::pair{23 - y, 13 - x}; }},
        {{{"xscale", "200"}}, [](int x, int y) { return std::pair{18 + 2 * x, 10 + y}; }, 2},
        {{{"clip", "1,1,2,2"}, {"left", "21"}, {"top", "11"}}, [](int x, int y) { return std::pair{20 + x, 10 + y}; }},
    };
    for (const Case& c : cases) {
        Scene s;
        const auto image = distinctPixels();
        auto node = s.add("a", image);
        node->applyProperties({{"left", "20"}, {"top", "10"}, {"anchorx", "2"}, {"anchory", "2"}});
        // Applied second so a case's own left and top override the shared 20 and 10.
        node->applyProperties(c.properties);
        s.frame();
        const std::string what = c.properties.begin()->first + "=" + c.properties.begin()->second;
        // The clip case shows only source pixels 1..2 each way; its left 21 and top 11 put corner
        // (1, 1) at (21, 11), hence 20 + x, 10 + y.
        const bool clipped = c.properties.contains("clip");
        for (int y = clipped ? 1 : 0; y < (clipped ? 3 : 4); ++y)
            for (int x = clipped ? 1 : 0; x < (clipped ? 3 : 4); ++x)
                for (int copy = 0; copy < c.copies; ++copy) {
                    const auto [sx, sy] = c.at(x, y);
                    // An exact word at every copy shows no neighbour was blended in.
                    EXPECT_EQ(s.at(sx + copy, sy), image->getPixel(x, y)) << what << " source " << x << "," << y;
                }
    }
}

TEST(CGdiRendererTest, SlightlyTurnedLayerKeepsEachPixelInItsPlace) {
    // A turn too small to move anything must not blend neighbours: sampling
    // at the pixel centres reads each pixel where it lies.
    Scene s;
    const auto image = distinctPixels();
    auto node = s.add("a", image);
    node->applyProperties({{"left", "20"}, {"top", "10"}, {"anchorx", "2"}, {"anchory", "2"}, {"rotate", "0.001"}});
    s.frame();
    // Confirms this is the resampling path and not the straight copy, which would pass trivially.
    ASSERT_NE(s.layerOf(node).getCachedSurface(), node->getSurface()) << "resampled";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int shift = 0; shift < 24; shift += 8) {
                const int expected = static_cast<int>((image->getPixel(x, y) >> shift) & 0xFF);
                const int drawn = static_cast<int>((s.at(20 + x, 10 + y) >> shift) & 0xFF);
                EXPECT_NEAR(drawn, expected, 3) << x << "," << y << " channel " << shift;
            }
}

// Left −100 puts the 10-pixel layer at columns −100..−91, wholly off screen, so row 5 stays black.
TEST(CGdiRendererTest, OffScreenLayerDrawsNothingAndIsPreparedAgainOnReturn) {
    Scene s;
    auto node = s.add("a", solid(10, 10, 1, kRed));
    node->setLeft(-100), node->setRotate(0.1f);
    s.frame();
    for (int x = 0; x < 64; ++x) ASSERT_EQ(s.at(x, 5), kBlack);
    // Half visible: only the visible part is prepared.
    node->setLeft(-5);
    s.frame();
    // At left −5 the covered columns are −5..4, and the cache must match the drawn rectangle's
    // width rather than keep all 10 columns.
    EXPECT_EQ(s.layerOf(node).getCachedSurface()->getWidth(), s.layerOf(node).getDrawnRect().width());
    // Back on screen at columns 30..39 the layer must be prepared again: 34 is red and 25 black.
    node->setLeft(30);
    s.frame();
    EXPECT_EQ(s.at(34, 5) & 0xFF00FFFFu, 0xFF000000u);
    EXPECT_GE((s.at(34, 5) >> 16) & 0xFF, 0xFDu) << "red, less the truncation of the weights";
    EXPECT_EQ(s.at(25, 5), kBlack);
}

// The key matches on colour alone: pixel 1 has alpha 0 and pixel 2 alpha 255, yet both leave the
// black background while the blue pixels draw.
TEST(CGdiRendererTest, ColourKeyLeavesKeyPixelsWhateverTheirAlpha) {
    Scene s;
    auto surface = solid(4, 1, 2, 0xFF0000FF);
    reinterpret_cast<std::uint32_t*>(surface->getLine(0))[1] = 0x0000FF00;  // key, alpha 0
    reinterpret_cast<std::uint32_t*>(surface->getLine(0))[2] = 0xFF00FF00;  // key, alpha 255
    auto node = s.add("a", surface);
    node->setLayerMode(LayerModeColorKey);
    node->setColorKey(0x00FF00);
    s.frame();
    EXPECT_EQ(s.at(0, 0), kBlue);
    EXPECT_EQ(s.at(1, 0), kBlack);
    EXPECT_EQ(s.at(2, 0), kBlack);
    EXPECT_EQ(s.at(3, 0), kBlue);
}

// The second scene adds negative, grayscale and colormultiply; an equal pixel shows they change
// nothing here.
TEST(CGdiRendererTest, SoftwareRendererIgnoresColourEffects) {
    Scene plain, effects;
    plain.add("a", solid(8, 8, 1, 0xFF336699));
    auto node = effects.add("a", solid(8, 8, 1, 0xFF336699));
    node->applyProperties({{"negative", "1"}, {"grayscale", "1"}, {"colormultiply", "FF0000"}});
    plain.frame(), effects.frame();
    EXPECT_EQ(effects.at(3, 3), plain.at(3, 3));
}

// Base "0" sorts before "1" and fills the screen, so the top layer blends over grey. The
// expectation comes from gdi::blendPixel with add mode, the surfaces' format numbers and 128 for
// the layer alpha 0.5.
TEST(CGdiRendererTest, LayerAlphaAndModesUseTheReferenceFormulas) {
    Scene s;
    s.add("0", solid(64, 48, 1, 0xFF646464));
    auto top = s.add("1", solid(10, 10, 2, 0x80C8C8C8));
    top->setAlpha(0.5f);
    top->setLayerMode(LayerModeAdd);
    s.frame();
    gdi::BlendParams p{gdi::BlendAdd, 2, 1, 128, 0};
    EXPECT_EQ(s.at(5, 5), gdi::blendPixel(p, 0x80C8C8C8, 0xFF646464));
    EXPECT_EQ(s.at(20, 20), 0xFF646464u);
}

TEST(CGdiRendererTest, MaskedLayerTakesAlphaFromTheMask) {
    Scene s;
    auto node = s.add("a", solid(4, 4, 1, 0xFFFFFFFF));
    // A mask is a format-0 surface of the image's size with one byte per pixel; column 2, left at
    // 0, draws nothing.
    auto mask = solid(4, 4, 0, 0);
    mask->getLine(0)[0] = 255;
    mask->getLine(0)[1] = 127;
    node->setMask(mask);
    s.frame();
    EXPECT_EQ(s.at(0, 0), 0xFFFEFEFEu);  // 255 × 256 >> 8 over black: 254
    EXPECT_EQ(s.at(1, 0), 0xFF7E7E7Eu);  // alpha 255 × 128 >> 8 = 127; 127 × 255 >> 8 = 126
    EXPECT_EQ(s.at(2, 0), kBlack);
}

TEST(CGdiRendererTest, IntermediateRenderBlendsTheGroupAsAWhole) {
    // Two overlapping opaque children in a half-transparent container: drawn
    // one by one the overlap mixes both over the background; drawn through
    // an intermediate surface only the top child shows there.
    auto build = [](Scene& s, bool intermediate) {
        auto group = std::make_shared<CSelvaneLayer>(s.renderer, nullptr);
        s.root->setNode("g", group);
        auto a = CSelvaneLayer::createImage(s.renderer, nullptr);
        a->setSurface(solid(10, 10, 1, kRed));
        auto b = CSelvaneLayer::createImage(s.renderer, nullptr);
        b->setSurface(solid(10, 10, 1, kBlue));
        b->setLeft(5);
        group->setNode("a", a), group->setNode("b", b);
        // The offset puts a at columns 10..19 and b at 15..24, so 12, 22 and 17 sample only a,
        // only b and the overlap.
        group->setLeft(10), group->setTop(10);
        group->setAlpha(0.5f);
        if (intermediate) {
            group->setIntermediateRenderMode(1);
            group->setIntermediateRender(true);
        }
    };
    Scene direct, grouped;
    build(direct, false);
    build(grouped, true);
    direct.frame(), grouped.frame();
    EXPECT_EQ(grouped.at(12, 12), direct.at(12, 12));  // only a
    EXPECT_EQ(grouped.at(22, 12), direct.at(22, 12));  // only b
    // Flattened first, the overlap holds opaque blue, which the group's alpha then blends once
    // over black.
    const gdi::BlendParams half{gdi::BlendNormal, 1, 1, 128, 0};
    EXPECT_EQ(grouped.at(17, 12), gdi::blendPixel(half, kBlue, kBlack));
    EXPECT_NE(direct.at(17, 12), grouped.at(17, 12));
    // Unchanged, the group is not rendered again but still drawn.
    grouped.frame();
    // frame fills black first, so an equal pixel means the kept group image was drawn again.
    EXPECT_EQ(grouped.at(17, 12), gdi::blendPixel(half, kBlue, kBlack));
}

// The layer draws straight into a white 16 × 16 target outside the tree. With a clear pending, the
// first draw clears the target to zero, copies the layer's pixels ignoring alpha 0.5 and drops the
// flag.
TEST(CGdiRendererTest, ClearPendingCopiesTheFirstLayerIntoAFreshTarget) {
    Scene s;
    auto target = s.renderer->createSurface();
    target->create(16, 16, 2, 0);
    target->fill(0xFFFFFFFF);
    s.renderer->setRenderTarget(target);
    s.renderer->setClearPending(true);
    auto layer = s.renderer->createLayer();
    layer->setSurface(solid(4, 4, 2, 0x80102030));
    layer->setLeft(2);
    layer->setAlpha(0.5f);
    layer->draw(CMatrix2D(), 1);
    EXPECT_FALSE(s.renderer->isClearPending());
    EXPECT_EQ(target->getPixel(0, 0), 0u);           // cleared
    EXPECT_EQ(target->getPixel(2, 0), 0x80102030u);  // copied unblended
}

// The copy takes the back buffer's format and size, and the corner shows the full-screen red
// layer.
TEST(CGdiRendererTest, CaptureCopiesTheBackBuffer) {
    Scene s;
    s.add("a", solid(64, 48, 1, kRed));
    s.frame();
    CSurface shot;
    s.renderer->captureScreen(shot);
    EXPECT_EQ(shot.getFormat(), 1);
    EXPECT_EQ(shot.getWidth(), 64);
    EXPECT_EQ(shot.getPixel(63, 47), kRed);
}

}  // namespace
}  // namespace selvane
