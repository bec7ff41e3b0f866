/*
 * Checks the expression language of CSelvaneVariables through expandAttribute and
 * evaluateToString. It covers operator binding, signed and clamped literals, + as addition or
 * joining, string-to-integer comparison, computed names, failures that give an empty string,
 * 32-bit wrap-around and nesting limits. Text that starts with $ is evaluated and other text is
 * returned as is. A missing name is created as integer zero, and a pushed frame answers before the
 * globals.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "script/CSelvaneVariables.h"

namespace selvane {
namespace {

struct Case {
    const char* expression;
    const char* expected;
};

class Evaluates : public testing::TestWithParam<Case> {};

TEST_P(Evaluates, ToString) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    // i and f.item3.x let f.item(i).x resolve, a is the string 05 for mixed comparisons, and max
    // and min drive the wrap-around cases.
    variables.setInt("i", 3);
    variables.setInt("f.item3.x", 3);
    variables.setString("a", "05");
    variables.setString("s", "text");
    variables.setInt("t.b", 1);
    variables.setInt("max", INT_MAX);
    variables.setInt("min", INT_MIN);
    EXPECT_EQ(variables.expandAttribute(GetParam().expression), GetParam().expected) << GetParam().expression;
}

// A sign binds only to an adjacent literal, so "$- 5" and "$-x" fail. Literals past 32 bits clamp
// to INT_MAX or INT_MIN. + adds when both sides read as numbers, with a lone '-' or '0x' reading
// as 0, and joins otherwise. INT_MIN/-1 gives INT_MIN and INT_MIN%-1 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Language, Evaluates,
    testing::Values(
        // Binding and order.
        Case{"$1+2*3", "7"}, Case{"$(1+2)*3", "9"}, Case{"$10-4-3", "3"}, Case{"$7/2", "3"}, Case{"$-7/2", "-3"},
        Case{"$-7%3", "-1"}, Case{"$1 + 2 == 3 && 4 < 5", "1"}, Case{"$0||0", "0"}, Case{"$2&&0||3", "1"},
        Case{"$1<2==1", "1"}, Case{"$\t1\r\n+\n1", "2"},
        // Signs belong to literals only.
        Case{"$-5+2", "-3"}, Case{"$3--2", "5"}, Case{"$3-+2", "1"}, Case{"$-x", ""}, Case{"$3-", ""},
        Case{"$- 5", ""}, Case{"$(-5)", "-5"},
        // Literals.
        Case{"$0x10+0X1f", "47"}, Case{"$-0x10", "-16"}, Case{"$2147483648", "2147483647"},
        Case{"$-2147483649", "-2147483648"}, Case{"$0xFFFFFFFF", "2147483647"}, Case{"$'it\\'s'", "it's"},
        Case{"$'open", "open"},
        // + adds numbers and joins anything else.
        Case{"$'a'+1", "a1"}, Case{"$'5'+1", "6"}, Case{"$'-'+1", "1"}, Case{"$'+5'+1", "+51"},
        Case{"$' 5'+1", " 51"}, Case{"$'0x'+1", "1"}, Case{"$'0x1A'+1", "27"}, Case{"$''+1", "1"},
        Case{"$s+1", "text1"}, Case{"$'a'-1", "-1"},
        // Comparison: string against integer.
        Case{"$a==5", "0"}, Case{"$a<6", "1"}, Case{"$a=='05'", "1"}, Case{"$a!=5", "1"}, Case{"$i=='3'", "1"},
        Case{"$i==3", "1"},
        // Names.
        Case{"$f.item(i).x", "3"}, Case{"$f.item(i).x==3&&t.b", "1"}, Case{"$f.item(i+0).x", "3"},
        Case{"$f.item(1+).x", ""}, Case{"$f.x'y", ""}, Case{"$a=b", "0"},
        // Failures give no value.
        Case{"$10/0", ""}, Case{"$10%0", ""}, Case{"$1 2", ""}, Case{"$", ""}, Case{"$()", ""}, Case{"$*2", ""},
        Case{"$'a''b'", ""}, Case{"$1(2)", ""},
        // A stray ')' ends the expression; an open '(' ends with the text.
        Case{"$1+2)*3", "3"}, Case{"$(1+2", "3"},
        // 32-bit wrap-around, and the two quotients C++ leaves undefined.
        Case{"$max+1", "-2147483648"}, Case{"$min-1", "2147483647"}, Case{"$max*2", "-2"},
        Case{"$min/-1", "-2147483648"}, Case{"$min%-1", "0"}, Case{"$min*-1", "-2147483648"},
        // Expansion.
        Case{"plain", "plain"}, Case{"$$'s'", "text"}, Case{"$'$'+'s'", "$s"}));

TEST(Expressions, ReferencingAMissingVariableCreatesItWithZero) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    // Evaluating has a side effect: the missing f.x is stored as integer 0.
    EXPECT_EQ(variables.evaluateToString("f.x==0"), "1");
    // Qualified so the base class's find is the one called.
    ASSERT_NE(variables.CVariables::find("f.x"), nullptr);
    EXPECT_FALSE(variables.CVariables::find("f.x")->isString());
    EXPECT_EQ(variables.getInt("f.x"), 0);
}

TEST(Expressions, NestingBeyondTheLimitGivesNoValue) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // Exactly kMaximumNesting parentheses evaluate and one more fails. The brackets of a computed
    // name count as well, so a( plus kMaximumNesting-1 levels is the deepest name that still gives
    // its new zero.
    EXPECT_EQ(variables.evaluateToString(nested(CCompute::kMaximumNesting)), "1");
    EXPECT_EQ(variables.evaluateToString(nested(CCompute::kMaximumNesting + 1)), "");
    EXPECT_EQ(variables.evaluateToString("a(" + nested(CCompute::kMaximumNesting - 1) + ")"), "0");
    EXPECT_EQ(variables.evaluateToString("a(" + nested(CCompute::kMaximumNesting) + ")"), "");
    // An unbalanced run far past the limit also gives no value.
    EXPECT_EQ(variables.evaluateToString(std::string(100000, '(')), "");
}

TEST(Expressions, NamesStepOverShiftJisCharacters) {
    // 怖 is 95 7C: its trail byte is '|', so "怖||1" must not split inside it.
    CSelvaneVariables variables(TextEncoding::ShiftJis);
    variables.setInt("f.\x95\x7C", 0);
    EXPECT_EQ(variables.evaluateToString("f.\x95\x7C||1"), "1");
    // A quoted character whose trail byte is a backslash comes back whole instead of escaping the
    // closing quote.
    EXPECT_EQ(variables.evaluateToString("'\x95\x5C'"), "\x95\x5C");
}

TEST(Expressions, LocalFrameAnswersFirst) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    variables.setInt("a", 1);
    variables.pushFrame();
    variables.topFrame()->setString("a", "local");
    // The frame's string a hides the global integer a, so + joins; after popFrame the global
    // answers again and + adds.
    EXPECT_EQ(variables.evaluateToString("a+1"), "local1");
    variables.popFrame();
    EXPECT_EQ(variables.evaluateToString("a+1"), "2");
}

}  // namespace
}  // namespace selvane
