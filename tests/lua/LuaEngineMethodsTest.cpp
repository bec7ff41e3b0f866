/*
 * Exercises the methods a Lua handler can call on the engine object. Each test builds a LuaGame
 * from in-memory files, usually advances the headless game so the scenario has started, then runs
 * Lua assertions through callScript and inspects engine state, the log or installed fakes. Fakes
 * for touch, surfaces and desktop services are installed before the script runs, so the methods
 * reach them instead of platform code. A wrong argument is expected to log the method's own
 * message and return nil rather than raise, except where a test checks for a raised error.
 */
#include <gtest/gtest.h>
#include "render/CSurfaceManager.h"
#include "render/CSurface.h"
#include "render/CPng.h"
#include "render/CImageLoaders.h"
#include "render/FakeRenderer.h"

#include "desktop/IDesktopServices.h"
#include "lua/LuaTestGame.h"

namespace selvane {
namespace {

using test::LuaGame;

// Each script runs as a handler with the engine object as `e`; assertions
// inside report through the returned error.
std::string callScript(LuaGame& lua, const std::string& body) {
    std::string error;
    // The body is first compiled inside a function named check, so a syntax error comes back from
    // run without calling anything; otherwise check is called with the engine object and
    // callFunction fills error.
    if (!(error = lua.run("function check(e)\n" + body + "\nend")).empty()) return error;
    // The flag callFunction returns is ignored here; only the error text matters, and it stays
    // empty when every assert in the body passes.
    lua.lua().callFunction("check", error);
    return error;
}

TEST(LuaEngineMethods, FilesVariablesAndTagsWork) {
    // The scenario sets greeting, lib.lua counts how often it is included, and data.txt is read
    // back as plain text.
    LuaGame lua({{"main.svt", "[var name=greeting data=hello]\n[stop]\n"},
                 {"lib.lua", "included = (included or 0) + 1\n"},
                 {"data.txt", "abc"}});
    // Advances the game far enough that the var tag in main.svt has run before the script reads
    // greeting.
    lua.game().run(2);
    EXPECT_EQ(callScript(lua, "e:include('lib.lua')\n"
                              "assert(included == 1)\n"
                              "assert(e:file('data.txt') == 'abc')\n"
                              "assert(e:isFileExists('data.txt') and not e:isFileExists('none.txt'))\n"
                              "assert(e:var('greeting') == 'hello')\n"
                              "e:tag({'var', name = 'n', data = 5})\n"
                              "assert(e:var('n') == '5')\n"
                              "assert(e:getScriptStatus() == 3)\n"
                              "local stack = e:getScriptStack()\n"
                              "assert(stack[#stack].file == 'main.svt' and stack[#stack].index >= 1)\n"
                              "local b = e:getScriptBlock({file = 'main.svt', index = 0})\n"
                              "assert(b.command == 'var' and b.parameter.data == 'hello' and b.line == 1)\n"),
              "");
}

// Fingers as the touch layer reports them, in client pixels, and the
// settings scripts give it.
class FakeTouch : public IRunnerTouch {
public:
    // Two fingers, id first and then client x and y, so the script can look them up by ids 3 and 7
    // in the table getTouchPoint returns.
    std::vector<Finger> fingers() override { return {{3, 100, 50}, {7, 21, 9}}; }
    void setUseMultiTouch(int maxFingers) override { multiTouch = maxFingers; }
    void setFlickSensitivity(int pixels) override { flick = pixels; }
    // The starting values differ from what the script sets, so the checks after the script prove
    // both setters reached this object.
    int multiTouch = -1, flick = 40;
};

TEST(LuaEngineMethods, TouchPointsAreInGameCoordinatesLikeTheMouse) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    auto touch = std::make_shared<FakeTouch>();
    // Installed into the engine's subsystems before the game runs, so the touch methods read this
    // object.
    lua.game().engine().subsystems().touch = touch;
    lua.game().run(1);
    // The game is shown at half size, 10 pixels from the left: game = (client - 10) * 2.
    lua.game().engine().input().setMouseScale(2.0f);
    lua.game().engine().input().setMouseOffset(10.0f, 0.0f);
    // Worked through: finger 3 at (100, 50) becomes ((100 - 10) * 2, 50 * 2) = (180, 100), and
    // finger 7 at (21, 9) becomes (22, 18), since the y offset is 0.
    EXPECT_EQ(callScript(lua, "assert(e:getTouchCount() == 2)\n"
                              "local points = e:getTouchPoint()\n"
                              "assert(points[3].x == 180 and points[3].y == 100)\n"
                              "assert(points[7].x == 22 and points[7].y == 18)\n"
                              "e:setUseMultiTouch(1)\n"
                              "e:setFlickSensitivity(-1)\n"),
              "");
    // Both values arrive exactly as the script gave them, including -1 for flick sensitivity.
    EXPECT_EQ(touch->multiTouch, 1);
    EXPECT_EQ(touch->flick, -1);
}

// Images bound from Lua are loaded through the display's surface manager and
// stay in use until unbound; PNG comments come back as a table.
TEST(LuaEngineMethods, SurfacesAreBoundThroughTheManagerAndPngCommentsRead) {
    // A 4 by 2 image filled with one colour gives a small real PNG to carry two text comments.
    CSurface picture;
    picture.create(4, 2, SurfaceFormatAlpha, 0);
    picture.fill(0xFF336699);
    std::vector<std::uint8_t> png;
    // save returns false on success; the encoded bytes become pic.png among the game files, next
    // to not.png, which holds plain text and no PNG data.
    ASSERT_FALSE(CPng::save(picture, png, 6, {{"Title", "dusk"}, {"Author", "selvane"}}));
    LuaGame lua({{"main.svt", "[stop]\n"}, {"pic.png", std::string(png.begin(), png.end())}, {"not.png", "text"}});
    // The loaders read through the game's own file subsystem, so pic.png is found among the
    // in-memory files.
    auto loaders = std::make_shared<CImageLoaders>(lua.game().engine().subsystems().files);
    loaders->addLoader(std::make_shared<CPng>());
    auto surfaces = std::make_shared<CSurfaceManager>(std::make_shared<test::FakeRenderer>(), loaders, 1 << 20);
    // The manager is handed to the Lua host before any script runs, so bindSurface and
    // unbindSurface go through it.
    lua.lua().setSurfaces(surfaces);
    lua.game().run(1);
    // bindSurface is given 'pic' with no extension while the only image file is pic.png. A file
    // that is not a PNG yields nil comments instead of an error, and isLoadingSurface is already
    // false once the bind returns.
    EXPECT_EQ(callScript(lua, "e:bindSurface('pic')\n"
                              "local comments = e:loadPngComments('pic.png')\n"
                              "assert(comments.Title == 'dusk' and comments.Author == 'selvane')\n"
                              "assert(e:loadPngComments('not.png') == nil)\n"
                              "assert(e:isLoadingSurface() == false)\n"),
              "");
    // inUse is keyed by the bound name, so the surface counts once while bound and drops out after
    // unbindSurface.
    ASSERT_EQ(surfaces->inUse().count("pic"), 1u);
    EXPECT_EQ(callScript(lua, "e:unbindSurface('pic')\n"), "");
    EXPECT_EQ(surfaces->inUse().count("pic"), 0u);
}

TEST(LuaEngineMethods, RestoreFontCacheTakesAPrefixAndRaisesOnAnythingElse) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    // A string prefix is accepted without complaint, while a number raises a Lua error that pcall
    // catches; its message is only checked to contain 'loadFontCache'.
    EXPECT_EQ(callScript(lua, "e:restoreFontCache('_font_cache/')\n"
                              "local ok, message = pcall(function() e:restoreFontCache(5) end)\n"
                              "assert(not ok and message:find('loadFontCache'))\n"),
              "");
}

