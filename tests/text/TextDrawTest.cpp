/*
 * Draws text layers through the software renderer into its back buffer and checks both the pixels
 * and the dirty flags. SquareGlyphs hands every character the same 20 × 20 red rectangle taken
 * from a 40 × 20 atlas page. Code 0x7F gets no glyph, so a test can tell whether a character
 * without a glyph still takes up space. Each test sets the encoding, builds the layer and sets its
 * property. A frame is then update followed by draw.
 */
#include <gtest/gtest.h>

#include "display/CGdiRenderer.h"
#include "render/CSurface.h"
#include "text/CTextLayer.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

// Opaque colours as 32-bit values with alpha in the top byte.
constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000;

// Every glyph is the left half of one atlas page: a red 20 × 20 square; the
// right half is transparent, so a wrong clip would show.
class SquareGlyphs : public test::FakeGlyphSource {
public:
    // The page is cleared to 0 and then only columns 0 to 19 are painted red. Columns 20 to 39
    // stay zero.
    SquareGlyphs() {
        m_page->create(40, 20, SurfaceFormatAlpha, 0);
        m_page->fill(0);
        // Each row is written as 32-bit pixels through the page's line pointer.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) reinterpret_cast<std::uint32_t*>(m_page->getLine(y))[x] = kRed;
    }
    GlyphSurface getGlyph(std::uint16_t code, std::uint32_t, std::uint32_t, std::uint32_t) override {
        // An empty GlyphSurface stands for a character with no glyph.
        if (code == 0x7F) return {};
        // Every other code gets the left half of the page, 20 × 20 from (0, 0).
        return {m_page, TRect<int>(0, 0, 20, 20)};
    }

private:
    std::shared_ptr<CSurface> m_page = std::make_shared<CSurface>();
};

// With left 4, top 2, size 20 and no ruby band, あ covers x 4 to 23 and y 2 to 21. \x7F adds no
// width, so い covers x 24 to 43. Pixels at x 44, at x 3 and at y 22 lie just outside the drawn
// glyphs.
TEST(TextDraw, CharactersDrawTheirGlyphRectanglesThroughTheRenderer) {
    setTextEncoding(TextEncoding::Utf8);
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->initializeWithSize(64, 48));
    CTextLayer layer(std::make_shared<SquareGlyphs>(), renderer);
    CFontProperty p = layer.property();
    p.left = 4;
    p.top = 2;
    p.size = 20;
    p.rubySize = 0;
    layer.setProperty(p);
    layer.addText("あ\x7Fい");
    renderer->getBackBuffer().fill(kBlack);
    layer.update(CMatrix2D(), 1);
    layer.draw(CMatrix2D(), 1);
    // Blending the opaque red over black may round the red down by one.
    const auto at = [&](int x, int y) {
        const std::uint32_t v = renderer->getBackBuffer().getPixel(x, y);
        // The mask clears bit 16, the lowest bit of the red byte. A pixel of 0xFFFE0000 therefore
        // compares equal to kRed.
        return (v & 0xFFFEFFFF) == (kRed & 0xFFFEFFFF) ? kRed : v;
    };
    EXPECT_EQ(at(4, 2), kRed);
    EXPECT_EQ(at(23, 21), kRed);
    EXPECT_EQ(at(24, 2), kRed) << "the empty glyph took no room";
    EXPECT_EQ(at(43, 21), kRed);
    EXPECT_EQ(at(44, 2), kBlack) << "only the glyph's rectangle of the page is drawn";
    EXPECT_EQ(at(3, 2), kBlack);
    EXPECT_EQ(at(4, 22), kBlack);
}

// The flags are checked after a frame that clears them after both update and draw. Adding text and
// clearing text must each raise them again.
TEST(TextDraw, NewTextAndAClearedPageMakeTheLayerDirtyUntilDrawn) {
    setTextEncoding(TextEncoding::Utf8);
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->initializeWithSize(64, 48));
    CTextLayer layer(std::make_shared<SquareGlyphs>(), renderer);
    const auto frame = [&] {
        layer.update(CMatrix2D(), 1);
        layer.clearDirtyFlags();
        layer.draw(CMatrix2D(), 1);
        layer.clearDirtyFlags();
    };
    frame();
    EXPECT_EQ(layer.getDirtyFlags(), 0u);
    layer.addText("あ");
    EXPECT_NE(layer.getDirtyFlags(), 0u);
    frame();
    EXPECT_EQ(layer.getDirtyFlags(), 0u) << "every character and glyph image was handled";
    layer.clearText();
    EXPECT_NE(layer.getDirtyFlags(), 0u) << "the old text must be erased";
    frame();
    EXPECT_EQ(layer.getDirtyFlags(), 0u);
}

}  // namespace
}  // namespace selvane
