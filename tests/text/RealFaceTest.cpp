#include <gtest/gtest.h>

#include <filesystem>

#include "display/CGdiRenderer.h"
#include "script/GameFolderFactory.h"
#include "support/TempDir.h"
#include "text/CFontRendererGlyphSource.h"
#include "text/CTextLayer.h"
#include "text/TextProperty.h"

namespace selvane {
namespace {

// The layout and the font renderer together: a font file of the game data,
// real glyphs from FreeType, laid out and drawn.
TEST(RealFace, AGameFontFileSetsAndDrawsALine) {
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    setTextEncoding(TextEncoding::Utf8);
    test::TempDir game;
    std::filesystem::copy_file(font, game.path() / "sans.ttf");
    auto renderer = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(renderer->initializeWithSize(320, 64));
    auto glyphs = makeGameGlyphSource(std::make_shared<CGameFolderFileFactory>(game.str()), renderer);
    CTextLayer layer(glyphs, renderer);
    CFontProperty p = layer.property();
    p.face = "sans.ttf";
    p.size = 24;
    p.left = 0;
    p.top = 0;
    p.rubySize = 0;
    layer.setProperty(p);
    layer.addText("Hill");
    EXPECT_EQ(glyphs->getFaceName(), "sans.ttf");
    const GlyphSurface h = glyphs->getGlyph('H', 0xFFFFFF, 0, 0);
    const GlyphSurface i = glyphs->getGlyph('i', 0xFFFFFF, 0, 0);
    ASSERT_FALSE(h.empty());
    ASSERT_FALSE(i.empty());
    // A proportional face: H is wider than i, as the layout sets them.
    EXPECT_GT(h.rect.width(), i.rect.width());
    renderer->getBackBuffer().fill(0xFF000000);
    layer.update(CMatrix2D(), 1);
    layer.draw(CMatrix2D(), 1);
    int lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 320; ++x) lit += (renderer->getBackBuffer().getPixel(x, y) & 0xFF) > 0x80;
    EXPECT_GT(lit, 50) << "the line's pixels were drawn";
}

// A UTF-8 game that never names a face draws with the default one, whose
// name stays in Shift_JIS: it must still reach an installed family.
TEST(RealFace, TheDefaultFaceDrawsInAUtf8Game) {
    setTextEncoding(TextEncoding::Utf8);
    auto glyphs = makeGameGlyphSource(std::make_shared<CGameFolderFileFactory>("/nonexistent"), nullptr);
    glyphs->setEncoding(TextEncoding::Utf8);
    if (glyphs->setFont(kDefaultFaceSjis, 24, false, false, false, false)) GTEST_SKIP() << "no Japanese face installed";
    EXPECT_EQ(glyphs->getFaceName(), kDefaultFaceSjis);
    const GlyphSurface a = glyphs->getGlyph('A', 0xFFFFFF, 0, 0);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.rect.width(), 12) << "a mapped Windows face sets A at half the size";
}

}  // namespace
}  // namespace selvane
