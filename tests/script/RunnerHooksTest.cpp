// The runner's links to subsystems that plug in later (Lua, touch, video,
// HTTP, the debugger, the window's screen) and the event paths that wake a
// waiting script, checked through recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "HeadlessGame.h"
#include "input/InputCodes.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// Searches the whole captured log, so text inside a longer line also matches.
bool logHas(HeadlessGame& game, const std::string& text) { return game.log().find(text) != std::string::npos; }

// Records every Lua call and event. callFunction returns true only for names in failing, with the
// error boom. filterTag returns true, meaning the tag was taken, for dropTag. filterLog returns
// true to drop a line.
struct FakeLua : IRunnerLua {
    std::vector<std::string> calls;
    std::set<std::string> failing;  // function names that raise
    std::string dropTag, failTag;   // tag names the tag filter handles or fails on
    std::string dropLogContaining;
    bool failLogFilter = false;
    std::vector<std::string> events;

    bool callFunction(std::string_view name, std::string& error) override {
        calls.emplace_back(name);
        if (!failing.count(std::string(name))) return false;
        error = "boom";
        return true;
    }
    bool filterTag(const CScriptBlock& block, std::string& error) override {
        if (block.name() == failTag) error = "bad filter";
        return block.name() == dropTag;
    }
    bool filterEvent(std::string_view event, const CScriptBlock&, std::string&) override {
        events.emplace_back(event);
        return false;
    }
    bool filterLog(std::string_view line, std::string& error) override {
        if (failLogFilter) {
            failLogFilter = false;  // the host removes a failing filter
            error = "filter broke";
            return false;
        }
        return !dropLogContaining.empty() && line.find(dropLogContaining) != std::string_view::npos;
    }
};

TEST(RunnerHooks, LuaHandlersRunAtTheirEventsAndAFailingOneIsLoggedOnceAndCleared) {
    auto lua = std::make_shared<FakeLua>();
    lua->failing = {"broken"};
    // The designated initializer sets only the lua member of the subsystems.
    HeadlessGame game(Files{{"main.svt", "@[var name=after data=1][stop]"}}, 1, {.lua = lua});
    // luaHandlers is a reference, so the names set after construction are the ones the engine
    // calls.
    auto& hooks = game.engine().luaHandlers();
    hooks.enterFrame = "frame";
    hooks.clickWaitIn = "waitIn";
    hooks.clickWaitOut = "broken";
    game.run(2);
    // frame runs once per frame, twice here; waitIn runs once as the @ wait begins.
    EXPECT_EQ(std::count(lua->calls.begin(), lua->calls.end(), "frame"), 2);
    EXPECT_EQ(std::count(lua->calls.begin(), lua->calls.end(), "waitIn"), 1);

    game.press(inputcode::kLeftButton);
    game.run(2);
    EXPECT_EQ(game.var("after"), "1");
    // The failure is logged under the hook name with the function and its error, and the hook is
    // cleared so it is never called again.
    EXPECT_TRUE(logHas(game, "[Lua] onClickWaitOut broken: boom"));
    EXPECT_TRUE(hooks.clickWaitOut.empty());
    EXPECT_EQ(std::count(lua->calls.begin(), lua->calls.end(), "broken"), 1);
}

TEST(RunnerHooks, TagFilterDropsTagsAndAFailingFilterLetsTheTagRun) {
    auto lua = std::make_shared<FakeLua>();
    lua->dropTag = "exit";
    lua->failTag = "var";
    // The filter takes exit, so the run goes on to var. The filter's error on var is logged, and
    // var runs anyway.
    HeadlessGame game(Files{{"main.svt", "[exit][var name=ran data=1][stop]"}}, 1, {.lua = lua});
    game.run(2);
    EXPECT_EQ(game.mode(), CSelvane::kStop);  // the filter took the exit
    EXPECT_EQ(game.var("ran"), "1");
    EXPECT_TRUE(logHas(game, "[Lua] TagFilter var: bad filter"));
}

