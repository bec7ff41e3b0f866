#include <map>

#include <gtest/gtest.h>

#include "display/CGdiRenderer.h"
#include "display/CTweenRegistry.h"
#include "display/ILayer.h"
#include "render/CSurface.h"
#include "text/CLinkableTextLayer.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

// A layer 100 wide (five 20-pixel characters a line; a line is 30 high,
// the body standing 10 below its top), drawn by the software renderer so
// links get their highlight layers.
struct Links : ::testing::Test {
    Links() {
        setTextEncoding(TextEncoding::Utf8);
        renderer->initializeWithSize(200, 200);
        CFontProperty p = layer.property();
        p.face = p.rubyFace = "Face";
        p.width = 100;
        p.size = 20;
        p.rubySize = 10;
        layer.setProperty(p);
        layer.setTweenRegistry(&tweens);
    }
    // One frame: layout and world matrices, then the pointer.
    bool frame(float x, float y, bool click = false) {
        layer.update(CMatrix2D(), 1);
        return layer.updateLinks(x, y, click);
    }
    const CLinkableTextLayer::CLinkableOneChar& at(std::size_t link, std::size_t index) {
        return *layer.links()[link]->chars[index];
    }
    float highlight(std::size_t link, std::size_t index) { return at(link, index).highlight->getAlpha(); }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    CTweenRegistry tweens;
    CLinkableTextLayer layer{std::make_shared<test::FakeGlyphSource>(), renderer};
    int runs[2] = {0, 0};
};

TEST_F(Links, ALinkWrappingTwoLinesHighlightsWholeAndRunsOnceOnClick) {
    layer.addText("あいう");
    layer.beginLink([this] { ++runs[0]; });
    layer.addText("えおかき");  // え お on line 1, か き on line 2
    layer.endLink();
    ASSERT_EQ(layer.links()[0]->chars.size(), 4u);

    EXPECT_FALSE(frame(10, 15)) << "over あ: no link";
    EXPECT_FALSE(layer.links()[0]->hovered);
    EXPECT_FALSE(frame(10, 45)) << "over か on the second line";
    EXPECT_TRUE(layer.links()[0]->hovered);
    // The pulse: 0 → 0.5 in 500 ms, then back, for as long as it is hovered.
    tweens.advance(1000);
    tweens.advance(1250);
    EXPECT_FLOAT_EQ(highlight(0, 0), 0.25f) << "the part on the first line pulses too";
    tweens.advance(1500);
    tweens.advance(1750);
    EXPECT_FLOAT_EQ(highlight(0, 3), 0.25f) << "on its way back down";

    EXPECT_TRUE(frame(70, 15, true)) << "a click on え runs the link";
    EXPECT_EQ(runs[0], 1);
    EXPECT_FALSE(frame(70, 15, true)) << "suspended: the second click runs nothing";
    EXPECT_EQ(runs[0], 1);
    layer.resumeLinks();
    EXPECT_TRUE(frame(70, 15, true));
    EXPECT_EQ(runs[0], 2);
}

TEST_F(Links, MovingAwayLetsThePulseRunOutAtZero) {
    layer.beginLink([] {});
    layer.addText("あ");
    frame(10, 15);
    tweens.advance(1000);
    tweens.advance(1250);  // rising
    frame(150, 150);
    EXPECT_FALSE(layer.links()[0]->hovered);
    tweens.advance(1500);
    tweens.advance(1750);
    EXPECT_FLOAT_EQ(highlight(0, 0), 0.25f);
    tweens.advance(2000);
    tweens.advance(2100);
    EXPECT_FLOAT_EQ(highlight(0, 0), 0.0f);
    EXPECT_EQ(tweens.size(), 0u) << "the pulse has ended";
}

TEST_F(Links, ALinkOpenedOverAnOpenLinkEndsItAndBothStayClickable) {
    layer.beginLink([this] { ++runs[0]; });
    layer.addText("あ");
    layer.beginLink([this] { ++runs[1]; });
    layer.addWord("い", "ルビ");
    layer.endLink();
    ASSERT_EQ(layer.links().size(), 2u);
    EXPECT_EQ(layer.links()[1]->chars.size(), 3u) << "ruby characters belong to the link";
    EXPECT_TRUE(frame(30, 5, true)) << "a click on the ruby over い";
    EXPECT_EQ(runs[1], 1);
    layer.resumeLinks();
    EXPECT_TRUE(frame(10, 15, true));
    EXPECT_EQ(runs[0], 1);
}

