/*
 * Drives whole scenarios through HeadlessGame, which is built from a map of file names to script
 * text and gives access to the engine, its log and its variables. Each test boots with main.svt,
 * runs frames with run, with or without a frame count, and then checks the mode, variables, the
 * call stack or log lines. macro.svt is the macro file searched for tags that are not built in.
 * Some tests reach into the engine between runs to set handlers, limits or callbacks, so the order
 * of those settings and the run calls matters.
 */
#include <gtest/gtest.h>

#include "HeadlessGame.h"
#include <csignal>

#include "config/CDynamicVariables.h"
#include "input/InputCodes.h"
#include "platform/TerminationSignal.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// True when the text appears anywhere in the accumulated log, so a test need not match whole
// lines.
bool logHas(HeadlessGame& game, const std::string& text) { return game.log().find(text) != std::string::npos; }

TEST(Runner, ReturnInTheBootScenarioEndsTheGame) {
    HeadlessGame game(Files{{"main.svt", "[var name=a data=1][return][var name=a data=2]"}});
    game.run();
    EXPECT_EQ(game.mode(), CSelvane::kExit);
    // a stays 1 because the return ends the game before the second var block runs.
    EXPECT_EQ(game.var("a"), "1");
}

TEST(Runner, TheEndOfTheBootScenarioEndsTheGame) {
    HeadlessGame game(Files{{"main.svt", "[var name=a data=1]"}});
    game.run(1);
    // With no tag left, the end of the boot scenario starts the exit within a single frame.
    EXPECT_TRUE(game.engine().isExiting());
}

TEST(Runner, MissingBootScenarioFailsToBoot) {
    HeadlessGame game(Files{{"other.svt", ""}});
    // boot returns true on failure. Only other.svt exists, so main.svt cannot be opened.
    EXPECT_TRUE(game.boot());
}

TEST(Runner, CalledFileWithoutReturnReturnsAtItsEnd) {
    HeadlessGame game(Files{
        {"main.svt", "[call file=sub label=go][var name=after data=$depth]\n[exit]"},
        {"sub.svt", "[var name=skipped data=1]\n*go\n[var name=depth data=inside]"},
    });
    // The call enters sub.svt at *go, so the var before the label never runs. Reaching the end of
    // sub.svt returns to main, which then reads the depth that was set inside.
    game.run();
    EXPECT_EQ(game.mode(), CSelvane::kExit);
    EXPECT_EQ(game.var("after"), "inside");
    EXPECT_FALSE(game.has("skipped"));
    EXPECT_TRUE(game.engine().callStack().empty());
}

TEST(Runner, NameWithoutExtensionIsStoredUnderTheOpenedName) {
    HeadlessGame game(Files{{"main.svt", "[jump file=sub]"}, {"sub.svt", "[var name=x data=1][exit]"}});
    game.run();
    EXPECT_EQ(game.var("x"), "1");
    // [jump file=sub] opens sub.svt, and both the stored scenario and the caret use that full
    // name.
    EXPECT_NE(game.engine().findScenario("sub.svt"), nullptr);
    EXPECT_EQ(game.engine().caret().file, "sub.svt");
}

TEST(Runner, MacroGetsItsAttributesAsLocalsThatReturnRemoves) {
    HeadlessGame game(Files{
        {"main.svt", "[greet who=world][var name=after data=$who][exit]"},
        {"macro.svt", "*greet\n[var name=inside data=$who][var name=frames data=1][return]"},
    });
    // The macro's attribute who is a local of its frame. The return removes that frame, so after
    // reads who from outside it.
    game.run();
    EXPECT_EQ(game.var("inside"), "world");
    EXPECT_EQ(game.var("after"), "0");  // the local is gone; the name reads as a new 0
    EXPECT_EQ(game.engine().variables().frameCount(), 0u);
}

TEST(Runner, MacroFilesAreSearchedFromTheLastAddedAndFailedLookupsLeaveNoFrames) {
    HeadlessGame game(Files{
        {"main.svt", "[macroadd file=more.svt][m][var name=depth data=$d][exit]"},
        {"macro.svt", "*m\n[var name=from data=first][return]"},
        {"more.svt", "*m\n[var name=from data=second][return]\n*other\n[return]"},
    });
    // more.svt was added last and is searched first, so its *m wins over the one in macro.svt.
    game.run();
    EXPECT_EQ(game.var("from"), "second");

    HeadlessGame missing(Files{
        {"main.svt", "[macroadd file=more.svt][nosuch][var name=stack data=ok][exit]"},
        {"macro.svt", "*m\n[return]"},
        {"more.svt", "*m\n[return]"},
    });
    // nosuch is in neither macro file. The failed lookup logs the unknown-tag message and pushes
    // nothing, and the script goes on to set stack and exit.
    missing.run();
    EXPECT_TRUE(logHas(missing, "未知のタグ、または未定義のマクロです。"));
    EXPECT_EQ(missing.var("stack"), "ok");
    EXPECT_EQ(missing.mode(), CSelvane::kExit);
    EXPECT_TRUE(missing.engine().callStack().empty());
}

