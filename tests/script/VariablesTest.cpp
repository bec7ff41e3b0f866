/*
 * Pins down the script variable layer with table-driven tests: Windows-compatible strtol and
 * strtoul at the 32-bit limits, the text/integer variant, removal by exact name or dotted family,
 * the global-changed flag, the name-space rules for remove, load and save, frame shadowing, and
 * the system variables seeded from configuration. Each test builds its own variable store. Only
 * the last test touches the process-wide CDynamicVariables singleton, and it clears the singleton
 * at its end so that later tests start empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "config/CDynamicVariables.h"
#include "script/CSelvaneVariables.h"
#include "script/SystemVariables.h"
#include "script/WindowsNumbers.h"

namespace selvane {
namespace {

TEST(WindowsNumbers, MatchTheWindowsLibraryAtThe32BitLimits) {
    // Each case holds one input with its base and what each parser must return for it.
    struct Case {
        const char* text;
        int base;
        std::int32_t strtol;
        std::uint32_t strtoul;
    };
    // strtol clamps to INT32_MAX or INT32_MIN, while strtoul negates the parsed magnitude modulo
    // 2^32. For "-2147483649" that gives 4294967296 - 2147483649 = 2147483647. "-4294967296"
    // overflows even as an unsigned magnitude, so the result stays saturated at 4294967295. Base 0
    // reads "010" as octal 8 and "0x10" as hex 16.
    const Case cases[] = {
        {"2147483647", 10, INT32_MAX, 2147483647u},
        {"2147483648", 10, INT32_MAX, 2147483648u},
        {"-2147483648", 10, INT32_MIN, 2147483648u},
        {"-2147483649", 10, INT32_MIN, 2147483647u},
        {"4294967295", 10, INT32_MAX, 4294967295u},
        {"4294967296", 10, INT32_MAX, 4294967295u},
        {"-4294967296", 10, INT32_MIN, 4294967295u},
        {"-1", 10, -1, 4294967295u},
        {"  \t+12abc", 10, 12, 12u},
        {"0x7fffffff", 16, INT32_MAX, 0x7FFFFFFFu},
        {"0xFFFFFFFF", 16, INT32_MAX, 0xFFFFFFFFu},
        {"-0x10", 16, -16, 0xFFFFFFF0u},
        {"0x", 16, 0, 0u},
        {"ff", 16, 255, 255u},
        {"", 10, 0, 0u},
        {"-", 10, 0, 0u},
        {"x1", 10, 0, 0u},
        {"010", 0, 8, 8u},
        {"0x10", 0, 16, 16u},
    };
    for (const Case& c : cases) {
        // The streamed text labels a failure with the input, because every case runs inside one
        // test.
        EXPECT_EQ(strtolWindows(c.text, c.base), c.strtol) << c.text;
        EXPECT_EQ(strtoulWindows(c.text, c.base), c.strtoul) << c.text;
    }
}

TEST(Variant, ConvertsBetweenTextAndInteger) {
    struct Case {
        const char* text;
        bool numeric;
        std::int32_t value;
    };
    // A value counts as numeric only when the whole text parses, so "-" and "0x" are numeric with
    // value 0. "+5", " 5" and "1a" are not numeric, yet toInt still reads their leading digits.
    // Both too-large decimals read back as -1.
    const Case cases[] = {
        {"", false, 0},     {"-", true, 0},         {"0x", true, 0},          {"0X1f", true, 31},
        {"-12", true, -12}, {"+5", false, 5},       {" 5", false, 5},         {"5 ", false, 5},
        {"1a", false, 1},   {"0x1g", false, 1}, {"4294967295", true, -1}, {"4294967296", true, -1},
    };
    for (const Case& c : cases) {
        CVariant value{std::string_view(c.text)};
        EXPECT_EQ(value.isNumeric(), c.numeric) << c.text;
        EXPECT_EQ(value.toInt(), c.value) << c.text;
        // equalsInt is true only for numeric text, so "1a" does not equal 1 even though its toInt
        // is 1.
        EXPECT_EQ(value.equalsInt(c.value), c.numeric) << c.text;
    }
    CVariant number(-42);
    EXPECT_EQ(number.toString(), "-42");
    number.setInt(7);
    EXPECT_EQ(number.toString(), "7");
    // Switching to a string replaces the integer, and non-numeric "x" converts to 0.
    number.setString("x");
    EXPECT_TRUE(number.isString());
    EXPECT_EQ(number.toInt(), 0);
}

TEST(Variables, RemoveTakesTheExactNameElseTheDottedFamily) {
    CVariables variables;
    for (const char* name : {"f", "f.a", "f.b.c", "fx", "g.f"}) variables.setInt(name, 1);
    // An exact match exists, so only "f" itself goes and 4 names remain.
    variables.remove("f");
    EXPECT_EQ(variables.variables().size(), 4u);
    // With no exact "f" left, the dotted family "f.a" and "f.b.c" goes, while "fx" and "g.f" stay
    // because neither starts with "f.".
    variables.remove("f");
    EXPECT_EQ(variables.variables().size(), 2u);
    EXPECT_NE(variables.find("fx"), nullptr);
    // An empty name selects everything.
    variables.remove("");
    EXPECT_TRUE(variables.variables().empty());
}

TEST(SelvaneVariables, GlobalChangedFlagFollowsRealChangesAndRemovals) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    variables.setInt("g.flag", 1);
    EXPECT_TRUE(variables.globalChanged());
    variables.setGlobalChanged(false);
    // Rewriting the same 1, as an int or as the text "1", is not a change, and "f." names never
    // raise the flag.
    variables.setInt("g.flag", 1);
    variables.setString("g.flag", "1");
    variables.setInt("f.other", 5);
    EXPECT_FALSE(variables.globalChanged());
    // "01" differs from "1" as text, so it counts as a change.
    variables.setString("g.flag", "01");
    EXPECT_TRUE(variables.globalChanged());

    variables.setGlobalChanged(false);
    // Removing a name that does not exist leaves the flag down.
    variables.remove("g.none");
    EXPECT_FALSE(variables.globalChanged());
    variables.remove("g.flag");
    EXPECT_TRUE(variables.globalChanged());

    variables.setInt("g.a.b", 1);
    variables.setGlobalChanged(false);
    // Removing the family "g.a" takes "g.a.b" with it, and that raises the flag.
    variables.remove("g.a");
    EXPECT_TRUE(variables.globalChanged());
}

TEST(SelvaneVariables, EqualValueKeepsTheStoredKind) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    variables.setString("a", "05");
    // 5 equals the stored "05", so the write is skipped and the stored kind and text stay as they
    // were.
    variables.setInt("a", 5);
    EXPECT_TRUE(variables.find("a")->isString());
    EXPECT_EQ(variables.getString("a"), "05");
}

TEST(SelvaneVariables, NameSpacesDecideWhatRemoveLoadAndSaveTouch) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    auto fill = [&variables] {
        for (const char* name : {"s.x", "g.x", "t.x", "f.x", "x"}) variables.setString(name, name);
    };
    auto names = [&variables] {
        std::string list;
        for (const char* name : {"s.x", "g.x", "t.x", "f.x", "x"}) {
            // The qualified call uses the base store's lookup instead of the derived class's.
            if (variables.CVariables::find(name)) list += std::string(name) + " ";
        }
        return list;
    };
    fill();
    // An empty name clears every name space except "s.".
    variables.remove("");
    EXPECT_EQ(names(), "s.x ");
    fill();
    // Loading keeps both the "s." and the "g." names.
    variables.clearForLoad();
    EXPECT_EQ(names(), "s.x g.x ");
    fill();
    // A save slot holds only "f." names and names without a prefix.
    const auto saved = variables.saveSlotVariables();
    EXPECT_EQ(saved, (std::map<std::string, std::string>{{"f.x", "f.x"}, {"x", "x"}}));
    // This "t." value is dropped by the restore, as the name list below shows.
    variables.setString("t.x", "changed");
    std::deque<std::unique_ptr<CSelvaneVariables>> frames;
    frames.push_back(std::make_unique<CSelvaneVariables>(TextEncoding::Utf8));
    frames.back()->setString("local", "1");
    // The moved-in frames become the frame stack, so "local" reads back through the top frame.
    variables.restoreSaveSlot(saved, std::move(frames));
    EXPECT_EQ(names(), "s.x g.x f.x x ");
    EXPECT_EQ(variables.getString("local"), "1");
}

TEST(SelvaneVariables, FramesShadowReadsButNeverTakeWrites) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    variables.setInt("a", 1);
    variables.pushFrame();
    variables.topFrame()->setInt("a", 2);
    variables.pushFrame();
    // The new empty top frame hides the frame beneath it, so the read falls through to the base
    // store.
    EXPECT_EQ(variables.getInt("a"), 1) << "lower frames are never consulted";
    variables.popFrame();
    EXPECT_EQ(variables.getInt("a"), 2);
    // Writes land in the base store, so the top frame's 2 still wins the read.
    variables.setInt("a", 3);
    EXPECT_EQ(variables.getInt("a"), 2);
    variables.popFrame();
    // This third pop comes after both pushed frames are gone.
    variables.popFrame();
    EXPECT_EQ(variables.getInt("a"), 3);
}

TEST(SystemVariables, AreSetFromConfigurationAndEnvironment) {
    CDynamicVariables::instance().setString("GameDataPath", "/games/a/");
    CDynamicVariables::instance().setString("SaveDataPath", "/saves/a/");
    CSelvaneVariables variables(TextEncoding::Utf8);
    // The environment fields 6, 1 and true become "6.1" in s.windowsversion and 1 in
    // s.windowstouch.
    setSystemVariables(variables, SystemEnvironment{6, 1, true});
    setInitialVolumes(variables);
    EXPECT_EQ(variables.getInt("s.engineversion"), 2762);
    EXPECT_EQ(variables.getInt("s.minimumsupportversion"), 1103);
    EXPECT_EQ(variables.getInt("s.savedataversion"), 1002);
    EXPECT_EQ(variables.getString("s.datapath"), "/games/a/");
    EXPECT_EQ(variables.getString("s.savepath"), "/saves/a/");
    EXPECT_EQ(variables.getString("s.windowsversion"), "6.1");
    EXPECT_EQ(variables.getInt("s.windowstouch"), 1);
    EXPECT_EQ(variables.getInt("s.bgmvol"), 1000);
    EXPECT_EQ(variables.getInt("s.automodewait"), 1000);
    EXPECT_EQ(variables.getString("s.status.automode"), "0");
    EXPECT_NE(variables.getString("s.copyright").find("Lua"), std::string::npos);
    // "Tue Jun 2 12:16:51 2020": weekday, month, day without padding, time, year.
    const std::string date = variables.getString("s.builddate");
    EXPECT_TRUE(testing::Matches(testing::ContainsRegex(
        "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z][a-z] [1-9][0-9]? [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]{4}$"))(date))
        << date;
    // Clearing the singleton keeps these paths from reaching other tests.
    CDynamicVariables::instance().clear();
}

}  // namespace
}  // namespace selvane