TEST(LuaEngineMethods, WrongArgumentsLogTheMethodsMessageAndReturnNothing) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    struct Case {
        const char* call;
        const char* message;
    };
    // Each call has a bad argument or an unmatched target: 0/0 is NaN, 1e300 is far beyond any
    // integer range, '1' is a string where a number is wanted, block = 1 is not a boolean, and a
    // bare string is not the table callShellExecute takes.
    const Case cases[] = {
        {"e:var(1)", "varの引数が不正です"},
        {"e:include({})", "includeの引数が不正です"},
        {"e:include('none.lua')", "includeで対象のファイルが見つかりません"},
        {"e:isDown(0/0)", "isDownの引数が不正です"},
        {"e:isDown(1e300)", "isDownの引数が不正です"},
        {"e:isPush('1')", "isPushの引数が不正です"},
        {"e:convertEncoding({source = 'a', from = 'sjis', to = 'abc'})", "convertEncodingの引数が不正です"},
        {"e:debugSkip({line = 999})", "debugSkipのターゲットを見つけられませんでした"},
        {"e:getScriptBlock({file = 'main.svt', index = 99})", "指定されたブロックは見つかりません"},
        {"e:setEventHandler({onSave = 3})", "setEventHandlerの引数が不正です"},
        {"e:bindSurface(5)", "bindSurfaceの引数が不正です"},
        {"e:writeClipboard(1)", "writeClipboardの引数が不正です"},
        {"e:callShellExecute({file = 'x', block = 1})", "callShellExecuteの引数が不正です"},
        {"e:callShellExecute('x')", "callShellExecuteの引数が不正です"},
    };
    for (const Case& c : cases) {
        // Every call must return nil without raising; a raised error would make callScript return
        // its text and fail this check.
        EXPECT_EQ(callScript(lua, std::string("assert(") + c.call + " == nil)"), "") << c.call;
        // The log accumulates across cases, so this shows each message appeared at some point, not
        // that the current call wrote it.
        EXPECT_NE(lua.game().log().find(c.message), std::string::npos) << c.call;
    }
    // debugSkip aimed at a line no block has must not leave the engine in skipping mode.
    EXPECT_FALSE(lua.game().engine().isDebugSkipping());
}

