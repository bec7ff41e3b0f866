/*
 * Checks explode and variablesToJson. explode splits a string at whole delimiter strings, while an
 * escape byte keeps the byte after it literal. variablesToJson writes the variables sorted by name
 * as JSON. Both take the text encoding, so Shift_JIS trail bytes are never read as ASCII, and
 * invalid UTF-8 becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "script/DumpVariables.h"
#include "script/Explode.h"

namespace selvane {
namespace {

using Items = std::vector<std::string>;

TEST(Explode, SplitsAtWholeDelimitersWithEscapes) {
    struct Case {
        const char* source;
        const char* delimiter;
        const char* escape;
        Items items;
    };
    // An empty source gives one empty item, a trailing delimiter gives an empty last item, and a
    // lone trailing escape is dropped. With the escapes "^|", '|' escapes rather than splits, so
    // "a|b^c" stays one item.
    const Case cases[] = {
        {"", ",", "\\", {""}},
        {"a,b,,c", ",", "\\", {"a", "b", "", "c"}},
        {"a\\,b,c", ",", "\\", {"a,b", "c"}},
        {"a,", ",", "\\", {"a", ""}},
        {"a\\\\,b", ",", "\\", {"a\\", "b"}},
        {"a::b:c", "::", "", {"a", "b:c"}},
        {"a|b^c", "|", "^|", {"abc"}},  // an escape byte is never a delimiter
        {"x\\\ny", ",", "\\", {"x\ny"}},
        {"abc\\", ",", "\\", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(explode(c.source, c.delimiter, c.escape, TextEncoding::Utf8), c.items) << c.source;
    }
}

TEST(Explode, TrailBytesAreNeverDelimitersOrEscapes) {
    // 表 is 95 5C in Shift_JIS, ソ is 83 5C: the backslash trail must stay.
    EXPECT_EQ(explode("\x95\x5C,\x83\x5C", ",", "\\", TextEncoding::ShiftJis), (Items{"\x95\x5C", "\x83\x5C"}));
}

TEST(DumpVariables, SortedJsonWithEscapesAndReplacementCharacters) {
    CVariables variables;
    variables.setString("b", "quote\" back\\ tab\t nl\n bell\x07");
    variables.setInt("a", -5);
    variables.setString("c", "bad \xFF\xC0\x80 \xE3\x81 end");
    variables.setString("d", "日本");
    EXPECT_EQ(variablesToJson(variables, TextEncoding::Utf8),
              "{\n  \"a\": \"-5\",\n  \"b\": \"quote\\\" back\\\\ tab\\t nl\\n bell\\u0007\",\n"
              "  \"c\": \"bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD end\",\n"
              "  \"d\": \"日本\"\n}\n");
    CVariables empty;
    // An empty set is written as {} with no inner line.
    EXPECT_EQ(variablesToJson(empty, TextEncoding::Utf8), "{}\n");
}

TEST(DumpVariables, ShiftJisValuesAreConverted) {
    CVariables variables;
    variables.setString("s", "\x95\x5C\x8E\xA6");
    EXPECT_EQ(variablesToJson(variables, TextEncoding::ShiftJis), "{\n  \"s\": \"表示\"\n}\n");
}

}  // namespace
}  // namespace selvane
