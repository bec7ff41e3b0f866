/*
 * Checks the compiled scenario form. Text parsed by CSelvaneParser is written out with
 * writeCompiledScenario, and the same parser loads those bytes back once isCompiled recognises the
 * header. The tests compare both parses through dumpScenario and pin the exact bytes for a tiny
 * scenario. They also cut the compiled bytes at every length, feed counts and lengths far larger
 * than the data, and check that records of unknown kind are passed over.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/CSelvaneParser.h"
#include "script/ScenarioFile.h"

namespace selvane {
namespace {

using namespace std::string_literals;

const char* const kScenario =
    "*start\n"
    "[lyc id=bg file=\"room a\"]\n"
    "[if exp=\"f.x==1\"]\\Hello@[elseif exp=0]Bye[else][r][/if]\n"
    "[loop][wait 10][/loop]\n"
    "*end\n";

// Parses the text with a null first argument under UTF-8 and returns the compiled bytes; parse
// errors are not looked at here.
std::string compileText(std::string_view text) {
    CSelvaneParser parser(nullptr, TextEncoding::Utf8);
    parser.parse(text);
    return writeCompiledScenario(parser.blocks(), parser.labels());
}

TEST(CompiledScenario, LoadsToTheSameBlocksAndLabels) {
    CSelvaneParser text(nullptr, TextEncoding::Utf8);
    text.parse(kScenario);
    ASSERT_TRUE(text.errors().empty());
    const std::string compiled = writeCompiledScenario(text.blocks(), text.labels());
    ASSERT_TRUE(CSelvaneParser::isCompiled(compiled));
    CSelvaneParser loaded(nullptr, TextEncoding::Utf8);
    loaded.parse(compiled);
    EXPECT_EQ(dumpScenario(loaded), dumpScenario(text));
    // The end label equals the block count, one past the last block, because *end is the final
    // line and no block follows it.
    EXPECT_EQ(loaded.labels().at("end"), static_cast<int>(text.blocks().size()));
}

TEST(CompiledScenario, ByteLayout) {
    // The whole expected file for one label and one tag; the s suffix keeps the embedded zero
    // bytes, which a plain const char* would end the string at.
    const std::string expected = "SVB\x01\0"
                                 "\x02\0\0\0"
                                 "\x01\0\0\0" "\x01\0\0\0" "l\0"
                                 "\0\0\0\0" "\x01\0\0\0" "r\0" "\x02\0\0\0" "\0\0\0\0"s;
    EXPECT_EQ(compileText("*l\n[r]"), expected);
}

TEST(CompiledScenario, EveryCutStopsCleanlyWithTheWholeRecordsBeforeIt) {
    const std::string compiled = compileText(kScenario);
    CSelvaneParser whole(nullptr, TextEncoding::Utf8);
    whole.parse(compiled);
    // Lengths start at 5 because a shorter prefix lacks the five header bytes isCompiled needs and
    // would be read as text. Each cut must report exactly one error and keep only a prefix of the
    // full block list.
    for (std::size_t length = 5; length < compiled.size(); ++length) {
        CSelvaneParser cut(nullptr, TextEncoding::Utf8);
        cut.parse(std::string_view(compiled).substr(0, length));
        ASSERT_EQ(cut.errors().size(), 1u) << length;
        ASSERT_LE(cut.blocks().size(), whole.blocks().size());
        for (std::size_t i = 0; i < cut.blocks().size(); ++i) ASSERT_EQ(cut.blocks()[i], whole.blocks()[i]);
    }
}

TEST(CompiledScenario, HugeCountsAndLengthsAreBoundedByTheData) {
    // A record count of 2^32-1, then a block whose attribute count and
    // string length claim far more than the file holds.
    const std::string counts = "SVB\0\0" "\xFF\xFF\xFF\xFF" "\0\0\0\0" "\x01\0\0\0" "a\0" "\x05\0\0\0"
                               "\xFF\xFF\xFF\x7F" "\xF0\xFF\xFF\xFF" "x"s;
    CSelvaneParser parser(nullptr, TextEncoding::Utf8);
    parser.parse(counts);
    // The test expects no blocks and a single error, so every claimed size must be checked against
    // the bytes that are actually left.
    EXPECT_TRUE(parser.blocks().empty());
    EXPECT_EQ(parser.errors().size(), 1u);
}

TEST(CompiledScenario, UnknownRecordKindsAreSkipped) {
    // Compared with ByteLayout, the fourth header byte and the first record's kind differ. The
    // expected dump keeps only the [r] block, so the unrecognised record is passed over without
    // ending the load.
    const std::string records = "SVB\x07\0" "\x02\0\0\0" "\x09\0\0\0" "\x01\0\0\0" "z\0"
                                "\0\0\0\0" "\x01\0\0\0" "r\0" "\x03\0\0\0" "\0\0\0\0"s;
    CSelvaneParser parser(nullptr, TextEncoding::Utf8);
    parser.parse(records);
    EXPECT_EQ(dumpScenario(parser), "block 0 line 3 [r]\n");
}

TEST(CompiledScenario, OnlyTheExactHeaderSelectsTheCompiledForm) {
    // The fifth byte must be zero and the first three bytes are case-sensitive; the fourth may be
    // any value, and a four-byte input is too short.
    EXPECT_TRUE(CSelvaneParser::isCompiled("SVB\xFF\0"s));
    EXPECT_FALSE(CSelvaneParser::isCompiled("SVB\0"s));
    EXPECT_FALSE(CSelvaneParser::isCompiled("SVB11"));
    EXPECT_FALSE(CSelvaneParser::isCompiled("svb\0\0"s));
}

}  // namespace
}  // namespace selvane