TEST(LuaEngineMethods, ConvertEncodingAndClockAndWaitReason) {
    LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    // "あ" in Shift_JIS is 82 A0.
    EXPECT_EQ(callScript(lua, "assert(e:convertEncoding({source = '\\130\\160', from = 'sjis', to = 'utf8'}) == "
                              "'\\227\\129\\130')\n"
                              "local r = e:random()\n"
                              "assert(r >= 0 and r <= 65535 and r == math.floor(r))\n"
                              "local t = e:now()\n"
                              "assert(t >= 0 and t == math.floor(t))\n"
                              "assert(next(e:getScriptWaitReason()) == nil)\n"),
              "");
}

TEST(LuaEngineMethods, DebugLinesCarryTheCallersFileAndLine) {
    LuaGame lua({{"main.svt", "[stop]\n"}, {"where.lua", "\nfunction here(e) e:debug('marker') end\n"}});
    lua.game().run(1);
    // The table form with raw = true writes only the data, so plain must follow a newline directly
    // with no file and line prefix.
    EXPECT_EQ(callScript(lua, "e:include('where.lua')\nhere(e)\ne:debug({data = 'plain', raw = true})"), "");
    const std::string log = lua.game().log();
    EXPECT_NE(log.find("where.lua(2): marker"), std::string::npos) << log;
    EXPECT_NE(log.find("\nplain"), std::string::npos) << log;
}

