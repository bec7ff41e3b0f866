/*
 * Checks CSelvaneParser by turning scenario text into the text form of dumpScenario and comparing
 * strings. Each dump line is a block (index, source line, tag name, attributes in name order), a
 * label with the index of the block it names, or an error with its line. A parser is built from an
 * optional tag ini and an encoding, and parse is called once per text. Parameterised cases cover
 * plain syntax, the jumps compiled for if and loop, and & directives. The remaining tests cover
 * line tags named through a tag ini, Shift-JIS bytes and insertions that change their own source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/CIni.h"
#include "script/CSelvaneParser.h"
#include "script/ScenarioFile.h"

namespace selvane {
namespace {

// Builds a tag ini from text. Its sections name line tags, and its keys 0, 1 and so on give names
// to their positional values.
std::shared_ptr<CIni> tagIni(std::string_view text, TextEncoding encoding = TextEncoding::Utf8) {
    auto ini = std::make_shared<CIni>(encoding);
    ini->parse(text);
    return ini;
}

// Runs one parse of text and returns its dump. ini is null for tests that need no line-tag
// settings.
std::string dump(std::string_view text, std::shared_ptr<const CIni> ini = nullptr,
                 TextEncoding encoding = TextEncoding::Utf8) {
    CSelvaneParser parser(std::move(ini), encoding);
    parser.parse(text);
    return dumpScenario(parser);
}

struct Case {
    const char* what;
    std::string text;
    std::string expected;
};

// Each Case holds a description, the input and the whole expected dump. The description is printed
// when the comparison fails.
class ParsesTo : public testing::TestWithParam<Case> {};

TEST_P(ParsesTo, Dump) {
    EXPECT_EQ(dump(GetParam().text), GetParam().expected) << GetParam().what;
}

// In the label case, *start|ignored, names block 0 under the text up to the blank, and the second
// *start moves start to block 1 together with end. *tail at the end names index 2, one past the
// last block. Attribute order goes by bytes: B (0x42) sorts before a, and the two-byte é comes
// last. A tag that spans lines takes its closing line, which is 5 in the multi-line case.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ParsesTo,
    testing::Values(
        Case{"named attributes", "[jump file=a.svt label=x]",
             "block 0 line 1 [jump] file=\"a.svt\" label=\"x\"\n"},
        Case{"positional attributes are numbered", "[wait 100 200 t=1]",
             "block 0 line 1 [wait] 0=\"100\" 1=\"200\" t=\"1\"\n"},
        Case{"quoted value keeps blanks, brackets and comment characters", "[t a = \"x y];//\"]",
             "block 0 line 1 [t] a=\"x y];//\"\n"},
        Case{"unquoted value ends at a comment, the rest of the line is a comment", "[t a=x;y]\n]",
             "block 0 line 2 [t] a=\"x\"\n"},
        Case{"a tag may span lines and gets its last line", "[t\n a=1\n\n b=2\n]",
             "block 0 line 5 [t] a=\"1\" b=\"2\"\n"},
        Case{"a repeated name replaces the earlier value", "[t a=1 a=2]", "block 0 line 1 [t] a=\"2\"\n"},
        Case{"attributes are ordered by name in byte order", "[t b=1 B=2 \xC3\xA9=3 a=4]",
             "block 0 line 1 [t] B=\"2\" a=\"4\" b=\"1\" \xC3\xA9=\"3\"\n"},
        Case{"escapes in names and values", "[t\\ x a\\]=\\\"b]",
             "block 0 line 1 [t x] a]=\"\\\"b\"\n"},
        Case{"a tag cut off by the end is dropped", "[r][t a=1", "block 0 line 1 [r]\n"},
        Case{"an unterminated quoted value runs to the end and the tag is dropped", "[t a=\"x]", ""},
        Case{"escaped brackets stay text", "\xE3\x81\x82hello\\[x\\]",
             "block 0 line 1 [print] data=\"\xE3\x81\x82hello[x]\"\n"},
        Case{"a line starting with blanks is text without them", "  two blanks",
             "block 0 line 1 [print] data=\"two blanks\"\n"},
        Case{"an escaped blank keeps the blank, earlier blanks go", "  \\ x",
             "block 0 line 1 [print] data=\" x\"\n"},
        Case{"blanks alone make no block", "[r]   \n", "block 0 line 1 [r]\n"},
        Case{"tabs, CRs and comments are removed from text", " a\tb/*c*/d // e\r\n f;g",
             "block 0 line 1 [print] data=\"abd \"\nblock 1 line 2 [print] data=\"f\"\n"},
        Case{"a slash that starts no comment is text", " 1/2", "block 0 line 1 [print] data=\"1/2\"\n"},
        Case{"'http://' in text is a comment", " see http://example", "block 0 line 1 [print] data=\"see http:\"\n"},
        Case{"@ anywhere is a click wait", " a@b@\n@",
             "block 0 line 1 [print] data=\"a\"\nblock 1 line 1 [@]\nblock 2 line 1 [print] data=\"b\"\n"
             "block 3 line 1 [@]\nblock 4 line 2 [@]\n"},
        Case{"labels name the next block, a later definition wins",
             "*start|ignored, values\n[a]\n*start\n*end\n[b]\n*tail",
             "block 0 line 2 [a]\nblock 1 line 5 [b]\nlabel end -> 1\nlabel start -> 1\nlabel start|ignored, -> 0\n"
             "label tail -> 2\n"},
        Case{"letters at the start of a line start a line tag", "wait\nr\n",
             "block 0 line 1 [wait]\nblock 1 line 2 [r]\n"},
        Case{"an escaped letter starts text", "\\wait", "block 0 line 1 [print] data=\"wait\"\n"},
        Case{"a block comment spanning lines counts them", "[a]/* x\ny\n*/[b]",
             "block 0 line 1 [a]\nblock 1 line 3 [b]\n"},
        Case{"text ends at the first zero byte", std::string("[a]\0[b]", 7), "block 0 line 1 [a]\n"},
        Case{"a UTF-8 byte-order mark is not text", "\xEF\xBB\xBFr", "block 0 line 1 [r]\n"},
        Case{"lua keeps raw text and counts its lines", "[lua]\nx = \"[r]@;\"\n[/lua]\n[r]",
             "block 0 line 3 [lua] script=\"\\nx = \\\"[r]@;\\\"\\n\"\nblock 1 line 4 [r]\n"},
        Case{"lua without its end takes the rest of the file", "[lua]a\n[r]",
             "block 0 line 2 [lua] script=\"a\\n[r]\"\nerror (2): lua に対応する /lua が見つかりません。"
             "ファイルの最後までをスクリプトとして扱います。\n"}));

