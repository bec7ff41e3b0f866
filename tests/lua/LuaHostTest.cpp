/*
 * Tests how the Lua host ties scripts to the engine: scenario [lua] blocks and calllua, event
 * handlers, and the tag, log and event filters, including that a handler or filter that raises is
 * logged and then removed. It also checks engine objects made from Lua, which modules and package
 * paths scripts can reach, that errors raised inside engine functions come back through C++ as
 * call errors, and that an HTTP response set by a script is handed over only once.
 */
#include <gtest/gtest.h>

#include "lua/CLua.h"
#include "lua/LuaTestGame.h"

namespace selvane {
namespace {

using test::LuaGame;

TEST(LuaHost, ScenarioBlocksRunAtLoadAndCallluaReachesDottedFunctions) {
    LuaGame lua({{"main.svt",
                  "[lua]\n"
                  "a = {b = {}}\n"
                  "function a.b.c(e, args) e:tag({'var', name = 'result', data = args['x'] .. tostring(e)}) end\n"
                  "[/lua]\n"
                  "[calllua function=\"a.b.c\" x=\"hi \"]\n"
                  "[calllua function=\"a.missing.c\"]\n"
                  "[stop]\n"}});
    // a.b.c receives the calllua attributes as args, so x = 'hi ' joined with tostring(e), 'Engine
    // Object', gives 'hi Engine Object'; a.missing.c stops at a nil table and logs the not-found
    // message instead of raising.
    lua.game().run(3);
    EXPECT_EQ(lua.game().var("result"), "hi Engine Object");
    EXPECT_NE(lua.game().log().find("指定されたfunctionが見つかりません"), std::string::npos);
}

TEST(LuaHost, AFailingHandlerIsLoggedOnceAndCleared) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    EXPECT_EQ(lua.run("n = 0\n"
                      "function onFrame(e) n = n + 1; error('boom') end\n"
                      "function setup(e) e:setEventHandler({onEnterFrame = 'onFrame'}) end"),
              "");
    std::string error;
    ASSERT_FALSE(lua.lua().callFunction("setup", error)) << error;
    // The handler raises on its first frame; the host logs it with the event and function names
    // and clears enterFrame, so later frames never call it and n stays at 1.
    lua.game().run(5);
    EXPECT_EQ(lua.game().engine().luaHandlers().enterFrame, "");
    const std::string log = lua.game().log();
    EXPECT_NE(log.find("[Lua] onEnterFrame onFrame:"), std::string::npos);
    // find and rfind agree only when boom appears in the log exactly once.
    EXPECT_EQ(log.find("boom"), log.rfind("boom"));
    // The result of this run is ignored; the next line asserts the same thing and checks the error
    // text.
    lua.run("assert(n == 1)");
    EXPECT_EQ(lua.run("assert(n == 1)"), "");
}

TEST(LuaHost, TagFilterHandlesScenarioTagsButNotTagsFromLua) {
    LuaGame lua({{"main.svt",
                  "[lua]\n"
                  "seen = 0\n"
                  "function install(e) e:setTagFilter({var = function(e, a) seen = seen + 1; return a.name == 'x' end}) end\n"
                  "[/lua]\n"
                  "[calllua function=install]\n"
                  "[var name=x data=1]\n"
                  "[var name=y data=2]\n"
                  "[stop]\n"}});
    // The filter returning true for x takes that tag over, so x is never set, while false for y
    // lets the normal var tag run.
    lua.game().run(3);
    EXPECT_FALSE(lua.game().has("x"));
    EXPECT_EQ(lua.game().var("y"), "2");
    std::string error;
    lua.run("function fromLua(e) e:tag({'var', name = 'x', data = '3'}) end");
    ASSERT_FALSE(lua.lua().callFunction("fromLua", error)) << error;
    // A tag sent with e:tag bypasses the filter: x is set and seen stays at 2, one per scenario
    // var tag.
    EXPECT_EQ(lua.game().var("x"), "3");
    EXPECT_EQ(lua.run("assert(seen == 2, seen)"), "");
}

TEST(LuaHost, FailingLogFilterIsRemovedAfterOneReport) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    std::string error;
    lua.run("calls = 0\nfunction install(e) e:setLogFilter(function(e, line) calls = calls + 1; error('bad filter') end) end");
    ASSERT_FALSE(lua.lua().callFunction("install", error));
    // The filter raises on the first line and is then removed, so second reaches the log
    // unfiltered and calls stays at 1.
    lua.game().engine().log(1, "%s", "first");
    lua.game().engine().log(1, "%s", "second");
    const std::string log = lua.game().log();
    EXPECT_NE(log.find("[Lua] LogFilter:"), std::string::npos);
    EXPECT_NE(log.find("second"), std::string::npos);
    EXPECT_EQ(lua.run("assert(calls == 1, calls)"), "");
}

