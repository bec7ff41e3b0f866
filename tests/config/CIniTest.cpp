/*
 * Checks the ini parser by parsing small texts in UTF-8 or Shift_JIS and comparing the sections
 * and keys it ends with against a table, then checks the typed getters and that a second parse
 * replaces the first. Every row goes through one parameterised test, and each result is copied
 * into plain nested maps so that a whole parse compares with == and is printed on failure. Every
 * expected result lists the unnamed section "", which holds keys seen before the first header.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/CIni.h"

namespace selvane {
namespace {

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// Copies every section out of the parser into nested std::map values, so the comparison covers
// section names, key names and values at once.
Sections parsed(std::string_view text, TextEncoding encoding) {
    CIni ini(encoding);
    ini.parse(text);
    Sections result;
    for (const auto& [name, section] : ini.sections()) result[name] = section;
    return result;
}

// One table row: a label shown on failure, the ini text, the encoding it is parsed in, and the
// sections expected.
struct IniCase {
    const char* name;
    std::string text;
    TextEncoding encoding;
    Sections expected;
};

class IniParsing : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniParsing, GivesTheSectionsAndKeys) {
    const IniCase& c = GetParam();
    EXPECT_EQ(parsed(c.text, c.encoding), c.expected) << c.name;
}

// Short aliases keep each table row on one line.
const auto U = TextEncoding::Utf8;
const auto S = TextEncoding::ShiftJis;

// Rows are named by their index, because the labels hold spaces that gtest test names cannot; note
// that a line without '=' is not ended by its line break, so "abc\nd" becomes one key, and that
// Shift_JIS trail bytes 5C and 5D are read as part of their character, not as escape or bracket.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniParsing,
    ::testing::Values(
        IniCase{"plain", "[WINDOWS]\nWIDTH=640\n  HEIGHT = 480 \n", U, {{"", {}}, {"WINDOWS", {{"WIDTH", "640"}, {"HEIGHT", "480"}}}}},
        IniCase{"keys before any section", "a=1\n[S]\nb=2\n", U, {{"", {{"a", "1"}}}, {"S", {{"b", "2"}}}}},
        IniCase{"comment only at line start", ";x=1\n[S]\na=1;c\n", U, {{"", {}}, {"S", {{"a", "1;c"}}}}},
        IniCase{"value keeps equals signs", "[S]\na=b=c\n", U, {{"", {}}, {"S", {{"a", "b=c"}}}}},
        IniCase{"escapes in key and section", "[a\\]b]\nk\\=x=v\n", U, {{"", {}}, {"a]b", {{"k=x", "v"}}}}},
        IniCase{"escape at line start", "\\;k=v\n", U, {{"", {{";k", "v"}}}}},
        IniCase{"empty key", "=v\n", U, {{"", {{"", "v"}}}}},
        IniCase{"carriage returns dropped", "[S]\r\na=1\r\nb = 2 \r\n", U, {{"", {}}, {"S", {{"a", "1"}, {"b", "2"}}}}},
        IniCase{"pending pair at end", "[S]\nk=v", U, {{"", {}}, {"S", {{"k", "v"}}}}},
        IniCase{"pending key at end", "[S]\nk", U, {{"", {}}, {"S", {{"k", ""}}}}},
        IniCase{"key without equals runs on", "[S]\nabc\nd=1\n", U, {{"", {}}, {"S", {{"abc\nd", "1"}}}}},
        IniCase{"later key wins", "[S]\na=1\na=2\n", U, {{"", {}}, {"S", {{"a", "2"}}}}},
        IniCase{"second section replaces the first", "[S]\na=1\nb=2\n[T]\n[S]\na=3\n", U,
                {{"", {}}, {"T", {}}, {"S", {{"a", "3"}}}}},
        // 表 is 95 5C and ‐ is 81 5D: trail bytes that look like '\' and ']'.
        IniCase{"Shift_JIS trail bytes are not syntax", "[\x81\x5D]\n\x95\x5C=\x95\x5C\n", S,
                {{"", {}}, {"\x81\x5D", {{"\x95\x5C", "\x95\x5C"}}}}},
        IniCase{"UTF-8 multi-byte text", "[設定]\n名前=値\n", U, {{"", {}}, {"設定", {{"名前", "値"}}}}},
        IniCase{"lead byte at the very end", "[S]\nk=v\x95", S, {{"", {}}, {"S", {{"k", "v\x95"}}}}}),
    [](const auto& info) { return std::to_string(info.index); });

// Strings give their default only when the key or section is missing, while ints also fall back on
// an empty value; letters read as 0, a leading blank is skipped and trailing letters dropped ("
// 42x" gives 42), and a value past the int range stops at 2147483647.
TEST(IniLookup, GettersFollowPresenceAndEmptiness) {
    CIni ini(TextEncoding::Utf8);
    ini.parse("[S]\nempty=\nletters=abc\nnumber= 42x\nhuge=99999999999\n");
    EXPECT_EQ(ini.getString("S", "missing"), "");
    EXPECT_EQ(ini.getString("S", "missing", "d"), "d");
    EXPECT_EQ(ini.getString("S", "empty", "d"), "");
    EXPECT_EQ(ini.getString("T", "x", "d"), "d");
    EXPECT_EQ(ini.getInt("S", "empty", 7), 7);
    EXPECT_EQ(ini.getInt("S", "missing", 7), 7);
    EXPECT_EQ(ini.getInt("S", "letters", 7), 0);
    EXPECT_EQ(ini.getInt("S", "number", 7), 42);
    EXPECT_EQ(ini.getInt("S", "huge", 7), 2147483647);
}

// After the second parse, the key from the first text is gone entirely, so find gives nullptr
// rather than a stale entry.
TEST(IniLookup, ParseReplacesTheWholeContent) {
    CIni ini(TextEncoding::Utf8);
    ini.parse("[A]\nx=1\n");
    ini.parse("[B]\ny=2\n");
    EXPECT_EQ(ini.find("A", "x"), nullptr);
    EXPECT_EQ(ini.getString("B", "y"), "2");
}

}  // namespace
}  // namespace selvane
