/*
 * Lays out text in a CTextLayer with a fake glyph source and no renderer, and checks where each
 * character ends up. Page wraps a layer with the standard 100-pixel page property. Its write
 * method feeds plain text to addText and "{body|reading}" words to addWord. Its describe method
 * arranges the layer and prints every character's position, line by line. Table-driven cases cover
 * wrapping, hanging and prohibited marks, alignment, ruby spacing, indents and word parts. The
 * overflow cases check the return codes and offsets of text that does not fit. Separate tests
 * cover line heights, styles, kerning, refused faces, vertical and rotated layers, and clearing.
 */
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "files/CharacterSet.h"
#include "text/CTextLayer.h"
#include "text/FakeGlyphSource.h"

namespace selvane {
namespace {

using test::FakeGlyphSource;

// A layer 100 pixels wide: body 20 (five full-width characters a line, ASCII
// 10), ruby 10, so a line is 30 high and a body character stands 10 below
// the line's top.
CFontProperty pageProperty() {
    CFontProperty p;
    p.face = p.rubyFace = "Face";
    p.width = 100;
    p.height = 480;
    p.size = 20;
    // Line height is size plus ruby size, 20 + 10 = 30. The ruby band sits above the body, so body
    // characters have y = 10.
    p.rubySize = 10;
    return p;
}

struct Page {
    // The global encoding is set before setProperty, so the layer reads the UTF-8 test strings.
    // The adjust callback edits the property before it is applied.
    explicit Page(const std::function<void(CFontProperty&)>& adjust = {}) {
        setTextEncoding(TextEncoding::Utf8);
        CFontProperty p = pageProperty();
        if (adjust) adjust(p);
        layer.setProperty(p);
    }
    // Text with ruby words written {body|reading}; returns the last result.
    std::int32_t write(std::string_view text, std::size_t* rest = nullptr) {
        // Starting from charCount means empty text returns the current count rather than 0.
        std::int32_t result = layer.charCount();
        while (!text.empty()) {
            const std::size_t open = text.find('{');
            if (open != 0) {
                // When no '{' remains, open is npos and substr takes the whole rest. The loop then
                // returns whatever that last addText gave.
                result = layer.addText(text.substr(0, open), rest);
                // Stopping at the first negative result leaves rest as addText set it for the unit
                // that failed.
                if (result < 0 || open == std::string_view::npos) return result;
                text.remove_prefix(open);
                continue;
            }
            const std::size_t bar = text.find('|'), close = text.find('}');
            // The body runs from after '{' to before '|', and the reading runs from after '|' to
            // before '}'.
            result = layer.addWord(text.substr(1, bar - 1), text.substr(bar + 1, close - bar - 1));
            if (result < 0) return result;
            text.remove_prefix(close + 1);
        }
        return result;
    }
    // Every character as text(x,y) in layer pixels, ruby marked ^, lines
    // separated by " / ".
    std::string describe() {
        // Positions are read only after arrange, which places blocks within their lines.
        layer.arrange();
        std::string out;
        // top accumulates line heights, because block and character offsets are relative to their
        // own line.
        float top = 0;
        for (const auto& line : layer.lines()) {
            // Every character adds its own leading space, so lines end up separated by " / ". An
            // empty line shows as "/ /", and an empty last line leaves a trailing " /".
            if (&line != &layer.lines().front()) out += " /";
            const auto add = [&](const COneBlock& block, const COneChar& c, const char* mark) {
                char position[64];
                std::snprintf(position, sizeof position, "(%g,%g)", static_cast<double>(block.x + c.x),
                              static_cast<double>(top + block.y + c.y));
                out += ' ';
                // Each code is treated as one UTF-16 unit and converted back to UTF-8 for the
                // text.
                out += mark + utf16ToUtf8(std::u16string(1, static_cast<char16_t>(c.code))) + position;
            };
            for (const auto& block : line->blocks) {
                for (const auto& c : block->body) add(*block, *c, "");
                for (const auto& c : block->ruby) add(*block, *c, "^");
            }
            top += line->height;
        }
        // This drops the leading space of the first character. Empty output stays empty.
        return out.empty() ? out : out.substr(1);
    }