TEST(LuaEngineMethods, EnqueuedTagsRunBeforeTheNextBlock) {
    LuaGame lua({{"main.svt",
                  "[lua]\nfunction q(e) e:enqueueTag({'var', name = 'queued', data = 'yes'}) end\n[/lua]\n"
                  "[calllua function=q]\n[var name=after data=&queued]\n[stop]\n"}});
    // By the time the game stops, the tag q enqueued from Lua must have run and set queued.
    lua.game().run(3);
    EXPECT_EQ(lua.game().var("queued"), "yes");
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

TEST(LuaEngineMethods, DebugWritesNothingWhenDebugModeIsOff) {
    // Log level -1 is passed in place of the default 1; with it neither form of debug nor the
    // argument error from e:var(1) writes anything, so the log stays empty.
    test::LuaGame lua({{"main.svt", "[stop]\n"}}, -1);
    lua.game().run(1);
    EXPECT_EQ(callScript(lua, "e:debug('quiet')\ne:debug({data = 'quiet', level = 0, raw = true})\ne:var(1)"), "");
    EXPECT_EQ(lua.game().log(), "");
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

TEST(LuaEngineMethods, KeyOverridesAnswerTheInputQueriesUntilTheNextFrame) {
    test::LuaGame lua({{"main.svt", "[stop]\n"}});
    lua.game().run(1);
    // Status 2 on key 5 makes isDown true and isPush false within this frame; getMousePoint is
    // only checked for numeric x and y.
    EXPECT_EQ(callScript(lua, "e:overrideKey({key = 5, status = 2})\n"
                              "assert(e:isDown(5) == true and e:isPush(5) == false)\n"
                              "local p = e:getMousePoint()\n"
                              "assert(type(p.x) == 'number' and type(p.y) == 'number')\n"),
              "");
    // Advancing one frame drops the override, so key 5 reads as up again.
    lua.game().frame();
    EXPECT_EQ(callScript(lua, "assert(e:isDown(5) == false)"), "");
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

TEST(LuaEngineMethods, ClickWaitHandlerRunsWithTheEngineAndWaitReasonShowsTheTime) {
    test::LuaGame lua({{"main.svt",
                        "[lua]\n"
                        "function cw(e) waits = (waits or 0) + 1 end\n"
                        "function setup(e) e:setEventHandler({onClickWait = 'cw'}) end\n"
                        "function reason(e) local r = e:getScriptWaitReason()\n"
                        "  e:tag({'var', name = 'left', data = r.time}) end\n"
                        "[/lua]\n"
                        "[calllua function=setup]\n[@]\n[wait time=1000]\n[calllua function=reason]\n[stop]\n"}});
    // setup installs cw as the click-wait handler, and reaching the [@] tag calls it once, as
    // waits == 1 shows.
    lua.game().run(3);
    EXPECT_EQ(lua.run("assert(waits == 1, waits)"), "");
    // A press releases the click wait so the script goes on to [wait time=1000].
    lua.game().press(1);
    lua.game().run(3);
    std::string error;
    // The chunk's error is ignored; the call below reports failure through its return value, which
    // is false on success.
    lua.run("function during(e) local r = e:getScriptWaitReason(); assert(r.time > 0 and r.time <= 1000, r.time) end");
    // While the wait is in progress the reported time lies above 0 and at most 1000.
    EXPECT_FALSE(lua.lua().callFunction("during", error)) << error;
}

// The desktop functions hand their arguments over as they came and return
// the program's exit status.
TEST(LuaEngineMethods, DesktopFunctionsReachTheDesktopServices) {
    // Records the arguments as one string, file|parameters|wait or nowait, sets exit code 7 and
    // returns false.
    struct Recorder final : IDesktopServices {
        bool shellExecute(std::string_view file, std::string_view parameters, bool wait, int& exitCode) override {
            call = std::string(file) + "|" + std::string(parameters) + (wait ? "|wait" : "|nowait");
            exitCode = 7;
            return false;
        }
        void writeClipboard(std::string_view text) override { clipboard = text; }
        std::string call, clipboard;
    };
    LuaGame lua({{"main.svt", "[stop]\n"}});
    auto desktop = std::make_shared<Recorder>();
    lua.lua().setDesktop(desktop);
    // The quoted option reaches shellExecute unchanged, block = true becomes wait, and the exit
    // code 7 the recorder sets is what callShellExecute returns.
    EXPECT_EQ(callScript(lua, "assert(e:callShellExecute({file = 'tool', option = 'a \"b c\"', block = true}) == 7)\n"
                              "e:writeClipboard('copied')\n"),
              "");
    EXPECT_EQ(desktop->call, "tool|a \"b c\"|wait");
    EXPECT_EQ(desktop->clipboard, "copied");
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

// The stack getScriptStack gives, with a called frame added on top, runs the
// called file and returns to where the script was.
TEST(LuaEngineMethods, SetScriptStackReplacesThePositionAndTheFramesToReturnTo) {
    // move copies the current stack and pushes a frame for sub at index 1; the file is named
    // without .svt, and index 1 skips the block that would set order to skipped.
    test::LuaGame lua({{"main.svt",
                        "[lua]\n"
                        "function move(e)\n"
                        "  local s = e:getScriptStack()\n"
                        "  s[#s + 1] = {file = 'sub', index = 1}\n"
                        "  e:setScriptStack(s)\n"
                        "end\n"
                        "[/lua]\n"
                        "[calllua function=move]\n[var name=back data=$order]\n[stop]\n"},
                       {"sub.svt", "[var name=order data=skipped]\n[var name=order data=sub]\n[return]\n"}});
    // After sub returns, the script resumes after the calllua, so back takes sub's value, the call
    // stack is empty again and the game stops at [stop].
    lua.game().run(3);
    EXPECT_EQ(lua.game().var("back"), "sub") << lua.game().log();
    EXPECT_EQ(lua.game().engine().callStack().size(), 0u);
    EXPECT_EQ(lua.game().engine().mode(), CSelvane::kStop);
}

TEST(LuaEngineMethods, SetScriptStackRefusesABadFrameAndChangesNothing) {
    test::LuaGame lua({{"main.svt", "[stop]\n"}, {"sub.svt", "[var name=x data=1]\n[return]\n"}});
    lua.game().run(1);
    // Position before any attempt; every refused stack must leave file and index exactly as here.
    const CCaret before = lua.game().engine().caret();
    // Wrong shapes, bad indexes, unknown files, paths that climb out or start at the root, and
    // lists where only one frame is bad; a list with a single bad frame is refused whole.
    const char* cases[] = {
        "5",
        "{}",
        "{'sub.svt'}",
        "{{file = 'sub.svt'}}",
        "{{index = 0}}",
        "{{file = 'sub.svt', index = 3}}",  // past the end of its two blocks
        "{{file = 'sub.svt', index = -1}}",
        "{{file = 'sub.svt', index = 'zero'}}",
        "{{file = 'missing.svt', index = 0}}",
        "{{file = '../sub.svt', index = 0}}",
        "{{file = '/sub.svt', index = 0}}",
        "{{file = 'sub.svt', index = 0}, {file = 'missing.svt', index = 0}}",
        "{{file = 'missing.svt', index = 0}, {file = 'sub.svt', index = 0}}",
    };
    int refusals = 0;
    for (const char* frames : cases) {
        EXPECT_EQ(callScript(lua, std::string("e:setScriptStack(") + frames + ")"), "") << frames;
        EXPECT_EQ(lua.game().engine().caret().file, before.file) << frames;
        EXPECT_EQ(lua.game().engine().caret().index, before.index) << frames;
        EXPECT_TRUE(lua.game().engine().callStack().empty()) << frames;
        const std::string log = lua.game().log();
        int found = 0;
        // Counts every occurrence of the message; at moves one past each match so the same one is
        // not counted twice, and the count must grow by exactly one per case.
        for (std::size_t at = 0; (at = log.find("setScriptStackの引数が不正です", at)) != std::string::npos; ++at) ++found;
        EXPECT_EQ(found, ++refusals) << frames;
    }
}

}  // namespace
}  // namespace selvane