TEST(RunnerHooks, LogFilterTakesLinesAndItsFailureIsLogged) {
    auto lua = std::make_shared<FakeLua>();
    lua->dropLogContaining = "secret";
    lua->failLogFilter = true;
    HeadlessGame game(Files{{"main.svt", "[debugprint level=1 data=first][debugprint level=1 data=secret]"
                                         "[debugprint level=1 data=last][exit]"}},
                      1, {.lua = lua});
    // The first filter call fails, and its error line comes first. The line being filtered, first,
    // is still written. Later lines go through the filter again, which drops secret.
    game.run(2);
    const auto lines = game.logLines();
    ASSERT_EQ(lines.size(), 3u) << game.log();
    EXPECT_EQ(lines[0], "[Lua] LogFilter: filter broke");
    EXPECT_EQ(lines[1], "main.svt(1): first");
    EXPECT_EQ(lines[2], "main.svt(1): last");
}

TEST(RunnerHooks, RightClickScriptReturnsIntoTheClickWaitItInterrupted) {
    // A right click during a click wait runs rclick.svt, whose own @ waits. Its [return] resumes
    // main at the interrupted wait, which still needs a click before page becomes 2.
    HeadlessGame game(Files{
        {"main.svt", "[var name=page data=1]@[var name=page data=2][stop]"},
        {"rclick.svt", "[var name=menu data=$menu+1]@[return]"},
    });
    game.run(2);
    game.press(inputcode::kRightButton);
    game.run(2);
    EXPECT_EQ(game.var("menu"), "1");
    EXPECT_EQ(game.engine().caret().file, "rclick.svt");
    game.press(inputcode::kLeftButton);  // leaves the menu's own wait
    game.run(3);
    EXPECT_EQ(game.engine().caret().file, "main.svt");
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
    EXPECT_EQ(game.var("page"), "1");  // the text after the wait waits for its click
    game.press(inputcode::kLeftButton);
    game.run(2);
    EXPECT_EQ(game.var("page"), "2");
}

TEST(RunnerHooks, DebugFastForwardRunsThroughWaitsToItsTarget) {
    auto lua = std::make_shared<FakeLua>();
    HeadlessGame game(Files{{"main.svt", "[var name=n data=1]@[wait time=60000]@[var name=n data=2]\n"
                                         "*target\n[var name=n data=3]@[var name=n data=4][stop]"}},
                      1, {.lua = lua});
    game.engine().luaHandlers().debugSkipOut = "arrived";
    game.run(1);
    // debugSkipToLabel returns true when the label is missing and false when the skip starts.
    EXPECT_TRUE(game.engine().debugSkipToLabel("nowhere"));
    ASSERT_FALSE(game.engine().debugSkipToLabel("target"));
    EXPECT_TRUE(game.engine().isSkipping());
    // Within four frames the skip passes the first @, the minute-long wait and the second @, and
    // calls debugSkipOut once on arrival.
    game.run(4);
    EXPECT_FALSE(game.engine().isDebugSkipping());
    EXPECT_EQ(std::count(lua->calls.begin(), lua->calls.end(), "arrived"), 1);
    // Past the target the script waits again like any other.
    EXPECT_EQ(game.var("n"), "3");
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
}

TEST(RunnerHooks, DebugFastForwardTargetsByIndexAndLine) {
    HeadlessGame game(Files{{"main.svt", "@\n[var name=a data=1]\n[var name=b data=1]"}});
    game.run(1);
    EXPECT_TRUE(game.engine().debugSkipToIndex(99));
    EXPECT_TRUE(game.engine().debugSkipToLine(7));
    EXPECT_FALSE(game.engine().debugSkipToLine(3));
    EXPECT_FALSE(game.engine().debugSkipToIndex(2));
}

// screenDirection returns whatever the test sets, and toggles counts the maximize toggles.
struct FakeWindow : IRunnerWindow {
    int direction = 0;
    int toggles = 0;
    int screenDirection() override { return direction; }
    void toggleMaximize() override { ++toggles; }
};

TEST(RunnerHooks, ScreenDirectionChangeSetsItsVariablesAndCallsItsHandler) {
    auto window = std::make_shared<FakeWindow>();
    HeadlessGame game(Files{{"main.svt", "[stop]\n*turned\n[var name=seen data=$s.status.screendirection][stop]"}},
                      1, {.window = window});
    game.run(2);
    // The handler is assigned directly, and a block with a label attribute is enough. While the
    // direction stays 0, no jump happens.
    game.engine().screenDirectionHandler() = CScriptBlock("", {{"label", "turned"}}, 0);
    game.run(2);
    EXPECT_FALSE(game.has("seen"));
    window->direction = 1;
    game.run(2);
    EXPECT_EQ(game.var("seen"), "1");
    // The previous-direction variable holds the old 0, while the handler read the new 1.
    EXPECT_EQ(game.var("s.status.screendirectionprevious"), "0");
}

