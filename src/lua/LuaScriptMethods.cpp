// The engine object's methods for scripts and the engine itself: files,
// variables, tags, the runner's position and state, filters and handlers.
#include <memory>
#include <vector>

#include "files/CharacterSet.h"
#include "files/File.h"
#include "files/MagicPath.h"
#include "font/FontCacheFile.h"
#include "lua/CLua.h"
#include "lua/LuaBinder.h"
#include "save/game/SafeNames.h"
#include "script/CSelvane.h"

namespace selvane {

namespace {

// Reads a whole game file (loose or packed); true when it cannot be opened.
bool readGameFile(CSelvane& engine, const std::string& name, std::string& bytes) {
    // Creates a file object from the engine's file system; a null object or a true result from
    // open both count as not found. The file is read in 64 KiB chunks until read returns 0, and
    // each chunk is appended to `bytes` without clearing it first, so callers pass an empty
    // string.
    std::shared_ptr<CFile> file = engine.files().create();
    if (!file || file->open(name)) return true;
    char chunk[65536];
    for (std::size_t got; (got = file->read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    return false;
}

// Log text is written in UTF-8 here, so it is converted to the engine's encoding before it is
// logged at level 1.
void logMessage(CLua& host, const char* utf8) {
    host.log(1, utf8ToEngine(utf8, host.engine()->encoding()));
}

// The script's arguments start at stack index 2. The named file is run as a chunk called "@" plus
// the file name, so Lua error messages and tracebacks cite the file. A missing file or a failing
// chunk is logged, not raised, and the method returns no values in every case.
int include(lua_State* state, CLua& host) {
    std::string name, code;
    // The comma expression reports the argument error and then returns 0, so the script gets no
    // return values. Every method below uses the same pattern.
    if (!luaString(state, 2, name)) return host.argumentError("include"), 0;
    if (readGameFile(*host.engine(), name, code)) return logMessage(host, "includeで対象のファイルが見つかりません"), 0;
    std::string error;
    // runNamedChunk returning true means the chunk failed; its error text is logged at level 1
    // with the raw flag set.
    if (host.runNamedChunk(code, "@" + name, error)) host.log(1, error, true);
    return 0;
}

// Accepts a plain string, or a table with the fields data, level and raw. Each field goes through
// its own helper, and any read that fails rejects the whole call with an argument error.
int debug(lua_State* state, CLua& host) {
    std::string text;
    int level = 0;
    bool raw = false;
    if (lua_istable(state, 2)) {
        if (!luaFieldString(state, 2, "data", text) || !luaFieldInt(state, 2, "level", level) ||
            !luaFieldBool(state, 2, "raw", raw))
            return host.argumentError("debug"), 0;
    } else if (!luaString(state, 2, text)) {
        return host.argumentError("debug"), 0;
    }
    host.log(level, text, raw);
    return 0;
}

int debugSkip(lua_State* state, CLua& host) {
    if (!lua_istable(state, 2)) return host.argumentError("debugSkip"), 0;
    int index = -1, line = -1;
    std::string label;
    if (!luaFieldInt(state, 2, "index", index) || !luaFieldInt(state, 2, "line", line) ||
        !luaFieldString(state, 2, "label", label))
        return host.argumentError("debugSkip"), 0;
    CSelvane& engine = *host.engine();
    bool missing = true;
    // Each engine call returns true when it cannot find its target, and then a message is logged
    // instead of an error being raised.
    if (index >= 0) missing = engine.debugSkipToIndex(index);
    else if (line >= 0) missing = engine.debugSkipToLine(line);
    else if (!label.empty()) missing = engine.debugSkipToLabel(label);
    else return host.argumentError("debugSkip"), 0;
    if (missing)
        logMessage(host, "debugSkipのターゲットを見つけられませんでした。lineパラメータまたはlabelパラメータを確認してください");
    return 0;
}

int setHttpResponse(lua_State* state, CLua& host) {
    std::string text;
    if (!luaString(state, 2, text)) return host.argumentError("setHttpResponse"), 0;
    host.setHttpResponse(std::move(text));
    return 0;
}

// The engine clock (virtual in fixed-step runs), never negative.
int now(lua_State* state, CLua& host) {
    // The mask keeps the low 31 bits, so the number is never negative and wraps to 0 instead. For
    // example, a clock of 0x80000005 is reported as 5.
    lua_pushnumber(state, host.engine()->now() & 0x7fffffffu);
    return 1;
}

int randomDraw(lua_State* state, CLua& host) {
    lua_pushnumber(state, host.engine()->drawRandom());
    return 1;
}

// A name outside the four listed maps to Unknown, which convertEncoding rejects for "to" but
// treats as "detect it" for "from".
CharacterSet characterSetNamed(const std::string& name) {
    if (name == "sjis") return CharacterSet::ShiftJis;
    if (name == "euc") return CharacterSet::EucJp;
    if (name == "jis") return CharacterSet::Jis;
    if (name == "utf8") return CharacterSet::Utf8;
    return CharacterSet::Unknown;
}

int convertEncoding(lua_State* state, CLua& host) {
    std::string source, from, to;
    if (!lua_istable(state, 2) || !luaFieldString(state, 2, "source", source) ||
        !luaFieldString(state, 2, "from", from) || !luaFieldString(state, 2, "to", to))
        return host.argumentError("convertEncoding"), 0;
    const CharacterSet target = characterSetNamed(to);
    if (target == CharacterSet::Unknown) return host.argumentError("convertEncoding"), 0;
    CharacterSet origin = characterSetNamed(from);
    // An unnamed or unrecognised source encoding is guessed from the text itself, with 8192 passed
    // to detect as its limit.
    if (origin == CharacterSet::Unknown) origin = detect(source, 8192);
    const std::string result = convert(source, origin, target);
    // Pushed with an explicit length, so converted text that contains zero bytes survives.
    lua_pushlstring(state, result.data(), result.size());
    return 1;
}

int file(lua_State* state, CLua& host) {
    std::string name, bytes;
    if (!luaString(state, 2, name)) return host.argumentError("file"), 0;
    // A missing file is logged and returns no value, so the script sees nil.
    if (readGameFile(*host.engine(), name, bytes)) return logMessage(host, "指定されたファイルが見つかりません"), 0;
    lua_pushlstring(state, bytes.data(), bytes.size());
    return 1;
}

int isFileExists(lua_State* state, CLua& host) {
    std::string name;
    if (!luaString(state, 2, name)) return host.argumentError("isFileExists"), 0;
    std::shared_ptr<CFile> file = host.engine()->files().create();
    // True only when a file object could be made and open reported success.
    lua_pushboolean(state, file && !file->open(name));
    return 1;
}

// Loads a glyph-cache dump (pages prefix + N + ".png" and prefix +
// "index.dat" from the game data) into the glyph cache; a damaged index adds
// nothing. A prefix that is not a string is a Lua error.
int restoreFontCacheMethod(lua_State* state, CLua& host) {
    std::string prefix;
    if (!luaString(state, 2, prefix))
        return luaL_error(state, "%s", utf8ToEngine("loadFontCacheの引数が不正です", host.engine()->encoding()).c_str());
    restoreFontCache(prefix, host.engine()->files());
    return 0;
}

int setMagicPathMethod(lua_State* state, CLua& host) {
    if (!lua_istable(state, 2)) return host.argumentError("setMagicPath"), 0;
    // The nil key starts a lua_next walk over table argument 2.
    lua_pushnil(state);
    while (lua_next(state, 2)) {
        // Only string pairs; lua_tolstring on a number key would confuse
        // lua_next, so both types are checked first.
        if (lua_type(state, -2) == LUA_TSTRING && lua_type(state, -1) == LUA_TSTRING)
            setMagicPath(lua_tostring(state, -2), lua_tostring(state, -1));
        // Only the value is popped, so the key stays on the stack for the next lua_next call.
        lua_pop(state, 1);
    }
    return 0;
}

// A tag from a string name or a table {name, key = value...}, placed at the
// calling Lua line as a negative line. False on a malformed argument.
bool buildTag(lua_State* state, CScriptBlock& block) {
    // A string argument becomes a tag with no attributes. A table must hold the name at [1]. Every
    // string key whose value is a string or a number becomes an attribute, and every other key,
    // [1] included, is ignored.
    std::string name;
    CScriptBlock::Attributes attributes;
    if (!luaString(state, 2, name)) {
        if (!lua_istable(state, 2)) return false;
        lua_rawgeti(state, 2, 1);
        const bool named = luaString(state, -1, name);
        lua_pop(state, 1);
        if (!named) return false;
        lua_pushnil(state);
        while (lua_next(state, 2)) {
            if (lua_type(state, -2) == LUA_TSTRING) {
                if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER) {
                    // Leaving the loop early means both the key and the value are still on the
                    // stack, so both are popped.
                    lua_pop(state, 2);
                    return false;
                }
                std::size_t length = 0;
                lua_pushvalue(state, -1);  // converting a copy keeps lua_next's key intact
                const char* value = lua_tolstring(state, -1, &length);
                // Index -3 is the key, which was checked to be a string, so lua_tostring cannot
                // change it. The value goes in with its length, so embedded zero bytes stay.
                attributes.set(lua_tostring(state, -3), std::string(value, length));
                lua_pop(state, 1);
            }
            // Pops the original value and keeps the key for lua_next.
            lua_pop(state, 1);
        }
    }
    lua_Debug where{};
    int line = 0;
    if (lua_getstack(state, 1, &where) && lua_getinfo(state, "l", &where)) line = where.currentline;
    block = CScriptBlock(std::move(name), std::move(attributes), -(line > 0 ? line : 1));
    return true;
}

int tag(lua_State* state, CLua& host) {
    CScriptBlock block;
    if (!buildTag(state, block)) return host.argumentError("tag"), 0;
    // Runs the tag at once.
    host.engine()->executeTag(block);
    return 0;
}

int enqueueTag(lua_State* state, CLua& host) {
    CScriptBlock block;
    if (!buildTag(state, block)) return host.argumentError("tag"), 0;
    // Does not run the tag now; it is appended to the current position's pending interrupts, which
    // getScriptStack reports as reservedCommands.
    host.engine()->caret().interrupts.push_back(std::move(block));
    return 0;
}

int var(lua_State* state, CLua& host) {
    std::string name;
    if (!luaString(state, 2, name)) return host.argumentError("var"), 0;
    // The variable is always returned as a string.
    const std::string value = host.engine()->variables().getString(name);
    lua_pushlstring(state, value.data(), value.size());
    return 1;
}

int setTagFilter(lua_State* state, CLua& host) {
    if (!lua_istable(state, 2)) return host.argumentError("setTagFilter"), 0;
    // Drops any extra arguments so the table is the top stack value when the parameterless setter
    // is called. The two filter setters below do the same with a function.
    lua_settop(state, 2);
    host.setTagFilter();
    return 0;
}

int setEventFilter(lua_State* state, CLua& host) {
    if (!lua_isfunction(state, 2)) return host.argumentError("setEventFilter"), 0;
    lua_settop(state, 2);
    host.setEventFilter();
    return 0;
}

int setLogFilter(lua_State* state, CLua& host) {
    if (!lua_isfunction(state, 2)) return host.argumentError("setLogFilter"), 0;
    lua_settop(state, 2);
    host.setLogFilter();
    return 0;
}

int getScriptStatus(lua_State* state, CLua& host) {
    lua_pushnumber(state, host.engine()->mode());
    return 1;
}

int setScriptStatus(lua_State* state, CLua& host) {
    int mode = 0;
    if (!luaInt(state, 2, mode)) return host.argumentError("setScriptStatus"), 0;
    host.engine()->setModeDirectly(mode);
    return 0;
}

int getScriptWaitReason(lua_State* state, CLua& host) {
    CSelvane& engine = *host.engine();
    const CCaret::Wait& wait = engine.caret().wait;
    // Each field appears only when its wait flag is set, so an empty table means nothing is being
    // waited for.
    lua_newtable(state);
    // The time still to wait: the deadline itself means nothing to a script.
    if (wait.time)
        luaSetField(state, "time", wait.deadline > engine.now() ? static_cast<double>(wait.deadline - engine.now()) : 0.0);
    if (wait.text) {
        lua_pushboolean(state, 1);
        lua_setfield(state, -2, "textTween");
    }
    if (wait.tween) {
        lua_pushboolean(state, 1);
        lua_setfield(state, -2, "textClearTween");
    }
    if (wait.sound) luaSetField(state, "sound", wait.channel);
    if (wait.video) luaSetField(state, "video", wait.videoLayer);
    return 1;
}

// Pushes {command, line, parameter = {attributes}} and leaves it on top of the stack, ready to be
// stored by the caller.
void pushBlock(lua_State* state, const CScriptBlock& block) {
    lua_newtable(state);
    luaSetField(state, "command", block.name());
    luaSetField(state, "line", block.line());
    lua_newtable(state);
    for (const auto& [key, value] : block.attributes()) luaSetField(state, key.c_str(), value);
    lua_setfield(state, -2, "parameter");
}

// Pushes {file, index, reservedCommands}, where reservedCommands lists the frame's pending
// interrupt blocks in queue order from 1.
void pushFrame(lua_State* state, const CCaret& caret) {
    lua_newtable(state);
    luaSetField(state, "file", caret.file);
    luaSetField(state, "index", caret.index);
    lua_newtable(state);
    int n = 0;
    for (const CScriptBlock& block : caret.interrupts) {
        pushBlock(state, block);
        lua_rawseti(state, -2, ++n);
    }
    lua_setfield(state, -2, "reservedCommands");
}

// The saved call-stack frames come first, in the order callStack yields them, and the current
// position comes last. For example, a script two calls deep gets entries 1 and 2 for the callers
// and entry 3 for where it is now.
int getScriptStack(lua_State* state, CLua& host) {
    CSelvane& engine = *host.engine();
    lua_newtable(state);
    int n = 0;
    for (const CCaret& frame : engine.callStack()) {
        pushFrame(state, frame);
        lua_rawseti(state, -2, ++n);
    }
    pushFrame(state, engine.caret());
    lua_rawseti(state, -2, ++n);
    return 1;
}

// The frames of getScriptStack back: every entry a table with a scenario
// name inside the game folder and an index; the last is the position.
int setScriptStack(lua_State* state, CLua& host) {
    if (!lua_istable(state, 2)) return host.argumentError("setScriptStack"), 0;
    std::vector<CSelvane::StackFrame> frames;
    // Reads entries 1 to lua_objlen. Every entry is checked before the engine is touched, so one
    // bad frame leaves the stack unchanged.
    const std::size_t count = lua_objlen(state, 2);
    for (std::size_t i = 1; i <= count; ++i) {
        lua_rawgeti(state, 2, static_cast<int>(i));
        CSelvane::StackFrame frame;
        frame.index = -1;
        const bool good = lua_istable(state, -1) && luaFieldString(state, -1, "file", frame.file) &&
                          luaFieldInt(state, -1, "index", frame.index) && isRelativeInsideName(frame.file);
        lua_pop(state, 1);
        if (!good) return host.argumentError("setScriptStack"), 0;
        frames.push_back(std::move(frame));
    }
    // replaceScriptStack returning true means it refused the frames, which is reported as an
    // argument error.
    if (host.engine()->replaceScriptStack(frames)) host.argumentError("setScriptStack");
    return 0;
}

int getScriptBlock(lua_State* state, CLua& host) {
    std::string file;
    int index = -1;
    if (!lua_istable(state, 2) || !luaFieldString(state, 2, "file", file) || !luaFieldInt(state, 2, "index", index))
        return host.argumentError("getScriptBlock"), 0;
    const CSelvane::Scenario* scenario = host.engine()->findScenario(file);
    // The index is zero-based and is checked against the scenario's block count. An unknown file
    // or an index out of range logs a message and returns nothing.
    if (!scenario || index < 0 || static_cast<std::size_t>(index) >= scenario->blocks.size())
        return logMessage(host, "getScriptBlockの引数が不正です。指定されたブロックは見つかりません"), 0;
    pushBlock(state, scenario->blocks[index]);
    return 1;
}

int setEventHandler(lua_State* state, CLua& host) {
    if (!lua_istable(state, 2)) return host.argumentError("setEventHandler"), 0;
    CSelvane::LuaHandlers& handlers = host.engine()->luaHandlers();
    // onClickWait and onClickWaitIn both write clickWaitIn. Because the second loop follows this
    // list order, onClickWaitIn is applied after onClickWait.
    const std::pair<const char*, std::string*> names[] = {
        {"onEnterFrame", &handlers.enterFrame}, {"onClickWait", &handlers.clickWaitIn},
        {"onClickWaitIn", &handlers.clickWaitIn}, {"onClickWaitOut", &handlers.clickWaitOut},
        {"onSave", &handlers.save}, {"onLoad", &handlers.load}, {"onInputEvent", &handlers.inputEvent},
        {"onDebugSkipOut", &handlers.debugSkipOut},
    };
    // Checked whole before anything changes.
    for (const auto& [key, target] : names) {
        std::string ignored;
        if (!luaFieldString(state, 2, key, ignored)) return host.argumentError("setEventHandler"), 0;
    }
    // Runs only after every field read in the loop above has succeeded.
    for (const auto& [key, target] : names) luaFieldString(state, 2, key, *target);
    return 0;
}

int dumpMemoryStatus(lua_State*, CLua& host) {
    // Only logs a message at level 2; nothing else happens.
    host.log(2, utf8ToEngine("dumpMemoryStatusはVitaのみをサポートします", host.engine()->encoding()));
    return 0;
}

// Maps each script-visible method name to its function. Some names differ from their functions,
// such as "random" for randomDraw.
const LuaMethod kMethods[] = {
    {"include", include},
    {"debug", debug},
    {"debugSkip", debugSkip},
    {"setHttpResponse", setHttpResponse},
    {"now", now},
    {"random", randomDraw},
    {"convertEncoding", convertEncoding},
    {"file", file},
    {"isFileExists", isFileExists},
    {"setMagicPath", setMagicPathMethod},
    {"tag", tag},
    {"enqueueTag", enqueueTag},
    {"var", var},
    {"setTagFilter", setTagFilter},
    {"setEventFilter", setEventFilter},
    {"setLogFilter", setLogFilter},
    {"getScriptStatus", getScriptStatus},
    {"setScriptStatus", setScriptStatus},
    {"getScriptWaitReason", getScriptWaitReason},
    {"getScriptStack", getScriptStack},
    {"setScriptStack", setScriptStack},
    {"getScriptBlock", getScriptBlock},
    {"restoreFontCache", restoreFontCacheMethod},
    {"setEventHandler", setEventHandler},
    {"dumpMemoryStatus", dumpMemoryStatus},
};

}  // namespace

// Returns a span over the static array, which lives for the whole program.
std::span<const LuaMethod> luaScriptMethods() { return kMethods; }

}  // namespace selvane