TEST_F(Links, CellsWithoutAreaGetNoHighlightAndDisabledLinksIgnoreThePointer) {
    CFontProperty p = layer.property();
    p.kerning = -30;  // rounded-up advance below zero
    layer.setProperty(p);
    layer.beginLink([this] { ++runs[0]; });
    layer.addText("あ");
    layer.endLink();
    EXPECT_EQ(at(0, 0).highlight, nullptr);
    EXPECT_FALSE(frame(5, 15, true));

    layer.clearText();
    EXPECT_TRUE(layer.links().empty());
    p.kerning = 0;
    layer.setProperty(p);
    layer.beginLink([this] { ++runs[0]; });
    layer.addText("あ");
    layer.suspendLinks();
    EXPECT_FALSE(frame(10, 15, true));
    EXPECT_EQ(runs[0], 0);
}

// Glyphs as solid 20 × 20 squares in the text colour they are asked for.
class ColouredSquares : public test::FakeGlyphSource {
public:
    GlyphSurface getGlyph(std::uint16_t, std::uint32_t colour, std::uint32_t, std::uint32_t) override {
        auto& page = m_pages[colour];
        if (!page) {
            page = std::make_shared<CSurface>();
            page->create(20, 20, SurfaceFormatAlpha, 0);
            page->fill(0xFF000000u | colour);
        }
        return {page, TRect<int>(0, 0, 20, 20)};
    }

private:
    std::map<std::uint32_t, std::shared_ptr<CSurface>> m_pages;
};

// A coloured link draws its characters in the text colour until the pointer
// is over it, then in the link's colour instead; a plain link draws the
// glyph and adds its white highlight over it.
TEST(LinkDrawing, ColouredLinksSwapTheirGlyphsWhileHoveredAndPlainOnesAddTheHighlight) {
    setTextEncoding(TextEncoding::Utf8);
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->initializeWithSize(64, 24));
    CTweenRegistry tweens;
    CLinkableTextLayer layer(std::make_shared<ColouredSquares>(), renderer);
    layer.setTweenRegistry(&tweens);
    CFontProperty p = layer.property();
    p.face = "Face";
    p.size = 20;
    p.rubySize = 0;
    p.color = 0x0000FF;
    layer.setProperty(p);
    layer.beginColouredLink([] {}, {0x00FF00, 0, 0});
    layer.addText("あ");
    layer.beginLink([] {});
    layer.addText("い");
    layer.endLink();
    // One frame with the pointer at (x, y); the colour at the middle of each
    // character.
    const auto frame = [&](float x, float y) {
        layer.update(CMatrix2D(), 1);
        layer.updateLinks(x, y, false);
        tweens.advance(1000);
        renderer->getBackBuffer().fill(0xFF000000u);
        layer.update(CMatrix2D(), 1);
        layer.draw(CMatrix2D(), 1);
        // Blending opaque glyphs may round a full channel down by one.
        const auto at = [&](int x) {
            std::uint32_t rgb = 0;
            for (int shift = 0; shift < 24; shift += 8)
                if (((renderer->getBackBuffer().getPixel(x, 10) >> shift) & 0xFF) >= 0xFE) rgb |= 0xFFu << shift;
            return rgb;
        };
        return std::pair{at(10), at(30)};
    };
    EXPECT_EQ(frame(60, 22), std::pair(0x0000FFu, 0x0000FFu)) << "nothing hovered";
    EXPECT_EQ(frame(10, 10).first, 0x00FF00u) << "the coloured link in its own colour";
    EXPECT_EQ(frame(60, 22).first, 0x0000FFu) << "and back";

    frame(30, 10);
    tweens.advance(1250);  // the pulse is at half its height: alpha 0.25
    renderer->getBackBuffer().fill(0xFF000000u);
    layer.update(CMatrix2D(), 1);
    layer.draw(CMatrix2D(), 1);
    const std::uint32_t lit = renderer->getBackBuffer().getPixel(30, 10);
    EXPECT_NEAR(static_cast<int>(lit & 0xFF), 0xFF, 1) << "the glyph stays under the highlight";
    EXPECT_NEAR(static_cast<int>((lit >> 8) & 0xFF), 64, 2) << "white added at a quarter";
    EXPECT_NEAR(static_cast<int>((lit >> 16) & 0xFF), 64, 2) << std::hex << lit;
}

}  // namespace
}  // namespace selvane
