// Parameter texts written for Windows programs split as the Microsoft C
// run-time splits them.
#include <gtest/gtest.h>

#include "desktop/WindowsCommandLine.h"

namespace selvane {
namespace {

TEST(WindowsArguments, SplitLikeTheWindowsRunTime) {
    using List = std::vector<std::string>;
    const struct {
        const char* text;
        List arguments;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("" x)", {"", "x"}},
        {R"(a\"b)", {"a\"b"}},                 // odd backslashes: a literal quote
        {R"(a\\"b c")", {"a\\b c"}},           // even: half of them, and the quote opens
        {R"(a\\\"b)", {"a\\\"b"}},             // 3 -> one backslash and a literal quote
        {R"(C:\dir\ x)", {"C:\\dir\\", "x"}},  // backslashes without a quote stay
        {R"("C:\dir\\" y)", {"C:\\dir\\", "y"}},
        {R"("say ""hi"" now")", {"say \"hi\" now"}},  // "" inside quotes is a quote
        {R"("open)", {"open"}},                       // an unclosed quote runs to the end
    };
    for (const auto& c : cases) EXPECT_EQ(splitWindowsArguments(c.text, TextEncoding::Utf8), c.arguments) << c.text;
}

TEST(WindowsArguments, AShiftJisTrailByteIsNoBackslash) {
    // 表 is 95 5C in Shift_JIS: its second byte must not escape the quote.
    const std::string hyou = "\x95\x5C";
    std::string text = "\"";
    text += hyou;
    text += "\" b";
    const auto arguments = splitWindowsArguments(text, TextEncoding::ShiftJis);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], hyou);
    EXPECT_EQ(arguments[1], "b");
}

}  // namespace
}  // namespace selvane