TEST(RunnerHooks, ExecFullscreenUsesTheWindowsMaximizeToggle) {
    auto window = std::make_shared<FakeWindow>();
    HeadlessGame game(Files{{"main.svt", "[exec command=fullscreen][exit]"}}, 1, {.window = window});
    game.run(2);
    // fullscreen goes through toggleMaximize exactly once.
    EXPECT_EQ(window->toggles, 1);
}

TEST(RunnerHooks, LayerEventsWaitForAClickWaitOrStopAndKeyHandlersFireThere) {
    auto lua = std::make_shared<FakeLua>();
    HeadlessGame game(Files{{"main.svt", "[wait time=100]@[stop]\n*clicked\n[var name=hit data=$hit+1][stop]\n"
                                         "*key\n[var name=key data=1][stop]"}},
                      1, {.lua = lua});
    game.run(1);
    ASSERT_EQ(game.mode(), CSelvane::kTimedWait);
    // The raised event is held during the 100 ms timed wait. At 16 ms a frame, the wait ends
    // within 7 frames, and the event then jumps to clicked at the @. filterEvent sees its name
    // once.
    game.engine().raiseEvent(CScriptBlock("setonclick", {{"label", "clicked"}}, 0));
    game.run(1);
    EXPECT_FALSE(game.has("hit"));  // a timed wait does not take events
    game.run(10);
    EXPECT_EQ(game.var("hit"), "1");
    EXPECT_EQ(lua->events, std::vector<std::string>{"setonclick"});

    // The installed handler fires only on a press of 'K', not merely by being set while the script
    // sits at a stop.
    game.engine().setKeyHandler('K', {CScriptBlock("setonpush", {{"label", "key"}}, 0), false});
    game.run(2);
    EXPECT_FALSE(game.has("key"));
    game.press('K');
    game.run(2);
    EXPECT_EQ(game.var("key"), "1");
}

struct FakeTouch : IRunnerTouch {
    std::vector<bool> holds;
    void setUseTouchHold(bool on) override { holds.push_back(on); }
};

// setUseTouchHold is told true only at a click wait while auto mode is allowed. Each mode change
// reports again.
TEST(RunnerHooks, TouchHoldIsWantedOnlyAtAClickWaitThatAutoModeCouldFollow) {
    auto touch = std::make_shared<FakeTouch>();
    HeadlessGame game(Files{{"main.svt", "@[stop]"}}, 1, {.touch = touch});
    game.run(1);
    ASSERT_FALSE(touch->holds.empty());
    EXPECT_FALSE(touch->holds.back());  // auto mode is not allowed yet
    game.engine().setAutoModeAllowed(true);
    // setMode alone reports the hold, with no frame run.
    game.engine().setMode(CSelvane::kClickWait);
    EXPECT_TRUE(touch->holds.back());
    game.engine().setMode(CSelvane::kStop);
    EXPECT_FALSE(touch->holds.back());
}

// Two effect channels; gains keeps the last gain set for each.
struct FakeSound : IRunnerSound {
    std::vector<std::string> names{"voice", "ambient"};
    std::map<std::string, int> gains;
    const std::vector<std::string>& channelNames() override { return names; }
    void setChannelGain(std::string_view channel, int gain) override { gains[std::string(channel)] = gain; }
};

TEST(RunnerHooks, EachEffectChannelTakesItsGainVariable) {
    auto sound = std::make_shared<FakeSound>();
    HeadlessGame game(Files{{"main.svt", "[var name=s.segain.voice data=350][stop]"}}, 1, {.sound = sound});
    game.run(2);
    EXPECT_EQ(sound->gains["voice"], 350);
    // A channel whose s.segain variable is unset receives 1000.
    EXPECT_EQ(sound->gains["ambient"], 1000);
}

