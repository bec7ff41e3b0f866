/*
 * Checks the debug log that HeadlessGame captures: what debugprint writes at each level and call
 * depth, how debug mode and level gate the output, and the level-3 trace of every tag with its
 * expanded attributes. It also covers the line length cap and the conversion of Shift_JIS text to
 * UTF-8. The last test checks that every name in kTagNames is registered with the engine and how
 * the tag classifications relate.
 */
#include <gtest/gtest.h>

#include "HeadlessGame.h"
#include "script/TagTable.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

TEST(DebugLog, DebugprintWritesUpToTheLevelIndentedByCallDepth) {
    // The forced log level is 1, the last constructor argument, so the level=2 line is dropped. At
    // call depth one the subroutine's line is indented by two spaces, and its %s and %n are
    // written literally.
    HeadlessGame game(Files{{"main.svt", "[debugprint level=1 data=one]\n[debugprint level=2 data=two]\n"
                                         "[call label=sub][exit]\n*sub\n[debugprint level=1 data=\"%s %n\"][return]"}},
                      1);
    game.run();
    EXPECT_EQ(game.logLines(), (Lines{"main.svt(1): one", "  main.svt(5): %s %n"}));
}

TEST(DebugLog, NothingIsWrittenWhenDebugModeIsOffWhateverTheLevel) {
    // A level of -1 leaves the log to the game's settings. With setDebug(0, 9), nothing is
    // written, not even for a level-0 print or an unknown tag.
    HeadlessGame game(Files{{"main.svt", "[debugprint level=0 data=x][lyc][nosuch][exit]"}}, -1);
    ASSERT_FALSE(game.boot());
    game.engine().setDebug(0, 9);
    game.run();
    EXPECT_EQ(game.log(), "");

    HeadlessGame on(Files{{"main.svt", "[debugprint level=2 data=x][debugprint level=3 data=y][exit]"}}, -1);
    ASSERT_FALSE(on.boot());
    // With mode 1 and level 2, the level-2 line is written and the level-3 one is not.
    on.engine().setDebug(1, 2);
    on.run();
    EXPECT_EQ(on.logLines(), (Lines{"main.svt(1): x"}));
}

TEST(DebugLog, DebugTagChangesModeAndLevel) {
    // The first debugprint writes nothing, since output is off until the debug tag sets mode and
    // level.
    HeadlessGame game(Files{{"main.svt", "[debugprint data=a][debug mode=1 level=1][debugprint level=1 data=b][exit]"}},
                      -1);
    game.run();
    EXPECT_EQ(game.logLines(), (Lines{"main.svt(1): b"}));
}

TEST(DebugLog, LevelThreeLogsEveryTagWithItsExpandedAttributes) {
    HeadlessGame game(Files{{"main.svt", "[var name=a data=$1+2]\n[if estimate=0][/if][exit]"}}, 3);
    game.run();
    const Lines lines = game.logLines();
    ASSERT_GE(lines.size(), 3u);
    // Attributes appear sorted by name and quoted, and an expanded value follows its raw text in
    // parentheses.
    EXPECT_EQ(lines[0], "main.svt(1): [var data=\"$1+2\"(3) name=\"a\"]");
    EXPECT_EQ(lines[1], "main.svt(2): [if estimate=\"0\"]");  // the jump index is not shown
    EXPECT_EQ(lines[2], "main.svt(2): [exit]");
}

TEST(DebugLog, LongLinesAreCutAt10240Bytes) {
    // The 20000-byte value makes the line overflow; the written line, its file and line prefix
    // included, is exactly 10240 bytes.
    HeadlessGame game(Files{{"main.svt", "[debugprint level=1 data=" + std::string(20000, 'x') + "][exit]"}});
    game.run();
    const Lines lines = game.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 10240u);
}

TEST(DebugLog, ShiftJisTextIsWrittenAsUtf8) {
    const TextEncoding saved = textEncoding();
    setTextEncoding(TextEncoding::ShiftJis);
    {
        // "表示" in Shift_JIS; the second byte of 表 is a backslash.
        HeadlessGame game(Files{{"main.svt", "[debugprint level=1 data=\"\x95\\\x5C\x8E\xA6\"][jump label=x][exit]"}});
        game.run();
        const Lines lines = game.logLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "main.svt(1): 表示");
        // The failed jump is logged as the tag with its attributes and an engine message, which is
        // also converted to UTF-8.
        EXPECT_EQ(lines[1], "main.svt(1): [jump label=\"x\"] 指定された場所は見つかりません。");
    }
    // Restores the process-wide encoding so later tests run with the one they started with.
    setTextEncoding(saved);
}

TEST(TagTable, EveryNameDispatchesToAHandler) {
    HeadlessGame game(Files{{"main.svt", "[exit]"}});
    ASSERT_FALSE(game.boot());
    // Lookup is case-sensitive, and else is not a handler on its own. The classifications overlap:
    // unison is a subsystem tag but not an unbuilt one, and lyc is a display tag.
    for (const std::string_view name : kTagNames) EXPECT_TRUE(game.engine().isTagRegistered(name)) << name;
    EXPECT_FALSE(game.engine().isTagRegistered("IF"));
    EXPECT_FALSE(game.engine().isTagRegistered("else"));
    EXPECT_FALSE(isUnbuiltTag("unison"));
    EXPECT_TRUE(isSubsystemTag("unison"));
    EXPECT_TRUE(isSubsystemTag("dialog"));
    EXPECT_TRUE(isDisplayTag("trans"));
    EXPECT_FALSE(isUnbuiltTag("lyc"));
    EXPECT_TRUE(isDisplayTag("lyc"));
    EXPECT_FALSE(isUnbuiltTag("wait"));
    EXPECT_FALSE(isUnbuiltTag("statusbar"));
}

}  // namespace
}  // namespace selvane::test
