/*
 * Tests CFreeTypeFont against DejaVu Sans and IPA Gothic copied into a temporary game folder, next
 * to a file that is not a font. It checks the integer metric formulas against values read directly
 * from FreeType, and Shift_JIS code conversion. It confirms that fonts sharing one face keep
 * separate sizes and that the shared face registry keeps correct use counts. It also covers
 * refusal of missing, broken, zero-size and em-less faces, bold and italic ink, and reading a font
 * from inside a pack archive.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "files/CPackFile.h"
#include "files/CSelvanePackFile.h"
#include "files/MainPackPath.h"
#include "files/PackWriter.h"
#include "files/TextEncoding.h"
#include "font/CFreeTypeFont.h"
#include "font/FontFaceRegistry.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace selvane::test {

namespace {

class FreeTypeFontTest : public ::testing::Test {
protected:
    FreeTypeFontTest() {
        game.copyFont(kDejaVuSans, "sans.ttf");
        game.copyFont(kIpaGothic, "gothic.ttf");
        game.dir().write("broken.ttf", "this is no font at all");
    }
    // Each call makes a new font over a fresh factory with the given code encoding, Shift_JIS by
    // default.
    std::unique_ptr<CFreeTypeFont> font(TextEncoding encoding = TextEncoding::ShiftJis) const {
        auto result = std::make_unique<CFreeTypeFont>(game.factory());
        result->setEncoding(encoding);
        return result;
    }
    GameFolder game;
};

}  // namespace

// DejaVu Sans: 2048 units per em, ascender 1901, post underline position -130
// and thickness 90 (FreeType reports the position at the stroke's centre,
// -85). A cell request of 24 px makes y_ppem 21 (24 × 2048 / 2384).
TEST_F(FreeTypeFontTest, MetricsFollowTheIntegerFormulas) {
    auto sans = font();
    ASSERT_FALSE(sans->setFont("sans.ttf", 128, 24, false, false));
    // The face is opened separately with FreeType to confirm the raw numbers the formulas below
    // start from.
    FT_Face face = nullptr;
    FT_Library library = nullptr;
    ASSERT_FALSE(FT_Init_FreeType(&library));
    ASSERT_FALSE(FT_New_Face(library, kDejaVuSans, 0, &face));
    EXPECT_EQ(face->units_per_EM, 2048);
    EXPECT_EQ(face->ascender, 1901);
    EXPECT_EQ(face->underline_thickness, 90);
    EXPECT_EQ(face->underline_position, -85);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // ascent 1901 × 21 / 2048 = 19; underline 90 × 21 / 2048 = 0 → 1;
    // position 21 × (1901 − 45 + 85) / 2048 = 19; strike-out 19 × 7 / 10 = 13.
    EXPECT_EQ(sans->getAscent(), 19);
    EXPECT_EQ(sans->getUnderlineSize(), 1);
    EXPECT_EQ(sans->getUnderlinePosition(), 19);
    // Strike-out thickness also comes out as 1 pixel at this size.
    EXPECT_EQ(sans->getStrikeoutSize(), 1);
    EXPECT_EQ(sans->getStrikeoutPosition(), 13);

    // At 1 px the position reaches the size and is pulled back by the
    // underline size.
    ASSERT_FALSE(sans->setFont("sans.ttf", 128, 1, false, false));
    EXPECT_EQ(sans->getUnderlinePosition(), 1 - sans->getUnderlineSize());
}

TEST_F(FreeTypeFontTest, ShiftJisCodesAreConvertedAndAsciiIsNot) {
    auto sjis = font(TextEncoding::ShiftJis);
    auto utf8 = font(TextEncoding::Utf8);
    ASSERT_FALSE(sjis->setFont("gothic.ttf", 128, 24, false, false));
    ASSERT_FALSE(utf8->setFont("gothic.ttf", 128, 24, false, false));
    const struct {
        std::uint16_t sjisCode;
        std::uint16_t utf16;
    } cases[] = {{0x82A0, 0x3042}, {0x41, 0x41}, {0xB1, 0xFF71}, {0x8140, 0x3000}};
    for (const auto& c : cases) {
        GlyphImage a, b;
        ASSERT_FALSE(sjis->getGlyph(c.sjisCode, a)) << std::hex << c.sjisCode;
        const auto fromSjis = cellCoverage(a);
        ASSERT_FALSE(utf8->getGlyph(c.utf16, b));
        EXPECT_EQ(fromSjis, cellCoverage(b)) << std::hex << c.sjisCode;
        EXPECT_EQ(a.advance, b.advance);
    }
    GlyphImage a;
    ASSERT_FALSE(sjis->getGlyph(0x82A0, a));
    EXPECT_GT(inkOf(a), 0);
    // FreeType glyphs come as one byte per pixel and fit inside their cell.
    EXPECT_EQ(a.bytesPerPixel, 1);
    EXPECT_LE(a.offsetX + a.width, a.advance);
    EXPECT_LE(a.offsetY + a.height, a.cellHeight);
}

TEST_F(FreeTypeFontTest, TwoFontsSharingAFaceKeepTheirOwnSizes) {
    auto small = font(), large = font();
    ASSERT_FALSE(small->setFont("sans.ttf", 128, 24, false, false));
    ASSERT_FALSE(large->setFont("sans.ttf", 128, 32, false, false));
    // Both fonts hold the single registry entry for the file.
    EXPECT_EQ(FontFaceRegistry::files().useCount("sans.ttf"), 2);
    GlyphImage first24, first32;
    ASSERT_FALSE(small->getGlyph('H', first24));
    const int height24 = first24.height;
    ASSERT_FALSE(large->getGlyph('H', first32));
    const int height32 = first32.height;
    EXPECT_LT(height24, height32);
    // Alternating requests several times must keep each height, so a size chosen by one font never
    // carries over to the other.
    for (int round = 0; round < 3; ++round) {
        GlyphImage glyph;
        ASSERT_FALSE(small->getGlyph('H', glyph));
        EXPECT_EQ(glyph.height, height24);
        ASSERT_FALSE(large->getGlyph('H', glyph));
        EXPECT_EQ(glyph.height, height32);
    }
}

TEST_F(FreeTypeFontTest, FacesAreParsedOnceAndLeaveTheRegistryWithTheirLastUser) {
    auto a = font(), b = font();
    ASSERT_FALSE(a->setFont("gothic.ttf", 128, 20, false, false));
    ASSERT_FALSE(b->setFont("gothic.ttf", 128, 30, true, true));
    EXPECT_EQ(FontFaceRegistry::files().useCount("gothic.ttf"), 2);
    // The same selection again is no work and succeeds.
    ASSERT_FALSE(a->setFont("gothic.ttf", 128, 20, false, false));
    EXPECT_EQ(FontFaceRegistry::files().useCount("gothic.ttf"), 2);
    // Moving to another file releases this font's hold on the first. Destroying the last user
    // brings the count to 0.
    ASSERT_FALSE(a->setFont("sans.ttf", 128, 20, false, false));
    EXPECT_EQ(FontFaceRegistry::files().useCount("gothic.ttf"), 1);
    b.reset();
    EXPECT_EQ(FontFaceRegistry::files().useCount("gothic.ttf"), 0);
}

TEST_F(FreeTypeFontTest, UnusableFacesAreRefusedAndNothingIsDrawnBeforeTheFirstFace) {
    auto f = font();
    GlyphImage glyph;
    // Before any face has been chosen, getGlyph refuses with true.
    EXPECT_TRUE(f->getGlyph('A', glyph));
    EXPECT_TRUE(f->setFont("missing.ttf", 128, 24, false, false));
    EXPECT_TRUE(f->setFont("broken.ttf", 128, 24, false, false));
    // Size 0 is refused even for a good file.
    EXPECT_TRUE(f->setFont("sans.ttf", 128, 0, false, false));
    // A file that fails to parse leaves no registry entry behind.
    EXPECT_EQ(FontFaceRegistry::files().useCount("broken.ttf"), 0);
    EXPECT_TRUE(f->getGlyph('A', glyph));
}

// A bitmap font has no em (FreeType reports units_per_EM 0); every metric
// formula divides by it, so such a face is refused rather than used.
TEST_F(FreeTypeFontTest, FacesWithoutAnEmAreRefused) {
    game.dir().write("tiny.bdf",
                     "STARTFONT 2.1\nFONT -misc-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
                     "FONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\n"
                     "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n"
                     "FF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n");
    auto f = font();
    // The em-less face is refused, and getGlyph then has no face to draw from.
    EXPECT_TRUE(f->setFont("tiny.bdf", 128, 8, false, false));
    GlyphImage glyph;
    EXPECT_TRUE(f->getGlyph('A', glyph));
}

TEST_F(FreeTypeFontTest, BoldAndItalicChangeTheInk) {
    auto plain = font(), bold = font(), italic = font();
    ASSERT_FALSE(plain->setFont("sans.ttf", 128, 24, false, false));
    ASSERT_FALSE(bold->setFont("sans.ttf", 128, 24, true, false));
    ASSERT_FALSE(italic->setFont("sans.ttf", 128, 24, false, true));
    GlyphImage p, b, i;
    ASSERT_FALSE(plain->getGlyph('l', p));
    const long plainInk = inkOf(p);
    const int plainWidth = p.width;
    ASSERT_FALSE(bold->getGlyph('l', b));
    // Bold adds coverage to the same stem.
    EXPECT_GT(inkOf(b), plainInk);
    // The 0.375 shear leans a tall stem well over to the right.
    ASSERT_FALSE(italic->getGlyph('l', i));
    EXPECT_GT(i.width, plainWidth + 4);
}

TEST_F(FreeTypeFontTest, AFontFileInsideAPackArchiveIsRead) {
    TempDir archiveFolder;
    const std::string archive = (archiveFolder.path() / "root.pfs").string();
    FILE* out = std::fopen(archive.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string error;
    // The name inside the archive uses a backslash path, and the font reads it through the pack
    // factory once the archive is the main pack.
    ASSERT_FALSE(writePackArchive(out, 8, {{"fonts\\packed.ttf", readFile(kDejaVuSans), ""}}, 0, error)) << error;
    std::fclose(out);
    const std::string previous = mainPackPath();
    setMainPackPath(archive);
    CFreeTypeFont packed(std::make_shared<CSelvanePackFileFactory>());
    EXPECT_FALSE(packed.setFont("fonts\\packed.ttf", 128, 24, false, false));
    GlyphImage glyph;
    EXPECT_FALSE(packed.getGlyph('A', glyph));
    EXPECT_GT(inkOf(glyph), 0);
    // The pack caches are cleared and the main pack path is restored so later tests do not read
    // this archive.
    CPackFile::clearCaches();
    setMainPackPath(previous);
}

}  // namespace selvane::test