// The compiled jumps: if/elseif/else jump past their part when false, the end
// of each part jumps to the block after /if, and /loop jumps back to loop.
INSTANTIATE_TEST_SUITE_P(
    ControlFlow, ParsesTo,
    testing::Values(
        Case{"if, elseif, else", "[if exp=1][a][elseif exp=2][b][else][c][/if][d]",
             "block 0 line 1 [if] \\vindex=\"3\" exp=\"1\"\nblock 1 line 1 [a]\n"
             "block 2 line 0 [\\vgoto] \\vindex=\"7\"\nblock 3 line 1 [elseif] \\vindex=\"6\" exp=\"2\"\n"
             "block 4 line 1 [b]\nblock 5 line 0 [\\vgoto] \\vindex=\"7\"\nblock 6 line 1 [c]\nblock 7 line 1 [d]\n"},
        Case{"nested if inside loop", "[loop][if][a][/if][/loop][b]",
             "block 0 line 1 [loop] \\vindex=\"4\"\nblock 1 line 1 [if] \\vindex=\"3\"\nblock 2 line 1 [a]\n"
             "block 3 line 0 [\\vgoto] \\vindex=\"0\"\nblock 4 line 1 [b]\n"},
        Case{"an if left open jumps past the last block", "[if][a][elseif][b]",
             "block 0 line 1 [if] \\vindex=\"3\"\nblock 1 line 1 [a]\nblock 2 line 0 [\\vgoto] \\vindex=\"5\"\n"
             "block 3 line 1 [elseif] \\vindex=\"5\"\nblock 4 line 1 [b]\n"},
        Case{"an else left open sends its pending jump past the end", "[if][a][else][b]",
             "block 0 line 1 [if] \\vindex=\"3\"\nblock 1 line 1 [a]\nblock 2 line 0 [\\vgoto] \\vindex=\"4\"\n"
             "block 3 line 1 [b]\n"},
        Case{"a loop left open jumps past the last block", "[loop][a]",
             "block 0 line 1 [loop] \\vindex=\"2\"\nblock 1 line 1 [a]\n"},
        Case{"elseif after else", "[if][else][elseif][/if]",
             "block 0 line 1 [if] \\vindex=\"2\"\nblock 1 line 0 [\\vgoto] \\vindex=\"2\"\n"
             "error (1): else の次に elseif がきています。\n"},
        Case{"every unmatched closing tag", "[elseif]\n[else]\n[/if]\n[/loop]\n[if][else][else][/if]",
             "block 0 line 5 [if] \\vindex=\"2\"\nblock 1 line 0 [\\vgoto] \\vindex=\"2\"\n"
             "error (1): elseif に対応する if が見つかりません。\nerror (2): else に対応する if が見つかりません。\n"
             "error (3): /if に対応する if が見つかりません。\nerror (4): /loop に対応する loop が見つかりません。\n"
             "error (5): else の次に else がきています。\n"}));