    std::shared_ptr<FakeGlyphSource> glyphs = std::make_shared<FakeGlyphSource>();
    // glyphs is declared before layer, so it is built first and can be passed in. A null renderer
    // is enough for layout.
    CTextLayer layer{glyphs, nullptr};
};

// adjust edits the page property before it is set. prepare configures the layer before the text is
// written.
struct LayoutCase {
    const char* name;
    std::function<void(CFontProperty&)> adjust;
    std::function<void(CTextLayer&)> prepare;
    const char* text;
    const char* expected;
};

void center(CFontProperty& p) { p.align = TextAlignCenter; }
void right(CFontProperty& p) { p.align = TextAlignRight; }
void equalize(CFontProperty& p) { p.align = TextAlignEqualize; }
void noHanging(CFontProperty& p) { p.hung = false; }
void narrow(CFontProperty& p) { p.width = 50; }
// Arguments are the pairs, a range of 0 and nest off. The next helper differs only in its range of
// 2.
void bracketIndent(CTextLayer& l) { l.setIndent({{"「", "」"}}, 0, false); }
void bracketIndentRange2(CTextLayer& l) { l.setIndent({{"「", "」"}}, 2, false); }
void ellipsisParts(CTextLayer& l) { l.setWordParts({"…"}); }

// Worked numbers for the table. A hanging full stop sits at x 100, past the 100-wide edge. For
// ruby wider than its body, 漢 (20) gets かんじ (3 × 10 = 30), so the block is 30 wide, the body is
// centred at 25 and い follows at 50. For narrower ruby, 漢字 (40) holds かん (20) with three equal
// gaps of 20 ÷ 3, putting か at 6.667 and ん at 2 × 6.667 + 10 = 23.333. With equalize, three
// 20-wide blocks over 100 get gaps of 20: 0, 40, 80.
const LayoutCase kLayoutCases[] = {
    {"WrapsAtTheLayerWidth", {}, {}, "あいうえおか",
     "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) / か(0,40)"},
    {"HangsAClosingMarkPastTheRightEdge", {}, {}, "あいうえお。か",
     "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) 。(100,10) / か(0,40)"},
    {"WithoutHangingTheLastBlockMovesDownWithTheMark", noHanging, {}, "あいうえお。",
     "あ(0,10) い(20,10) う(40,10) え(60,10) / お(0,40) 。(20,40)"},
    {"ASecondMarkThatCannotHangPushesOutTheFirst", {}, {}, "あいうえお。。",
     "あ(0,10) い(20,10) う(40,10) え(60,10) / お(0,40) 。(20,40) 。(40,40)"},
    {"AnOpeningMarkAtALineEndGoesDownWithTheNextBlock", {}, {}, "あいうえ「お",
     "あ(0,10) い(20,10) う(40,10) え(60,10) / 「(0,40) お(20,40)"},
    {"AfterAnExplicitBreakAMarkMayStartTheLine", {}, {}, "あいうえお\n。",
     "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) / 。(0,40)"},
    {"LatinWordsAreNeverBroken", narrow, {}, "AB CDEF",
     "A(0,10) B(10,10)  (20,10) / C(0,40) D(10,40) E(20,40) F(30,40)"},
    {"DigitsBreakOneByOne", narrow, {}, "ABC 123",
     "A(0,10) B(10,10) C(20,10)  (30,10) 1(40,10) / 2(0,40) 3(10,40)"},
    {"CentreAlignment", center, {}, "あい\nう", "あ(30,10) い(50,10) / う(40,40)"},
    {"RightAlignment", right, {}, "あい\nう", "あ(60,10) い(80,10) / う(80,40)"},
    {"EqualizeSpreadsFinishedLinesAndLeavesASingleBlockLeft", equalize, {}, "あいう\nか",
     "あ(0,10) い(40,10) う(80,10) / か(0,40)"},
    {"EqualizeLeavesALineWiderThanTheLayerLeftAligned", equalize, {}, "あいうえお。",
     "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) 。(100,10) /"},
    {"RubyWiderThanItsBodySpreadsTheBody", {}, {}, "あ{漢|かんじ}い",
     "あ(0,10) 漢(25,10) ^か(20,0) ^ん(30,0) ^じ(40,0) い(50,10)"},
    {"RubyNarrowerThanItsBodyIsSpread", {}, {}, "{漢字|かん}",
     "漢(0,10) 字(20,10) ^か(6.66667,0) ^ん(23.3333,0)"},
    {"RubyOfEqualWidthStartsWithTheBody", {}, {}, "{漢|かな}", "漢(0,10) ^か(0,0) ^な(10,0)"},
    {"IndentWrapsToTheColumnAfterTheOpener", {}, bracketIndent, "「あいうえおか」きくけこさ",
     "「(0,10) あ(20,10) い(40,10) う(60,10) え(80,10) / お(20,40) か(40,40) 」(60,40) き(80,40) / "
     "く(0,70) け(20,70) こ(40,70) さ(60,70)"},
    {"IndentOutsideItsRangeStartsNoIndent", {}, bracketIndentRange2, "あい「うえおかき",
     "あ(0,10) い(20,10) 「(40,10) う(60,10) え(80,10) / お(0,40) か(20,40) き(40,40)"},
    {"WordPartsStayTogether", {}, ellipsisParts, "あいうえ……",
     "あ(0,10) い(20,10) う(40,10) え(60,10) / …(0,40) …(20,40)"},
    {"WithoutWordPartsEachCharacterBreaksAlone", {}, {}, "あいうえ……",
     "あ(0,10) い(20,10) う(40,10) え(60,10) …(80,10) / …(0,40)"},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesEveryCharacter) {
    const LayoutCase& c = GetParam();
    Page page(c.adjust);
    if (c.prepare) c.prepare(page.layer);
    // A non-negative result means every unit fitted.
    EXPECT_GE(page.write(c.text), 0);
    EXPECT_EQ(page.describe(), c.expected);
}

// The parameter's name becomes the test name's suffix, so each name must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(Text, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, BlocksStandOnTheBottomLineAndBlankLinesKeepThePitch) {
    Page page;
    page.write("あ");
    CFontProperty big = page.layer.property();
    big.size = 40;
    big.rubySize = 0;
    page.layer.setProperty(big);
    page.write("い\n\nう");
    // Line 0 is 40 high: あ (height 30) stands 10 lower than い; the blank
    // line takes the pitch of the current property.
    EXPECT_EQ(page.describe(), "あ(0,20) い(20,0) / / う(0,80)");
    EXPECT_EQ(page.layer.getTextHeight(), 120);
    EXPECT_EQ(page.layer.getTextWidth(), 60);
    EXPECT_EQ(page.layer.getLastLineWidth(), 40);
}

TEST(TextLayout, ShadowAndOutlineWidenGlyphsAndLowerTheBody) {
    Page page([](CFontProperty& p) { p.style = TextStyleShadow | TextStyleOutline; });
    page.write("あい");
    // The box is 3 pixels larger; the body sits 1 + 2 lower; the line is
    // 2 + 4 taller.
    EXPECT_EQ(page.describe(), "あ(0,13) い(23,13)");
    // The 30-high plain line grows by 2 for the shadow and 4 for the outline.
    EXPECT_EQ(page.layer.lines()[0]->height, 36);
}

TEST(TextLayout, KerningSpacesCharactersButNotRubyComparison) {
    Page page([](CFontProperty& p) {
        p.kerning = 2;
        p.rubyKerning = 1;
    });
    page.write("{漢字|かんじ}");
    // Body 22 + 22 = 44 (inked 42); ruby 11 × 3 = 33 (inked 32): the ruby is
    // spread by (42 − 32) ÷ 4.
    EXPECT_EQ(page.describe(), "漢(0,10) 字(22,10) ^か(2.5,0) ^ん(16,0) ^じ(29.5,0)");
    // The line width keeps the kerning after the last character: 22 + 22.
    EXPECT_EQ(page.layer.lines()[0]->width, 44);
}

// A face the fake source refuses still creates blocks. write returns 0, the blocks have no width,
// and the line keeps the 30-pixel pitch.
TEST(TextLayout, AFaceNoBackEndAcceptsGivesBlocksWithoutCharacters) {
    Page page([](CFontProperty& p) { p.face = "Missing"; });
    page.glyphs->refused.insert("Missing");
    EXPECT_EQ(page.write("あい"), 0);
    ASSERT_EQ(page.layer.lines()[0]->blocks.size(), 2u);
    EXPECT_EQ(page.layer.lines()[0]->width, 0);
    EXPECT_EQ(page.layer.lines()[0]->height, 30);
}

TEST(TextLayout, TheFontIsSetOnlyWhenFaceSizeOrStyleChange) {
    Page page;
    page.write("あいう{漢|かん}え");
    // Body face, ruby size, body face again.
    EXPECT_EQ(page.glyphs->setFontCalls, 3);
}

// a, \x7F and b are counted as 3 characters. The glyphless one gets a zero-width block of its own
// but keeps index 1, so b starts right after a at x 10.
TEST(TextLayout, ACharacterWithoutGlyphTakesNoRoomButKeepsItsIndex) {
    Page page;
    EXPECT_EQ(page.write("a\x7F" "b"), 3);
    page.layer.arrange();
    const auto& blocks = page.layer.lines()[0]->blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1]->width, 0);
    EXPECT_EQ(blocks[1]->body[0]->index, 1);
    EXPECT_FALSE(blocks[1]->body[0]->hasGlyph);
    EXPECT_EQ(blocks[2]->x, 10);
}