TEST(Runner, TagNamesAreCaseSensitive) {
    HeadlessGame game(Files{{"main.svt", "[IF estimate=1][exit]"}});
    game.run();
    // Only lower-case if is a tag, so IF is looked up as a macro. It is reported with its file,
    // line and quoted attribute.
    EXPECT_TRUE(logHas(game, "main.svt(1): [IF estimate=\"1\"] 未知のタグ、または未定義のマクロです。"));
}

TEST(Runner, JumpToAMissingLabelReportsAndContinues) {
    HeadlessGame game(Files{{"main.svt", "[jump label=x]\n[var name=next data=1][exit]"}});
    game.run();
    EXPECT_TRUE(logHas(game, "main.svt(1): [jump label=\"x\"] 指定された場所は見つかりません。"));
    EXPECT_EQ(game.var("next"), "1");
}

TEST(Runner, CallToAMissingFileUndoesItsPush) {
    // Once the failed call is undone, [return] runs with an empty stack and so ends the game, as a
    // return in the boot scenario does.
    HeadlessGame game(Files{{"main.svt", "[call file=none.svt][return]"}});
    game.run();
    EXPECT_TRUE(logHas(game, "指定された場所は見つかりません。"));
    EXPECT_EQ(game.mode(), CSelvane::kExit);
}