INSTANTIATE_TEST_SUITE_P(
    Directives, ParsesTo,
    testing::Values(
        Case{"linetag allow=0 makes letter lines text", "[&linetag allow=0]\nwait\n*l\n",
             "block 0 line 2 [print] data=\"wait\"\nlabel l -> 1\n"},
        Case{"linetag prefix adds a marker and letter lines become text", "[&linetag allow=1 prefix=#]\n#r\nr\n",
             "block 0 line 2 [r]\nblock 1 line 3 [print] data=\"r\"\n"},
        Case{"linetag allow without prefix restores letters", "[&linetag allow=0][&linetag allow=1]\nr",
             "block 0 line 2 [r]\n"},
        Case{"scpsupport inserts after a text line ending in the character",
             "[&scpsupport mode=add char=。 command=rt]\n　あ。\n　い\n",
             "block 0 line 2 [print] data=\"　あ。\"\nblock 1 line 2 [rt]\nblock 2 line 3 [print] data=\"　い\"\n"},
        Case{"scpsupport entries accumulate, the default serves other characters, init empties",
             "[&scpsupport mode=add command=@][&scpsupport mode=addsp command=r]\n\\a\n[&scpsupport mode=init]\n\\b\n",
             "block 0 line 2 [print] data=\"a\"\nblock 1 line 2 [@]\nblock 2 line 2 [r]\n"
             "block 3 line 4 [print] data=\"b\"\n"},
        Case{"scpsupport without a valid mode", "[&scpsupport mode=x]\n[&scpsupport char=a]",
             "error (1): &scpsupport modeパラメータが不正です。\nerror (2): &scpsupport modeパラメータが不正です。\n"},
        Case{"autoinsert texts for blank lines, line heads and line ends",
             "[&autoinsert target=blankline command=\"[p]\"][&autoinsert target=linehead command=\"[h]\"]"
             "[&autoinsert target=lineend command=@][&autoinsert target=other command=x]\n\\a\n\n",
             "block 0 line 2 [h]\nblock 1 line 2 [print] data=\"a\"\nblock 2 line 2 [@]\nblock 3 line 3 [p]\n"},
        Case{"an insertion inside an insertion is ignored",
             "[&autoinsert target=linehead command=\"\\\\x\"]\n\\a",
             "block 0 line 2 [print] data=\"x\"\nblock 1 line 2 [print] data=\"a\"\n"},
        Case{"unknown directive", "[&nothing a=1]",
             "error (1): 未知のプリプロセッサ &nothing が見つかりました。無視されます。\n"}));

// abc names its two values first and second and keeps the blank after the comma. one has only key
// 0, but its line holds v,w and an empty value after the trailing comma, so the line is dropped
// with an error.
TEST(LineTags, ValuesAreNamedThroughTagIni) {
    const auto ini = tagIni("[abc]\n0=first\n1=second\n[one]\n0=x\n");
    EXPECT_EQ(dump("abc def, ghi\none  v\\,w,\n", ini),
              "block 0 line 1 [abc] first=\"def\" second=\" ghi\"\nerror (2): スクリプト内にラインタグを見つけましたが、"
              "タグ設定ファイルに該当のタグの設定が見つからないか、不足しているため、無視されます。\n");
    // Inside a line-tag value, ; and the blank are kept, \, keeps a comma and the CR is removed.
    // abc with no values needs no names.
    EXPECT_EQ(dump("one  v\\,w ;x\r\nabc", ini), "block 0 line 1 [one] x=\"v,w ;x\"\nblock 1 line 2 [abc]\n");
}

TEST(LineTags, ValuesWithoutTagIniAreDroppedWithAnError) {
    EXPECT_EQ(dump("abc 1\nabc\n"),
              "block 0 line 2 [abc]\nerror (1): スクリプト内にラインタグを見つけましたが、"
              "タグ設定ファイルが見つからないため、無視されます。\n");
}