struct FakeVideo : IRunnerVideo {
    bool playing = true;
    int skip = 1;
    bool isPlaying() override { return playing; }
    int skipSetting() override { return skip; }
    void stop() override { playing = false; }
};

struct FakeHttp : IRunnerHttp {
    bool finished = false, cancelled = false;
    void cancel() override { cancelled = true; }
    bool isFinished() override { return finished; }
};

struct FakeDisplay : IRunnerDisplay {
    int finished = 0;
    void finishTransition() override { ++finished; }
};

TEST(RunnerHooks, VideoHttpAndTransitionWaitsEndAsTheirOwnersSay) {
    auto video = std::make_shared<FakeVideo>();
    auto http = std::make_shared<FakeHttp>();
    auto display = std::make_shared<FakeDisplay>();
    // Designated initializers must follow the member order of the subsystems struct: display, then
    // video, then http.
    HeadlessGame game(Files{{"main.svt", "[stop]"}}, 1, {.display = display, .video = video, .http = http});
    game.run(1);
    CSelvane& engine = game.engine();

    // Skip setting 2 ignores a click and takes the cancel action.
    video->skip = 2;
    engine.setMode(CSelvane::kVideo);
    game.press(inputcode::kLeftButton);
    game.run(2);
    EXPECT_EQ(game.mode(), CSelvane::kVideo);
    game.press(inputcode::kEscape);
    game.run(2);
    EXPECT_EQ(game.mode(), CSelvane::kStop);
    // Cancelling the video sets s.clickskip to 1 and leaves the video mode.
    EXPECT_EQ(game.var("s.clickskip"), "1");

    engine.setMode(CSelvane::kHttp);
    game.run(2);
    EXPECT_EQ(game.mode(), CSelvane::kHttp);
    // Setting s.http.cancel makes the next frame call cancel and leave the HTTP wait, although
    // isFinished stays false.
    engine.variables().setInt("s.http.cancel", 1);
    game.run(1);
    EXPECT_TRUE(http->cancelled);
    EXPECT_EQ(game.mode(), CSelvane::kStop);

    engine.setMode(CSelvane::kTransition);
    game.press(inputcode::kLeftButton);
    game.run(2);
    // A click during a transition asks the display to finish it, once.
    EXPECT_EQ(display->finished, 1);
}

TEST(RunnerHooks, ModeChangeBlocksRunOnceTheModeIsLeft) {
    HeadlessGame game(Files{{"main.svt", "[exec command=hide][var name=order data=$order+'b'][stop]"}});
    game.run(2);
    ASSERT_EQ(game.mode(), CSelvane::kHidden);
    // The queued block runs as Space leaves the hidden mode, before the script resumes, so order
    // is a before b is appended.
    game.engine().queueForModeChange(CScriptBlock("var", {{"name", "order"}, {"data", "a"}}, 0));
    game.press(inputcode::kSpace);
    game.run(3);
    EXPECT_EQ(game.var("order"), "ab");
}

// Records the channel opening, each server request with its port and root, and all log text sent.
struct FakeDebugger : IRunnerDebugger {
    bool channel = false;
    std::vector<std::pair<int, std::string>> servers;
    std::string sent;
    void openChannel() override { channel = true; }
    void sendLog(std::string_view text) override { sent += text; }
    bool startServer(int port, std::string_view root) override {
        servers.emplace_back(port, root);
        return false;
    }
};

TEST(RunnerHooks, DebugModeTwoHandsTheLogToTheDebuggerAndStartsItsServerOnUserPorts) {
    auto debugger = std::make_shared<FakeDebugger>();
    // Only the second request reaches startServer, carrying its server_root; port 80 from the
    // first is never passed on.
    HeadlessGame game(Files{{"main.svt", "[debug mode=2 level=1 server=80][debug server=8080 server_root=www]"
                                         "[debugprint level=1 data=hello][stop]"}},
                      -1, {.debugger = debugger});
    game.run(1);
    EXPECT_TRUE(debugger->channel);
    EXPECT_EQ(debugger->servers, (std::vector<std::pair<int, std::string>>{{8080, "www"}}));
    EXPECT_EQ(debugger->sent, "");  // sent at the start of the next frame
    game.run(1);
    EXPECT_EQ(debugger->sent, "main.svt(1): hello\n");
}

}  // namespace
}  // namespace selvane::test