TEST(Runner, IfElseifElseAndNestedLoops) {
    HeadlessGame game(Files{{"main.svt", R"(
[var name=i data=0][var name=total data=0]
[loop estimate=$i<3]
  [var name=j data=0]
  [loop estimate=$j<4]
    [var name=total data=$total+1]
    [var name=j data=$j+1]
  [/loop]
  [var name=i data=$i+1]
[/loop]
[if estimate=$total==1][var name=branch data=one]
[elseif estimate=$total==12][var name=branch data=twelve]
[else][var name=branch data=other]
[/if]
[if estimate=0][var name=second data=if][else][var name=second data=else][/if]
[exit]
)"}});
    // The outer loop runs 3 times and the inner loop 4 times each, so total is 3 × 4 = 12, which
    // picks the elseif branch. estimate=0 is false, so the second if picks else.
    game.run();
    EXPECT_EQ(game.var("total"), "12");
    EXPECT_EQ(game.var("branch"), "twelve");
    EXPECT_EQ(game.var("second"), "else");
}

TEST(Runner, TagDataBuildsAndRunsATag) {
    // The C++ literal gives the script x\\,y. The quoted value unescapes this to x\,y, and the
    // escaped comma stays inside the value when data is split into the tag name and its name/value
    // pairs. The second tag has a name with no value, so it logs the parameter error and the
    // script still continues.
    HeadlessGame game(Files{{"main.svt",
                        "[tag data=\"var,name,a,data,x\\\\,y\"][tag data=\"var,name\"][var name=done data=1][exit]"}});
    game.run();
    EXPECT_EQ(game.var("a"), "x,y");
    EXPECT_TRUE(logHas(game, "パラメータが不正です。"));
    EXPECT_EQ(game.var("done"), "1");
}

TEST(Runner, ResetKeepsGlobalAndSystemVariablesAndClearsTheCallStack) {
    HeadlessGame game(Files{
        {"main.svt", "[if estimate=$g.ran==0][var name=s.mine data=2][var name=plain data=3]"
                     "[call label=inner][/if]"
                     "[var name=after data=$plain][exit]\n*inner\n[var name=g.ran data=1][reset]"},
    });
    // The first pass sets g.ran inside the called label and then resets. On the next pass through
    // main the if is skipped, so after reads plain, which the reset removed, while the g. and s.
    // variables survive.
    game.run();
    EXPECT_EQ(game.mode(), CSelvane::kExit);
    EXPECT_EQ(game.var("g.ran"), "1");
    EXPECT_EQ(game.var("s.mine"), "2");
    EXPECT_EQ(game.var("after"), "0");  // removed by the reset, read again as a new 0
    EXPECT_TRUE(game.engine().callStack().empty());
    EXPECT_EQ(game.engine().variables().frameCount(), 0u);
}

TEST(Runner, UnbuiltTagsReportAndIgnoredTagsStaySilent) {
    // Only lyc is reported as unbuilt. statusbar, vibrate and trophy pass with no log line, which
    // the single-line size check proves.
    HeadlessGame game(Files{{"main.svt", "[lyc id=bg]\n[statusbar text=x][vibrate][trophy]\n[var name=n data=1][exit]"}});
    game.run();
    const auto lines = game.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "main.svt(1): [lyc id=\"bg\"] 未実装のタグです。");
    EXPECT_EQ(game.var("n"), "1");
}

TEST(Runner, ParseErrorsAreReportedWithTheFileName) {
    HeadlessGame game(Files{{"main.svt", "[/if][exit]"}});
    game.run();
    // A parse error is logged with the scenario name and its line.
    EXPECT_TRUE(logHas(game, "main.svt(1): /if に対応する if が見つかりません。"));
}

TEST(Runner, HandlerBlockQueuesItsTagBeforeTheNextBlockAndKeepsThePosition) {
    HeadlessGame game(Files{{"main.svt", "[var name=order data=a][var name=order data=$order+'c'][exit]"}});
    // boot returns false on success. The caret is then moved to block 1 and block 0's tag is run
    // by hand, as if the script had just executed it.
    ASSERT_FALSE(game.boot());
    CScriptBlock handler("", {{"handler", "var"}, {"name", "order"}, {"data", "$order+'b'"}}, 0);
    game.engine().caret().index = 1;
    game.engine().executeTag(CScriptBlock("var", {{"name", "order"}, {"data", "a"}}, 1));
    // The handler block has no tag name and a handler attribute naming var. callHandler returns 0
    // and its tag runs before block 1, giving a, then b, then c.
    EXPECT_EQ(game.engine().callHandler(handler), 0);
    game.run();
    EXPECT_EQ(game.var("order"), "abc");
    // The handler's empty call remembered the position without moving it.
    ASSERT_EQ(game.engine().callStack().size(), 1u);
    EXPECT_EQ(game.engine().callStack().back().file, "main.svt");
    EXPECT_EQ(game.engine().callStack().back().index, 1);
}

TEST(Runner, OneShotCallbacksRunOnceAtTheStartOfTheNextFrame) {
    HeadlessGame game(Files{{"main.svt", "[wait time=1000]"}});
    // The long wait keeps the script busy, so frames go on without the game ending.
    game.run(1);
    int calls = 0;
    game.engine().queueCallback([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    // The callback runs at the start of the first of these frames and not again, so three frames
    // call it once.
    game.run(3);
    EXPECT_EQ(calls, 1);
}

TEST(Runner, WindowButtonHandlerVetoesTheActionAndContinuesTheScript) {
    HeadlessGame game(Files{{"main.svt", "[stop]\n*closing\n[var name=reason data=$s.status.windowbutton][exit]"}});
    // [stop] halts the script, and no window button handler is set yet.
    game.run(2);
    EXPECT_FALSE(game.engine().queryWindowButton(WindowButton::Close));  // no handler: the window closes
    // Slot 2 gets a handler that jumps to *closing. The following frames run the script there,
    // which records the button as 2 and exits.
    game.engine().windowButtonHandler(2) = CScriptBlock("", {{"label", "closing"}}, 0);
    EXPECT_FALSE(game.engine().queryWindowButton(WindowButton::Close));
    EXPECT_TRUE(game.engine().queryWindowButton(WindowButton::Minimize));
    game.run(2);
    EXPECT_EQ(game.var("reason"), "2");
    EXPECT_TRUE(game.engine().isExiting());
}

TEST(Runner, AutoModeNeedsPermissionUnlessForcedAndCallsItsHandlers) {
    // The leading @ holds the script at a click wait, so *in is reached only through the auto-mode
    // handler.
    HeadlessGame game(Files{{"main.svt", "@\n*in\n[var name=handled data=in][stop]"}});
    game.run(2);
    game.engine().globalHandler(CSelvane::kAutoModeIn) = CScriptBlock("", {{"label", "in"}}, 0);
    // Without force the request needs a permission that this game lacks, so auto mode stays off.
    game.engine().setAutoMode(true, false);
    EXPECT_FALSE(game.engine().isAutoMode());
    game.engine().setAutoMode(true, true);
    EXPECT_TRUE(game.engine().isAutoMode());
    EXPECT_EQ(game.var("s.status.automode"), "1");
    game.run(2);
    EXPECT_EQ(game.var("handled"), "in");
}

TEST(Runner, AutoModeEndsAClickWaitAfterTheAutoModeWait) {
    // s.automodewait is 200 and auto mode starts before the click wait. done is still unset after
    // 3 and after 13 frames and is set by 23, so the wait is timed rather than ended at once.
    HeadlessGame game(Files{{"main.svt", "[var name=s.automodewait data=200][exec command=automode]@"
                                         "[var name=done data=1][stop]"}});
    game.run(3);
    EXPECT_FALSE(game.has("done"));
    game.run(10);
    EXPECT_FALSE(game.has("done"));
    game.run(10);
    EXPECT_EQ(game.var("done"), "1");
}

TEST(Runner, DebugReloadReadsEditedScenariosAgain) {
    HeadlessGame game(Files{{"main.svt", "[call file=sub.svt]@[debugreload dialog=0][call file=sub.svt][exit]"},
                            {"sub.svt", "[var name=v data=old]"}});
    // Two frames run the first call and stop at @.
    game.run(2);
    EXPECT_EQ(game.var("v"), "old");
    // The edit on disk only takes effect because debugreload drops the loaded copy. The press ends
    // the click wait, and the second call then reads new.
    game.dir().write("sub.svt", "[var name=v data=new]");
    game.press(inputcode::kLeftButton);
    game.run(3);
    EXPECT_EQ(game.var("v"), "new");
    EXPECT_FALSE(logHas(game, "読み込み済みのスクリプトを全て破棄し、"));  // dialog=0: no message
}

TEST(Runner, FrameBlockLimitSpreadsAScriptThatNeverWaitsOverFrames) {
    HeadlessGame game(Files{{"main.svt", "*a\n[var name=n data=$n+1][jump label=a]"}});
    game.engine().setFrameBlockLimit(10);
    // Three frames of 10 blocks are 30 blocks, that is 15 increments of n. The label adds no
    // block, and the game never exits.
    game.run(3);
    EXPECT_EQ(game.var("n"), "15");  // two blocks per round, ten blocks per frame
    EXPECT_EQ(game.mode(), CSelvane::kRunning);
}

// The block limit is a setting of system.ini; with it a loop that never
// waits still ends every frame.
TEST(Runner, ALoopThatNeverWaitsEndsEachFrameAtTheConfiguredLimit) {
    auto& store = CDynamicVariables::instance();
    // CDynamicVariables is one shared store, so the limit is restored right after the game is
    // built. The game keeps 1000, which it read when it was constructed.
    store.setInt("ini.MaxBlocksPerFrame", 1000);
    HeadlessGame game(Files{{"main.svt", "*a\n[var name=n data=$n+1][jump label=a]"}});
    store.setInt("ini.MaxBlocksPerFrame", int(CSelvane::kDefaultFrameBlockLimit));
    game.run(2);
    // Two frames of 1000 blocks are 2000 blocks, that is 1000 rounds of var and jump.
    EXPECT_EQ(game.var("n"), "1000");
    EXPECT_EQ(game.mode(), CSelvane::kRunning);
}

TEST(Runner, ATerminationSignalEndsTheFrameBeforeTheNextBlock) {
    installTerminationHandlers();
    HeadlessGame game(Files{{"main.svt", "[var name=n data=1][exit]"}});
    // The raised SIGTERM sets the termination request, and the frame checks it before each block,
    // so the first frame runs nothing.
    std::raise(SIGTERM);
    game.run(1);
    // Clearing the request lets the next frame run the var and the exit.
    clearTerminationRequest();
    EXPECT_FALSE(game.has("n"));
    game.run(1);
    EXPECT_EQ(game.var("n"), "1");
}

// Runaway recursion through calls or macros is refused at the depth limit
// with a script error; the refused call does nothing and the script goes on,
// so every level returns in turn.
TEST(Runner, RunawayRecursionIsRefusedAtTheCallDepthLimit) {
    const struct {
        const char* name;
        Files files;
        const char* levels;  // counted once in the boot scenario for calls
    } cases[] = {
        {"call", Files{{"main.svt", "*a\n[var name=n data=$n+1][call label=a]"}}, "51"},
        {"macro", Files{{"main.svt", "[deeper]"},
                        {"macro.svt", "*deeper\n[var name=n data=$n+1][deeper]\n[return]"}}, "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessGame game(c.files);
        // With a limit of 50, the call case adds 1 in the boot scenario and 1 at each of 50
        // levels, giving 51. The macro case first adds inside the first macro frame, giving 50.
        // The refused call then falls through, each level returns in turn and the boot scenario
        // ends.
        game.engine().setCallDepthLimit(50);
        game.run(5);
        EXPECT_EQ(game.var("n"), c.levels);
        EXPECT_TRUE(game.engine().isExiting());
        EXPECT_TRUE(game.engine().callStack().empty());
        EXPECT_TRUE(logHas(game, "呼び出しが深すぎるため、この呼び出しを中止しました。"));
    }
}

}  // namespace
}  // namespace selvane::test
