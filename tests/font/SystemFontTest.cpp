/*
 * Tests CSystemFont and the system font name tables. It checks which family names are listed and
 * accepted in UTF-8 and Shift JIS, which installed file each Windows face name maps to, and the
 * glyph metrics: pitch, space widths, vertical forms and line metrics. The fixture resets the name
 * set on both setup and teardown, restores the encoding and empties the family map setting, so no
 * test sees another's names or overrides. Names are converted with utf8ToEngine before being given
 * to setFont in the engine encoding.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "config/CDynamicVariables.h"
#include "files/CharacterSet.h"
#include "files/TextEncoding.h"
#include "font/CSystemFont.h"
#include "font/InstalledFonts.h"
#include "font/SystemFontNames.h"
#include "font/WindowsFontMap.h"

#include <algorithm>
#include <filesystem>

namespace selvane::test {

namespace {

// Each test starts from a fresh name set in the encoding it chooses.
class SystemFontTest : public ::testing::Test {
protected:
    SystemFontTest() : m_encoding(textEncoding()) { resetSystemFontNames(); }
    ~SystemFontTest() override {
        setTextEncoding(m_encoding);
        resetSystemFontNames();
        // Empties the override set by TheMappingSettingOverridesTheTable, so it cannot reach later
        // tests.
        CDynamicVariables::instance().setMap(kFontFamilyMapSetting, {});
    }
    std::unique_ptr<CSystemFont> font(TextEncoding encoding) const {
        // The encoding is set first, so the font is built under the encoding the test chose.
        setTextEncoding(encoding);
        return std::make_unique<CSystemFont>();
    }

private:
    TextEncoding m_encoding;
};

// Output row r, column c takes input row c, column width-1-r. For example, {{1,2},{3,4}} becomes
// {{2,4},{1,3}}. An empty grid stays empty, and every row must be as wide as the first.
std::vector<std::vector<int>> turnedCounterClockwise(const std::vector<std::vector<int>>& rows) {
    const std::size_t height = rows.size(), width = height ? rows[0].size() : 0;
    std::vector<std::vector<int>> turned(width, std::vector<int>(height, 0));
    for (std::size_t r = 0; r < width; ++r)
        for (std::size_t c = 0; c < height; ++c) turned[r][c] = rows[c][width - 1 - r];
    return turned;
}

// FreeType's rasteriser is not exactly symmetric under a quarter turn: the
// same outline turned may differ by a level or two at the edges.
void expectNearlyEqual(const std::vector<std::vector<int>>& a, const std::vector<std::vector<int>>& b) {
    // An ASSERT in a void helper returns at once, so a size mismatch never reaches the indexing
    // below.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t y = 0; y < a.size(); ++y) {
        ASSERT_EQ(a[y].size(), b[y].size());
        for (std::size_t x = 0; x < a[y].size(); ++x) EXPECT_NEAR(a[y][x], b[y][x], 3) << x << "," << y;
    }
}

// Columns and rows that hold ink.
std::pair<int, int> inkExtent(const std::vector<std::vector<int>>& rows) {
    // Counts the rows, then the columns, that hold at least one value above 128; break keeps each
    // one from being counted twice. Blank gaps between inked rows do not add to the count.
    int columns = 0, lines = 0;
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (int value : rows[y])
            if (value > 128) {
                ++lines;
                break;
            }
    for (std::size_t x = 0; !rows.empty() && x < rows[0].size(); ++x)
        for (const auto& row : rows)
            if (row[x] > 128) {
                ++columns;
                break;
            }
    return {columns, lines};
}

std::string fileOf(std::string_view utf8) {
    const auto face = findSystemFace(utf8, false, false);
    // Gives the face's file name alone, so the expectations hold wherever the fonts are installed.
    return face ? std::filesystem::path(face->path).filename().string() : "<none>";
}

}  // namespace

TEST_F(SystemFontTest, EveryFamilyIsListedUnderAllItsNamesAndEveryListedNameIsAccepted) {
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::ShiftJis}) {
        // The name set is held in the engine encoding, so it is rebuilt for each encoding.
        resetSystemFontNames();
        auto f = font(encoding);
        const auto& names = systemFontNames();
        for (const char* utf8 : {"IPAGothic", "IPAゴシック", "IPAPMincho", "IPA P明朝", "DejaVu Sans", "@IPAGothic",
                                 "ＭＳ ゴシック", "@ＭＳ ゴシック", "MS UI Gothic", "Meiryo"})
            EXPECT_TRUE(names.contains(utf8ToEngine(utf8, encoding))) << utf8;
        // No "@DejaVu Sans" is listed, although a later test accepts it in setFont.
        EXPECT_FALSE(names.contains("@DejaVu Sans"));
        for (const std::string& name : names) EXPECT_FALSE(f->setFont(name, 128, 16, false, false)) << name;
    }
}

TEST_F(SystemFontTest, EveryNameTheFontListOffersIsAccepted) {
    auto f = font(TextEncoding::Utf8);
    for (bool monospace : {false, true})
        for (bool vertical : {false, true}) {
            // Vertical lists prefix each family with "@". The proportional ＭＳ Ｐゴシック appears only
            // when monospace is false.
            const auto names = installedJapaneseFontFamilies(monospace, vertical);
            for (const char* expected : {"IPAゴシック", "ＭＳ ゴシック", "ＭＳ 明朝"})
                EXPECT_NE(std::find(names.begin(), names.end(), (vertical ? "@" : "") + std::string(expected)),
                          names.end())
                    << expected;
            const bool proportionalListed =
                std::find(names.begin(), names.end(), (vertical ? "@" : "") + std::string("ＭＳ Ｐゴシック")) != names.end();
            EXPECT_EQ(proportionalListed, !monospace);
            for (const std::string& name : names) EXPECT_FALSE(f->setFont(name, 128, 20, false, false)) << name;
        }
}

TEST_F(SystemFontTest, WindowsFacesMapToFamiliesThatKeepTheirPitchWithTheSizeAsTheEm) {
    const struct {
        const char* name;
        const char* file;
        bool fixedPitch;
    } cases[] = {
        {"ＭＳ ゴシック", "ipag.ttf", true},   {"MS Gothic", "ipag.ttf", true},
        {"ＭＳ Ｐゴシック", "ipagp.ttf", false}, {"MS UI Gothic", "ipagp.ttf", false},
        {"メイリオ", "ipagp.ttf", false},       {"Meiryo", "ipagp.ttf", false},
        {"ＭＳ 明朝", "ipam.ttf", true},        {"ＭＳ Ｐ明朝", "ipamp.ttf", false},
        {"MS Nobody Listed", "ipagp.ttf", false},
    };
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8}) {
        resetSystemFontNames();
        auto f = font(encoding);
        const bool sjis = encoding == TextEncoding::ShiftJis;
        // The codes of 漢 and あ in each encoding.
        const std::uint16_t kanji = sjis ? 0x8ABF : 0x6F22, hiragana = sjis ? 0x82A0 : 0x3042;
        const auto advanceOf = [&](std::uint16_t code) {
            GlyphImage glyph;
            EXPECT_FALSE(f->getGlyph(code, glyph)) << std::hex << code;
            EXPECT_EQ(glyph.cellHeight, f->getSize());
            return glyph.advance;
        };
        for (const auto& c : cases) {
            EXPECT_EQ(fileOf(c.name), c.file) << c.name;
            // 31 is odd, so a fixed face's half-width 'i' advances 15, by integer division.
            for (int size : {16, 24, 31}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
                ASSERT_FALSE(f->setFont(utf8ToEngine(c.name, encoding), 128, size, false, false));
                // 漢 is full-width in every face; kana and Latin are
                // full- and half-width in the fixed faces, narrower in the
                // proportional ones (as in ＭＳ Ｐゴシック).
                EXPECT_EQ(advanceOf(kanji), size);
                if (c.fixedPitch) {
                    EXPECT_EQ(advanceOf(hiragana), size);
                    EXPECT_EQ(advanceOf('i'), size / 2);
                } else {
                    EXPECT_LT(advanceOf(hiragana), size);
                    EXPECT_LT(advanceOf('i'), size / 2);
                }
            }
        }
    }
    // A family that is neither listed nor mapped is refused.
    EXPECT_TRUE(font(TextEncoding::Utf8)->setFont("Comic Nobody", 128, 24, false, false));
}

TEST_F(SystemFontTest, TheMappingSettingOverridesTheTable) {
    // Without this setting, ＭＳ ゴシック maps to ipag.ttf. A name the setting adds is also listed and
    // accepted, as the lines below check.
    CDynamicVariables::instance().setMap(kFontFamilyMapSetting, {{"ＭＳ ゴシック", "IPAMincho"}, {"Game Face", "DejaVu Sans"}});
    EXPECT_EQ(fileOf("ＭＳ ゴシック"), "ipam.ttf");
    EXPECT_EQ(fileOf("Game Face"), "DejaVuSans.ttf");
    // The font is created after setMap, so its name set includes the mapped "Game Face".
    auto f = font(TextEncoding::Utf8);
    EXPECT_TRUE(systemFontNames().contains("Game Face"));
    EXPECT_FALSE(f->setFont("Game Face", 128, 20, false, false));
}

TEST_F(SystemFontTest, SpacesAdvanceByTheAverageWidthAndFullWidthSpacesTwice) {
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8}) {
        resetSystemFontNames();
        auto f = font(encoding);
        ASSERT_FALSE(f->setFont("IPAGothic", 128, 24, false, false));
        // The width of "x", as GDI gives MS Gothic's: half the em.
        EXPECT_EQ(f->getAverageWidth(), 12);
        const std::uint16_t wide = encoding == TextEncoding::ShiftJis ? 0x8140 : 0x3000;
        const struct {
            std::uint16_t code;
            int advance;
        } cases[] = {{0x20, f->getAverageWidth()}, {wide, 2 * f->getAverageWidth()}};
        for (const auto& c : cases) {
            GlyphImage glyph;
            ASSERT_FALSE(f->getGlyph(c.code, glyph)) << std::hex << c.code;
            EXPECT_EQ(glyph.advance, c.advance);
            EXPECT_EQ(glyph.cellHeight, 24);
            EXPECT_EQ(glyph.bitmap, nullptr);
        }
    }
}

TEST_F(SystemFontTest, VerticalFacesTurnFullWidthGlyphsAndTakeVerticalForms) {
    auto horizontal = font(TextEncoding::Utf8), vertical = font(TextEncoding::Utf8);
    ASSERT_FALSE(horizontal->setFont("ＭＳ ゴシック", 128, 24, false, false));
    ASSERT_FALSE(vertical->setFont("@ＭＳ ゴシック", 128, 24, false, false));
    GlyphImage h, v;
    // あ has no vertical form: the vertical glyph is the same ink turned.
    ASSERT_FALSE(horizontal->getGlyph(0x3042, h));
    // Turns the horizontal cell a quarter turn so it can be compared with the vertical cell.
    const auto turned = turnedCounterClockwise(cellCoverage(h));
    ASSERT_FALSE(vertical->getGlyph(0x3042, v));
    EXPECT_EQ(v.advance, 24);
    expectNearlyEqual(cellCoverage(v), turned);
    // The long vowel mark takes its vertical form, so it is not merely turned.
    ASSERT_FALSE(horizontal->getGlyph(0x30FC, h));
    const auto turnedBar = turnedCounterClockwise(cellCoverage(h));
    ASSERT_FALSE(vertical->getGlyph(0x30FC, v));
    // inkExtent returns columns first, then rows.
    const auto [wideV, tallV] = inkExtent(cellCoverage(v));
    const auto [wideTurned, tallTurned] = inkExtent(turnedBar);
    EXPECT_GT(tallTurned, wideTurned);  // ー turned alone would stand upright...
    EXPECT_GT(wideV, tallV);            // ...its vertical form, turned, lies flat
    // Half-width characters stay upright.
    ASSERT_FALSE(horizontal->getGlyph('A', h));
    const auto upright = cellCoverage(h);
    ASSERT_FALSE(vertical->getGlyph('A', v));
    EXPECT_EQ(cellCoverage(v), upright);
    // Any known family may be written vertically.
    EXPECT_FALSE(vertical->setFont("@DejaVu Sans", 128, 24, false, false));
}

TEST_F(SystemFontTest, LineMetricsLieInsideTheCell) {
    auto f = font(TextEncoding::Utf8);
    for (const char* name : {"IPAGothic", "IPAMincho", "DejaVu Sans"}) {
        ASSERT_FALSE(f->setFont(name, 128, 24, false, false)) << name;
        // The ascent must fall between half the cell and the full 24.
        EXPECT_GT(f->getAscent(), 12) << name;
        EXPECT_LT(f->getAscent(), 24) << name;
        EXPECT_GE(f->getUnderlineSize(), 1);
        // "Greater than ascent - 1" means the underline starts at or below the baseline. Its
        // bottom may run up to 2 pixels past the 24-pixel cell.
        EXPECT_GT(f->getUnderlinePosition(), f->getAscent() - 1);
        EXPECT_LT(f->getUnderlinePosition() + f->getUnderlineSize(), 26);
        EXPECT_GT(f->getStrikeoutPosition(), 0);
        EXPECT_LT(f->getStrikeoutPosition(), f->getAscent());
    }
}

}  // namespace selvane::test
