#include <gtest/gtest.h>

#include <string>

#include "script/VarStrings.h"

namespace selvane {
namespace {

constexpr auto kSjis = TextEncoding::ShiftJis;
constexpr auto kUtf8 = TextEncoding::Utf8;

TEST(VarStrings, CharacterCountFollowsTheLeadByteRule) {
    struct Case {
        std::string text;
        TextEncoding encoding;
        std::size_t count;
    };
    const Case cases[] = {
        {"\xe3\x81\x82\xe3\x81\x84", kUtf8, 2},       // あい
        {"\x82\xa0\x82\xa2", kSjis, 2},               // あい
        {"\x95\x5c" "a", kSjis, 2},                   // 表 and "a": the 0x5C trail is no character
        {"ab\0cd", kUtf8, 2},                         // stops at a zero byte
        {"\x82", kSjis, 1},                           // a damaged lead byte at the end counts once
        {"\xf0\x9f\x98\x80", kUtf8, 1},
        {"", kUtf8, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(characterCount(c.text, c.encoding), c.count) << c.text;
    }
}

TEST(VarStrings, SubstrInBytesAndCharacters) {
    struct Case {
        std::string text;
        int position, length;
        bool characters;
        TextEncoding encoding;
        SubstrFailure failure;
        std::string result;
    };
    const Case cases[] = {
        {"abc", 1, 2, false, kUtf8, SubstrFailure::None, "bc"},
        {"abc", 1, 3, false, kUtf8, SubstrFailure::PastEnd, ""},
        {"abc", -1, 1, false, kUtf8, SubstrFailure::Negative, ""},
        {"abc", 0, -1, true, kUtf8, SubstrFailure::Negative, ""},
        {"abc", 3, 0, false, kUtf8, SubstrFailure::None, ""},
        // Characters: fits the byte length, shortened to the characters there are.
        {"\xe3\x81\x82\xe3\x81\x84", 1, 3, true, kUtf8, SubstrFailure::None, "\xe3\x81\x84"},
        {"\x82\xa0\x82\xa2" "c", 1, 1, true, kSjis, SubstrFailure::None, "\x82\xa2"},
        {"\x95\x5c\x82\xa0", 0, 1, true, kSjis, SubstrFailure::None, "\x95\x5c"},
        // The range test always uses bytes, even in character mode.
        {"\xe3\x81\x82", 0, 4, true, kUtf8, SubstrFailure::PastEnd, ""},
        // position + length would wrap round in 32 bits.
        {"abc", 2147483647, 2147483647, false, kUtf8, SubstrFailure::PastEnd, ""},
        {"abc", 1, 2147483647, true, kUtf8, SubstrFailure::PastEnd, ""},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(substrText(c.text, c.position, c.length, c.characters, c.encoding, result), c.failure)
            << c.text << " " << c.position << "+" << c.length;
        EXPECT_EQ(result, c.result) << c.text << " " << c.position << "+" << c.length;
    }
}

TEST(VarStrings, FindGivesTheByteOffset) {
    EXPECT_EQ(findText("abc", "c"), 2);
    EXPECT_EQ(findText("abc", "x"), -1);
    EXPECT_EQ(findText("abc", ""), 0);
    EXPECT_EQ(findText("", ""), 0);
}

TEST(VarStrings, CharacterReferencesBecomeUtf8) {
    struct Case {
        std::string text;
        std::string result;
    };
    const std::string replacement = "\xef\xbf\xbd";
    const Case cases[] = {
        {"&#65;&#x3042;", "A\xe3\x81\x82"},
        {"a&#X41;b", "aAb"},
        {"&#128512;", "\xf0\x9f\x98\x80"},       // beyond U+FFFF stays whole
        {"&#x1F600;", "\xf0\x9f\x98\x80"},
        {"&#xD800;", replacement},               // a lone surrogate
        {"&#x110000;", replacement},
        {"&#0;", replacement},
        {"&#99999999999;", replacement},         // overflows 32 bits
        {"&#65", "A"},                           // ends the text: nothing to drop
        {"&#", replacement},
        {"&#x", replacement},
        {"&#65x rest", "A rest"},                // any one character after the digits is dropped
        {"& #65;", "& #65;"},
        {"&amp;", "&amp;"},
    };
    for (const Case& c : cases) EXPECT_EQ(characterReferenceToUtf8(c.text), c.result) << c.text;
}

TEST(VarStrings, UrlEncodingKeepsOnlyUnreservedBytes) {
    EXPECT_EQ(urlEncode("a b~"), "a%20b~");
    EXPECT_EQ(urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(urlEncode("\xe3\x81\x82/+%"), "%E3%81%82%2F%2B%25");
    EXPECT_EQ(urlEncode(std::string("\0", 1)), "%00");
}

TEST(VarStrings, UrlDecodingReadsPairsAndNeverPastTheEnd) {
    struct Case {
        std::string text;
        std::string result;
    };
    const Case cases[] = {
        {"a+b%41", "a bA"},
        {"%e3%81%82", "\xe3\x81\x82"},
        {"%zz!", std::string("\0!", 2)},  // an unreadable pair gives 0
        {"%4", "%4"},                     // fewer than two characters: copied
        {"%", "%"},
        {"a%", "a%"},
        {"%4g", "\x04"},                  // strtol stops at "g"
    };
    for (const Case& c : cases) EXPECT_EQ(urlDecode(c.text), c.result) << c.text;
}

TEST(VarStrings, RecordTextEscapesWholeCommasOnly) {
    CScriptBlock block("font", {{"size", "24"}, {"face", "a,b"}, {"color", "\x82\x2c"}}, 1);
    // Attributes in byte order of their names; the 0x2C trail byte of a
    // Shift_JIS character is no comma.
    EXPECT_EQ(recordText(block, kSjis), "font,color,\x82\x2c,face,a\\,b,size,24");
    EXPECT_EQ(recordText(CScriptBlock("@", {}, 1), kSjis), "@");
}

}  // namespace
}  // namespace selvane