TEST(LineTags, DirectivesWorkInLineForm) {
    // Key 0 of &linetag is allow, so &linetag 0 acts as [&linetag allow=0] and wait becomes text.
    const auto ini = tagIni("[&linetag]\n0=allow\n");
    EXPECT_EQ(dump("&linetag 0\nwait\n", ini), "block 0 line 2 [print] data=\"wait\"\n");
}

TEST(ShiftJis, TrailBytesThatLookLikeSyntaxStayText) {
    // 表 (95 5C), ソ (83 5C), ー (81 5B), 　@ as a trail byte (81 40).
    const std::string text = "\x81\x40\x95\x5C\x83\x5C\x81\x5B@[t a=\x95\x5C b=\"\x83\x5C\"]\x95\x5C\\@";
    // Some second bytes here equal ASCII syntax bytes such as backslash or [, so the parser must
    // step over whole two-byte characters. The escaped @ after the last one stays text.
    EXPECT_EQ(dump(text, nullptr, TextEncoding::ShiftJis),
              "block 0 line 1 [print] data=\"\x81\x40\x95\x5C\x83\x5C\x81\x5B\"\nblock 1 line 1 [@]\n"
              "block 2 line 1 [t] a=\"\x95\x5C\" b=\"\x83\x5C\"\nblock 3 line 1 [print] data=\"\x95\x5C@\"\n");
}

TEST(ShiftJis, LineEndInsertionKeysOnTheWholeLastCharacter) {
    // 。 is 81 42; a text ending in 83 42 (ロ's neighbour) must not match it.
    const std::string text = "[&scpsupport mode=add char=\x81\x42 command=rt]\n\\a\x81\x42\n\\a\x83\x42\n";
    // Only the line whose last whole character is the configured one gets [rt].
    EXPECT_EQ(dump(text, nullptr, TextEncoding::ShiftJis),
              "block 0 line 2 [print] data=\"a\x81\x42\"\nblock 1 line 2 [rt]\n"
              "block 2 line 3 [print] data=\"a\x83\x42\"\n");
}

TEST(ShiftJis, ALeadByteAtTheVeryEndDoesNotStepPastIt) {
    // Each text ends on a lead byte in a different state: text, an unquoted value, quotes, an
    // escape, a label, a block comment and lua. The test passes as long as parse returns.
    for (const std::string text : {"\x95", "[t a=\x95", "[t \"\x95", "\\\x95", "*\x95", "/*\x95", "[lua]\x95"}) {
        CSelvaneParser parser(nullptr, TextEncoding::ShiftJis);
        parser.parse(text);
        SUCCEED();
    }
}

TEST(ShiftJis, ErrorsAreInShiftJis) {
    // Errors are written in the scenario's encoding rather than in UTF-8.
    EXPECT_EQ(dump("[/if]", nullptr, TextEncoding::ShiftJis),
              "error (1): /if \x82\xC9\x91\xCE\x89\x9E\x82\xB7\x82\xE9 if \x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8"
              "\x82\xDC\x82\xB9\x82\xF1\x81\x42\n");
}

TEST(ShiftJis, AByteOrderMarkIsTextInShiftJisGames) {
    // The UTF-8 byte-order mark is skipped only in UTF-8 parsing. Here its bytes become a text
    // block.
    EXPECT_EQ(dump("\xEF\xBB\xBF[r]", nullptr, TextEncoding::ShiftJis),
              "block 0 line 1 [print] data=\"\xEF\xBB\xBF\"\nblock 1 line 1 [r]\n");
}

TEST(Insertions, ADirectiveInsideAnInsertionMayReplaceItsSource) {
    // The inserted text empties the table it came from, and then replaces the
    // line-end text it is itself being read from; both go on being read whole.
    EXPECT_EQ(dump("[&scpsupport mode=add char=x command=\"&scpsupport mode=init][r\"]\n1x\n2x\n"),
              "block 0 line 2 [print] data=\"1x\"\nblock 1 line 2 [r]\nblock 2 line 3 [print] data=\"2x\"\n");
    EXPECT_EQ(dump("[&autoinsert target=lineend command=\"[&autoinsert target=lineend command=@][l]\"]\n1\n2\n"),
              "block 0 line 2 [print] data=\"1\"\nblock 1 line 2 [l]\nblock 2 line 3 [print] data=\"2\"\n"
              "block 3 line 3 [@]\n");
}

}  // namespace
}  // namespace selvane
