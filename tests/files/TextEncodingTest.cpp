/*
 * Checks the lead-byte rules of the text-encoding helpers. It covers how many bytes a lead byte
 * claims in each encoding and how that step is cut at the end of the text. It also checks that
 * searching for or replacing a single byte skips the trail bytes of multi-byte characters.
 */
#include <gtest/gtest.h>

#include "files/TextEncoding.h"

namespace selvane {
namespace {

// Each row pairs an encoding and a lead byte with the byte count leadByteLength must return. On
// failure both are printed as integers so the failing row can be found.
TEST(LeadByteRule, LengthsForEachEncoding) {
    const struct {
        TextEncoding encoding;
        unsigned char lead;
        std::size_t length;
    } cases[] = {
        {TextEncoding::ShiftJis, 0x41, 1}, {TextEncoding::ShiftJis, 0x80, 1}, {TextEncoding::ShiftJis, 0x81, 2},
        {TextEncoding::ShiftJis, 0x9F, 2}, {TextEncoding::ShiftJis, 0xA0, 1}, {TextEncoding::ShiftJis, 0xA6, 1},
        {TextEncoding::ShiftJis, 0xDF, 1}, {TextEncoding::ShiftJis, 0xE0, 2}, {TextEncoding::ShiftJis, 0xFC, 2},
        {TextEncoding::ShiftJis, 0xFD, 1}, {TextEncoding::EucJp, 0x8E, 2},    {TextEncoding::EucJp, 0x8F, 1},
        {TextEncoding::EucJp, 0xA1, 2},    {TextEncoding::EucJp, 0xF4, 2},    {TextEncoding::EucJp, 0xF5, 1},
        {TextEncoding::Utf8, 0x7F, 1},     {TextEncoding::Utf8, 0x80, 1},     {TextEncoding::Utf8, 0xC3, 2},
        {TextEncoding::Utf8, 0xE3, 3},     {TextEncoding::Utf8, 0xF0, 4},     {TextEncoding::Utf8, 0xFF, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leadByteLength(c.lead, c.encoding), c.length)
            << static_cast<int>(c.encoding) << " " << static_cast<int>(c.lead);
}

TEST(LeadByteRule, StepIsClampedAtTheEndOfTheText) {
    // characterLength takes the text and a byte offset. A lead that claims more bytes than remain
    // is cut to what is left, so the Shift_JIS lead at offset 1 with nothing after it gives 1. An
    // offset at the end of the text gives 0.
    EXPECT_EQ(characterLength("a\x82", 1, TextEncoding::ShiftJis), 1u);
    EXPECT_EQ(characterLength("\xFF", 0, TextEncoding::Utf8), 1u);
    EXPECT_EQ(characterLength("\xE3\x81", 0, TextEncoding::Utf8), 2u);
    EXPECT_EQ(characterLength("abc", 3, TextEncoding::Utf8), 0u);
}

TEST(LeadByteRule, TrailBytesNeverMatchAsCharacters) {
    // 表 is 95 5C and ソ is 83 5C in Shift_JIS.
    const std::string name = "dir\\\x95\x5C\\\x83\x5C";
    // The backslashes at 3 and 6 stand alone, while the 0x5C bytes at 5 and 8 are second bytes of
    // two-byte characters, so the last real match is 6.
    EXPECT_EQ(findLastCharacter(name, '\\', TextEncoding::ShiftJis), 6u);
    EXPECT_EQ(findLastCharacter("\x95\x5C", '\\', TextEncoding::ShiftJis), std::string::npos);
    // The search starts at 4, the lead byte of the first two-byte character, so the 0x5C at 5 is
    // stepped over and the next match is 6.
    EXPECT_EQ(findCharacter(name, '\\', TextEncoding::ShiftJis, 4), 6u);
    EXPECT_EQ(replaceCharacter(name, '\\', '/', TextEncoding::ShiftJis), "dir/\x95\x5C/\x83\x5C");
    // Read as UTF-8 the same bytes have no multi-byte pairs that hide 0x5C.
    EXPECT_EQ(findLastCharacter(name, '\\', TextEncoding::Utf8), 8u);
}

}  // namespace
}  // namespace selvane