TEST(LuaHost, EngineObjectsMadeByScriptsAnswerNothingAndPrintLikeTheEngine) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    // A CLua made inside a script has no engine behind it: its methods return nil, and calling one
    // with a plain table as self also returns nil instead of raising.
    EXPECT_EQ(lua.run("local o = CLua()\n"
                      "assert(tostring(o) == 'Engine Object')\n"
                      "assert(o:now() == nil and o:var('x') == nil)\n"
                      "assert(CLua.now({}) == nil)\n"),
              "");
}

TEST(LuaHost, SocketIsOurCoreAndPackagesStayInTheGameFolder) {
    LuaGame lua({{"main.svt", "[stop]\n"}, {"mymod.lua", "return {answer = 42}\n"}});
    // socket and socket.core both resolve to the same built-in table, mymod loads from the game
    // files, neither package path contains /usr/, and ltn12 cannot be required.
    EXPECT_EQ(lua.run("assert(type(socket) == 'table' and socket.tcp)\n"
                      "assert(require('socket') == socket and require('socket.core') == socket)\n"
                      "assert(require('mymod').answer == 42)\n"
                      "assert(not package.path:find('/usr/'))\n"
                      "assert(not package.cpath:find('/usr/'))\n"
                      "assert(not pcall(require, 'ltn12'))\n"),
              "");
}

// A Lua error raised deep inside an engine function must unwind the C++
// frames (the sanitizer build reports the leaked strings otherwise).
TEST(LuaHost, LuaErrorsInsideEngineFunctionsUnwindCppFrames) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    EXPECT_EQ(lua.run("function f(e) e:convertEncoding(setmetatable({}, {__index = function() error('deep') end})) end"),
              "");
    std::string callError;
    // callFunction returns true on failure, and the error text carries the message raised by the
    // __index function that convertEncoding hit while reading its argument.
    EXPECT_TRUE(lua.lua().callFunction("f", callError));
    EXPECT_NE(callError.find("deep"), std::string::npos);
}

TEST(LuaHost, HttpResponseIsHandedOverOnce) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    std::string error;
    lua.run("function reply(e) e:setHttpResponse('{\"ok\":1}') end");
    ASSERT_FALSE(lua.lua().callFunction("reply", error));
    // The first take returns the body and empties it; the second gets an empty string.
    EXPECT_EQ(lua.lua().takeHttpResponse(), "{\"ok\":1}");
    EXPECT_EQ(lua.lua().takeHttpResponse(), "");
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

TEST(LuaHost, EventFilterSeesTheEventAndItsAttributesAndItsErrorsAreLogged) {
    test::LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    std::string error;
    lua.run("function install(e) e:setEventFilter(function(e, name, a)\n"
            "  if a.label == 'bad' then error('filter broke') end\n"
            "  seen = name .. ':' .. a.label; return true end) end");
    ASSERT_FALSE(lua.lua().callFunction("install", error)) << error;
    CScriptBlock::Attributes attributes;
    attributes.set("label", "*here");
    // The filter sees the block's name and its attribute table and records name:label, so seen
    // becomes onclick:*here.
    EXPECT_EQ(lua.game().engine().callHandler(CScriptBlock("onclick", attributes, 4)), 0);
    EXPECT_EQ(lua.run("assert(seen == 'onclick:*here', seen)"), "");
    attributes.set("label", "bad");
    // A filter that raises is reported in the log with the event name, without raising out of
    // callHandler.
    lua.game().engine().callHandler(CScriptBlock("onclick", attributes, 4));
    EXPECT_NE(lua.game().log().find("[Lua] EventFilter onclick:"), std::string::npos);
}

}  // namespace
}  // namespace selvane