// --- overflow ---

struct OverflowCase {
    // result is the code write returns. rest is the value addText stores through its pointer. In
    // the table it equals the byte offset of the first unplaced character: 30 is ten three-byte
    // characters.
    const char* name;
    std::function<void(Page&)> before;
    const char* text;
    std::int32_t result;
    std::size_t rest;
    const char* expected;
};

// A height of 60 holds exactly two 30-high lines.
void shortLayer(Page& page) {
    CFontProperty p = page.layer.property();
    p.height = 60;
    page.layer.setProperty(p);
}

// ABCDEFGHIJK is 11 × 10 = 110, which is wider than 100. A height of 20 is below one 30-high line.
// At size 40 the second line would need 50, but only 30 is left. With height 50, ruby size 10 and
// hanging off, the full stop would push お onto a second line of at least 20, which would need 60.
const OverflowCase kOverflowCases[] = {
    {"NoRoomBelowGivesMinusTwoAndTheRest", shortLayer, "あいうえおかきくけこさし", TextLayerFull, 30,
     "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) / か(0,40) き(20,40) く(40,40) け(60,40) こ(80,40)"},
    {"AWordWiderThanTheLayerGivesMinusOne", shortLayer, "ABCDEFGHIJK", TextUnitTooLarge, 0, ""},
    {"ABlockTallerThanTheLayerGivesMinusOneOnAnEmptyPage",
     [](Page& page) {
         CFontProperty p = page.layer.property();
         p.height = 20;
         page.layer.setProperty(p);
     },
     "あ", TextUnitTooLarge, 0, ""},
    {"ABlockTallerThanTheRoomLeftGivesMinusTwoWithRoomBeside",
     [](Page& page) {
         shortLayer(page);
         page.write("あ\n");
         CFontProperty p = page.layer.property();
         p.size = 40;
         page.layer.setProperty(p);
     },
     "い", TextLayerFull, 0, "あ(0,10) /"},
    {"AnOpeningMarkPulledBackIntoAFullPageStaysOnItsLine", shortLayer, "あいうえおかきくけ「こ", TextLayerFull, 30,
     "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) / か(0,40) き(20,40) く(40,40) け(60,40) 「(80,40)"},
    {"ABlockPushedOutIntoTooLittleRoomStaysOnItsLine",
     [](Page& page) {
         CFontProperty p = page.layer.property();
         p.height = 50;
         p.hung = false;
         page.layer.setProperty(p);
         page.write("あいうえお");
         p.size = 10;
         page.layer.setProperty(p);
     },
     "。", TextLayerFull, 0, "あ(0,10) い(20,10) う(40,10) え(60,10) お(80,10) /"},
};

class Overflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, ReportsTheCodeAndLosesNothingPlaced) {
    const OverflowCase& c = GetParam();
    Page page;
    c.before(page);
    const std::int32_t countBefore = page.layer.charCount();
    // Presetting 9999 shows that write actually stored a value in rest.
    std::size_t rest = 9999;
    EXPECT_EQ(page.write(c.text, &rest), c.result);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(page.describe(), c.expected);
    // The failed unit's characters are not counted.
    std::int32_t placed = 0;
    for (const auto& line : page.layer.lines()) placed += line->charCount;
    // Characters of a unit that failed must not remain in the layer's count. Every counted
    // character has to sit on a line.
    EXPECT_EQ(page.layer.charCount(), placed);
    EXPECT_GE(page.layer.charCount(), countBefore);
}

INSTANTIATE_TEST_SUITE_P(Text, Overflow, ::testing::ValuesIn(kOverflowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- whole-layer placement ---

TRect<float> worldBox(const COneChar& c) {
    // Only the character's origin is mapped through its world matrix, so the box has zero size and
    // holds just the top-left corner.
    const auto p = c.getWorldMatrix().apply(0, 0);
    return TRect<float>(p.x(), p.y(), 0, 0);
}

TEST(TextLayout, VerticalLinesBecomeColumnsAdvancingLeftwards) {
    Page page([](CFontProperty& p) {
        p.vertical = true;
        p.left = 200;
        p.top = 50;
    });
    page.write("あい\nう");
    page.layer.update(CMatrix2D(), 1.0f);
    const auto& lines = page.layer.lines();
    const auto at = [&](int line, int block) { return worldBox(*lines[line]->blocks[block]->body[0]); };
    // Each line turns a quarter about the layer's top-left: characters run
    // downwards, and the next line stands one line height further left.
    EXPECT_FLOAT_EQ(at(0, 0).left(), 190);
    EXPECT_FLOAT_EQ(at(0, 0).top(), 50);
    EXPECT_FLOAT_EQ(at(0, 1).left(), 190);
    EXPECT_FLOAT_EQ(at(0, 1).top(), 70);
    EXPECT_FLOAT_EQ(at(1, 0).left(), 160);
    EXPECT_FLOAT_EQ(at(1, 0).top(), 50);
}

TEST(TextLayout, WholeLayerRotationTurnsAllTextAboutOneAnchor) {
    Page page([](CFontProperty& p) { p.entireRotate = 180; });
    page.write("あい");
    page.layer.update(CMatrix2D(), 1.0f);
    // Centred anchor of the 40 × 30 text: (20, 15). The top-left of あ at
    // (0, 10) turns to (40, 20); い's (20, 10) to (20, 20).
    const auto& blocks = page.layer.lines()[0]->blocks;
    EXPECT_NEAR(worldBox(*blocks[0]->body[0]).left(), 40, 1e-4);
    EXPECT_NEAR(worldBox(*blocks[0]->body[0]).top(), 20, 1e-4);
    EXPECT_NEAR(worldBox(*blocks[1]->body[0]).left(), 20, 1e-4);

    // An explicit anchor replaces the centre after the next arrange.
    CFontProperty p = page.layer.property();
    p.anchorCenter = false;
    p.entireAnchorX = 0;
    p.entireAnchorY = 0;
    page.layer.setProperty(p);
    // setProperty leaves the layout not done until the next update arranges it again.
    EXPECT_FALSE(page.layer.isLayoutDone());
    page.layer.update(CMatrix2D(), 1.0f);
    EXPECT_TRUE(page.layer.isLayoutDone());
    EXPECT_NEAR(worldBox(*blocks[0]->body[0]).left(), 0, 1e-4);
    // Turning 180° about (0, 0) maps あ's top-left (0, 10) to (0, −10).
    EXPECT_NEAR(worldBox(*blocks[0]->body[0]).top(), -10, 1e-4);
}

// After clearText the count is zero and one empty line remains. The next write returns 1 and
// starts at the page's origin.
TEST(TextLayout, ClearTextStartsAnEmptyPage) {
    Page page;
    page.write("あいうえおか");
    page.layer.clearText();
    EXPECT_EQ(page.layer.charCount(), 0);
    EXPECT_EQ(page.layer.lines().size(), 1u);
    EXPECT_EQ(page.write("き"), 1);
    EXPECT_EQ(page.describe(), "き(0,10)");
}

TEST(TextLayout, OnlyIfNotEmptyBreaksNoBlankLine) {
    Page page;
    // newLine(true) breaks only when the current line has characters. The first call on the empty
    // page and the second of the pair after あ add nothing.
    page.layer.newLine(true);
    page.write("あ");
    page.layer.newLine(true);
    page.layer.newLine(true);
    page.write("い");
    EXPECT_EQ(page.describe(), "あ(0,10) / い(0,40)");
}

}  // namespace
}  // namespace selvane
