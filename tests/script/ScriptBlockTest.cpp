/*
 * Checks CScriptAttributes, the name-sorted store of name/value pairs, and CScriptBlock, which
 * carries a tag name, a source name and a line beside those attributes. Attributes are changed
 * through set, operator[], erase and whole replacement, and each check confirms that the byte
 * order of names and the block's other fields hold. The last test parses a large text, moves the
 * blocks out of the parser and compares them with the same text re-read from its compiled form.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/CScriptBlock.h"
#include "script/CSelvaneParser.h"
#include "script/ScenarioFile.h"

namespace selvane {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the attributes in iteration order, which the tests expect to be sorted by name.
Pairs pairs(const CScriptAttributes& attributes) { return Pairs(attributes.begin(), attributes.end()); }

// "n" and the number (appended: GCC 12 takes "n" + string for an overlap).
std::string numbered(int number) {
    std::string name = "n";
    name += std::to_string(number);
    return name;
}

TEST(ScriptAttributes, StayInByteOrderOfNamesThroughEveryChange) {
    CScriptAttributes attributes;
    attributes.set("b", "1");
    attributes.set("\xC3\xA9", "2");
    attributes["B"] = "3";
    attributes.set("a", "4");
    // \v is 0x0B, below every letter, so \vindex sorts first. The later set of b replaces 1 with
    // 6.
    attributes.set("\vindex", "5");
    attributes.set("b", "6");
    EXPECT_TRUE(attributes.erase("a"));
    EXPECT_FALSE(attributes.erase("a"));
    EXPECT_EQ(pairs(attributes), (Pairs{{"\vindex", "5"}, {"B", "3"}, {"b", "6"}, {"\xC3\xA9", "2"}}));
    EXPECT_EQ(*attributes.find("b"), "6");
    // find matches whole names only, so the first byte of é finds nothing.
    EXPECT_EQ(attributes.find("\xC3"), nullptr);
    EXPECT_EQ(attributes.find("c"), nullptr);

    // Many names added against their order keep it too, through every growth.
    for (int i = 99; i >= 0; --i) attributes.set(numbered(100 + i), std::to_string(i));
    // The 4 remaining names plus the 100 new ones make 104.
    ASSERT_EQ(attributes.size(), 104u);
    for (int i = 0; i < 100; ++i) {
        const std::string* value = attributes.find(numbered(100 + i));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, std::to_string(i));
    }
    const Pairs all = pairs(attributes);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

TEST(ScriptAttributes, ListConstructionSortsAndKeepsTheFirstOfEqualNames) {
    // Unlike set, list construction keeps the first label. Equality compares both names and
    // values.
    const CScriptAttributes attributes{{"label", "x"}, {"file", "a"}, {"label", "y"}};
    EXPECT_EQ(pairs(attributes), (Pairs{{"file", "a"}, {"label", "x"}}));
    EXPECT_EQ(attributes, (CScriptAttributes{{"file", "a"}, {"label", "x"}}));
    EXPECT_NE(attributes, (CScriptAttributes{{"file", "a"}}));
    EXPECT_NE(attributes, (CScriptAttributes{{"file", "a"}, {"label", "y"}}));
    EXPECT_TRUE(CScriptAttributes{}.empty());
}

TEST(ScriptBlock, NameAndSourceStayWithTheBlockWhateverHappensToItsAttributes) {
    CScriptBlock block("jump", {{"file", "a"}}, 3);
    block.setSourceName("macro.svt");
    for (int i = 0; i < 40; ++i) block.set(numbered(i), "v");

    CScriptAttributes taken = std::move(block.attributes());
    // The 40 numbered names plus file make 41.
    EXPECT_EQ(taken.size(), 41u);
    EXPECT_TRUE(block.attributes().empty());
    EXPECT_EQ(block.name(), "jump");
    EXPECT_EQ(block.sourceName(), "macro.svt");

    block.attributes() = taken;
    EXPECT_EQ(block.attributes(), taken);
    block.attributes() = CScriptAttributes{{"x", "1"}};
    EXPECT_EQ(pairs(block.attributes()), (Pairs{{"x", "1"}}));
    EXPECT_EQ(block.name(), "jump");
    EXPECT_EQ(block.sourceName(), "macro.svt");
    EXPECT_EQ(block.line(), 3);

    CScriptBlock copy = block;
    EXPECT_EQ(copy, block);
    EXPECT_EQ(copy.sourceName(), "macro.svt");
    copy.set("x", "2");
    EXPECT_EQ(block.get("x"), "1");
    const CScriptBlock moved = std::move(copy);
    EXPECT_EQ(moved.name(), "jump");
    EXPECT_EQ(moved.get("x"), "2");

    // A default block has an empty name, an empty source and no attributes. setName alone is
    // enough to make two blocks unequal.
    CScriptBlock empty;
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.sourceName(), "");
    EXPECT_FALSE(empty.has("x"));
    empty = block;
    EXPECT_EQ(empty, block);
    empty.setName("");
    EXPECT_NE(empty, block);
    block.setSourceName("");
    EXPECT_EQ(block.sourceName(), "");
}

TEST(ScriptBlock, ParsedBlocksOutliveTheirParserAndChangeLikeAnyOthers) {
    std::string text;
    // Each round gives 4 blocks: [t], the text, [if] and [p], because an if without else compiles
    // to a single block. 3000 × 4 = 12000.
    for (int i = 0; i < 3000; ++i) text += "[t a=1 b=" + std::to_string(i) + "]text\n[if exp=1][/if][p]\n";
    std::vector<CScriptBlock> blocks;
    std::string compiled;
    {
        CSelvaneParser parser(nullptr, TextEncoding::Utf8);
        parser.parse(text);
        compiled = writeCompiledScenario(parser.blocks(), parser.labels());
        blocks = std::move(parser.blocks());
    }
    ASSERT_EQ(blocks.size(), 12000u);
    for (CScriptBlock& block : blocks) block.set("zz", std::string(40, 'z'));
    std::vector<CScriptBlock> copies = blocks;
    blocks.clear();
    EXPECT_EQ(copies[4].name(), "t");
    EXPECT_EQ(pairs(copies[4].attributes()), (Pairs{{"a", "1"}, {"b", "1"}, {"zz", std::string(40, 'z')}}));
    EXPECT_EQ(copies[6].name(), "if");
    // Block 6 is the if of round 1, and its \vindex 7 jumps past /if to [p].
    EXPECT_EQ(copies[6].get("\vindex"), "7");
    EXPECT_EQ(copies[7].name(), "p");

    CSelvaneParser reloaded(nullptr, TextEncoding::Utf8);
    // parse reads the compiled form as well as script text.
    reloaded.parse(compiled);
    ASSERT_EQ(reloaded.blocks().size(), 12000u);
    for (CScriptBlock& block : copies) block.attributes().erase("zz");
    // Once zz is removed, the copies equal the blocks parsed again from the compiled form.
    EXPECT_TRUE(reloaded.blocks() == copies);
}

}  // namespace
}  // namespace selvane
