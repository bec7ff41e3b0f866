/*
 * Checks how characters are decoded and what limits a text layer keeps on its units. decodeChar
 * reads only the first character of a string in Shift_JIS, EUC-JP or UTF-8, and it never reads
 * past the end. A run of characters is cut into blocks once it reaches a fixed length. In several
 * tests the layer is built while the global encoding is Shift_JIS, and the encoding is switched to
 * UTF-8 afterwards. The results show the layer keeps the encoding that was current when it was
 * built, and its default face and prohibit sets are in that encoding.
 */
#include <string>

#include <gtest/gtest.h>

#include "files/CharacterSet.h"
#include "text/CTextLayer.h"
#include "text/FakeGlyphSource.h"
#include "text/TextCharacters.h"

namespace selvane {
namespace {

// A two-byte code packs lead and trail bytes as lead × 256 + trail. A lead byte with nothing after
// it keeps the lead byte and gets a zero low byte (0x82 gives 0x8200). UTF-8 outside the 16-bit
// range yields only the high surrogate. Truncated or invalid UTF-8 gives 0xFFFD, and empty text
// gives 0.
TEST(TextCharacters, DecodeCharReadsNoFurtherThanTheText) {
    struct Case {
        std::string text;
        TextEncoding encoding;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"\x82\xA0", TextEncoding::ShiftJis, 0x82A0},
        {"A", TextEncoding::ShiftJis, 0x41},
        {"\xB1", TextEncoding::ShiftJis, 0xB1},  // half-width katakana is one byte
        {std::string("\x82", 1), TextEncoding::ShiftJis, 0x8200},  // a lone lead byte at the end
        {"\xA4\xA2", TextEncoding::EucJp, 0xA4A2},
        {std::string("\x8E", 1), TextEncoding::EucJp, 0x8E00},
        {"あ", TextEncoding::Utf8, 0x3042},
        {"\xF0\x9F\x98\x80", TextEncoding::Utf8, 0xD83D},  // first UTF-16 unit of U+1F600
        {std::string("\xE3\x81", 2), TextEncoding::Utf8, 0xFFFD},
        {std::string("\xFF", 1), TextEncoding::Utf8, 0xFFFD},
        {"", TextEncoding::Utf8, 0},
    };
    // Printing c.text names the failing input in the test's output.
    for (const Case& c : cases) EXPECT_EQ(decodeChar(c.text, c.encoding), c.code) << c.text;
}

TEST(TextCharacters, UnitsNeverOutgrowTheirLimits) {
    setTextEncoding(TextEncoding::Utf8);
    auto glyphs = std::make_shared<test::FakeGlyphSource>();
    CTextLayer layer(glyphs, nullptr);
    CFontProperty p = layer.property();
    p.size = 0;  // no glyphs, so no unit is too wide
    layer.setProperty(p);
    // 1030 letters: one unit of 1022 and one of 8.
    layer.addText(std::string(1030, 'a'));
    layer.arrange();
    ASSERT_EQ(layer.lines()[0]->blocks.size(), 2u);

    layer.clearText();
    layer.setWordParts({"-"});
    layer.addText("x" + std::string(1030, '-') + "y");
    // x alone (not a part), 1023 parts, the 7 left, y.
    ASSERT_EQ(layer.lines()[0]->blocks.size(), 4u);
}

// The layer is built under Shift_JIS, and the global encoding is then set to UTF-8. The decoded
// code is 0x8200, not 0xFFFD, so the layer still reads its text as Shift_JIS.
TEST(TextCharacters, ATrailingLeadByteIsOneClampedCharacter) {
    setTextEncoding(TextEncoding::ShiftJis);
    auto glyphs = std::make_shared<test::FakeGlyphSource>();
    CTextLayer layer(glyphs, nullptr);
    setTextEncoding(TextEncoding::Utf8);
    CFontProperty p = layer.property();
    p.size = 20;
    layer.setProperty(p);
    // addText returns 2 for 'A' plus the clamped lead byte, so the lone byte still counts as a
    // character.
    EXPECT_EQ(layer.addText(std::string("A\x82", 2)), 2);
    EXPECT_EQ(layer.lines()[0]->blocks.back()->body[0]->code, 0x8200);
}

// Width 100 at size 20 holds five full-width characters. The sixth, a full stop, hangs, which
// gives 6 blocks and a line width of 6 × 20 = 120.
TEST(TextCharacters, ShiftJisLayersUseTheDefaultSetsInShiftJis) {
    setTextEncoding(TextEncoding::ShiftJis);
    auto glyphs = std::make_shared<test::FakeGlyphSource>();
    CTextLayer layer(glyphs, nullptr);
    setTextEncoding(TextEncoding::Utf8);
    EXPECT_EQ(layer.property().face, kDefaultFaceSjis);
    EXPECT_EQ(glyphs->encoding, TextEncoding::ShiftJis);
    CFontProperty p = layer.property();
    p.width = 100;
    p.size = 20;
    layer.setProperty(p);
    layer.addText(utf8ToSjis("あいうえお。"));
    layer.arrange();
    ASSERT_EQ(layer.lines()[0]->blocks.size(), 6u) << "the full stop hangs on the first line";
    EXPECT_EQ(layer.lines()[0]->width, 120);
    // The foot set's members are Shift_JIS strings, so the lookup key must be converted the same
    // way.
    EXPECT_TRUE(layer.footSet().contains(utf8ToSjis("「")));
}

// Built under UTF-8, the layer's face and ruby face hold the default face name converted to UTF-8,
// not the Shift_JIS bytes of kDefaultFaceSjis.
TEST(TextCharacters, AUtf8LayerHoldsTheDefaultFaceConverted) {
    setTextEncoding(TextEncoding::Utf8);
    CTextLayer layer(std::make_shared<test::FakeGlyphSource>(), nullptr);
    EXPECT_EQ(layer.property().face, "ＭＳ ゴシック");
    EXPECT_EQ(layer.property().rubyFace, "ＭＳ ゴシック");
}

}  // namespace
}  // namespace selvane
