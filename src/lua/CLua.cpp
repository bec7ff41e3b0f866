/*
 * Owns one Lua state: the constructor opens the libraries, limits package search to the game
 * folder, registers the engine class, Pluto and LuaSocket, and keeps the engine object as a
 * registry reference. The run, call and filter methods go through protectedCall, which leaves
 * exactly one value for the caller to pop. attach adds the calllua tag; the filters are registry
 * references taken from the stack top.
 */
#include "lua/CLua.h"

#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "files/CharacterSet.h"
#include "files/File.h"
#include "lua/LuaBinder.h"
#include "lua/LuaPluto.h"
#include "script/CSelvane.h"

extern "C" int luaopen_socket_core(lua_State* state);

namespace selvane {

namespace {

// Reported when pushPath finds no function; kept as UTF-8 and converted by engineText.
constexpr char kFunctionNotFound[] = "指定されたfunctionが見つかりません";

// Every entry is protected, so reaching here is a fault of ours: say so and
// stop rather than run on with a broken state.
int panic(lua_State* state) {
    std::fprintf(stderr, "selvane: unprotected Lua error: %s\n", lua_tostring(state, -1));
    std::abort();
}

int openSocket(lua_State* state) {
    // Runs under lua_cpcall, so an error inside the socket opener comes back as a status instead
    // of reaching the panic handler.
    lua_pushcfunction(state, luaopen_socket_core);
    lua_pushliteral(state, "socket.core");
    lua_call(state, 1, 1);
    // Debian's core sets no global: scripts expect "socket", and require
    // must find it under both names rather than search the system's files.
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "loaded");
    // The stack here is module, package, loaded: index -3 is the module, stored in loaded under
    // both names; the two pops leave the module for setglobal.
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "socket.core");
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "socket");
    lua_pop(state, 2);
    lua_setglobal(state, "socket");
    return 0;
}

// The package searchers look in the game folder only: the defaults reach
// the system's Lua files and modules.
void setPackagePaths(lua_State* state, const std::string& folder) {
    // "game" becomes "game/", giving path "game/?.lua;game/?/init.lua" and cpath "game/?.so"; an
    // empty folder leaves both empty, so the file searchers have no template to try.
    const std::string base = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    lua_getglobal(state, "package");
    const std::string path = base.empty() ? "" : base + "?.lua;" + base + "?/init.lua";
    const std::string cpath = base.empty() ? "" : base + "?.so";
    lua_pushlstring(state, path.data(), path.size());
    lua_setfield(state, -2, "path");
    lua_pushlstring(state, cpath.data(), cpath.size());
    lua_setfield(state, -2, "cpath");
    lua_pop(state, 1);
}

std::string popMessage(lua_State* state) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    std::string message = text ? std::string(text, length) : std::string("(error object is not a string)");
    lua_pop(state, 1);
    return message;
}

}  // namespace

CLua::CLua(std::string gameFolder)
    : m_engineObject(LUA_NOREF), m_tagFilter(LUA_NOREF), m_eventFilter(LUA_NOREF), m_logFilter(LUA_NOREF) {
    m_state = luaL_newstate();
    if (!m_state) std::abort();  // out of memory at start-up
    // Installed before the libraries open, so an unprotected error during setup already aborts
    // with its message.
    lua_atpanic(m_state, panic);
    luaL_openlibs(m_state);
    setPackagePaths(m_state, gameFolder);
    registerEngineClass(m_state);
    openPluto(m_state);
    // A failing socket module is only logged; the state stays usable without it.
    if (lua_cpcall(m_state, openSocket, nullptr)) {
        std::fprintf(stderr, "selvane: LuaSocket: %s\n", popMessage(m_state).c_str());
    }
    selvane::pushEngineObject(m_state, this);
    // luaL_ref pops the pushed object; pushEngineObject fetches it back by this reference.
    m_engineObject = luaL_ref(m_state, LUA_REGISTRYINDEX);
}

CLua::~CLua() {
    lua_close(m_state);
}

void CLua::attach(CSelvane& engine) {
    m_engine = &engine;
    // When the engine's file system gives a file object, its base directory replaces the
    // constructor's folder.
    if (std::shared_ptr<CFile> file = engine.files().create()) setPackagePaths(m_state, file->baseDirectory());
    engine.registerTag("calllua", [this](const CScriptBlock& block, bool) {
        std::map<std::string, std::string> arguments;
        // All attributes are passed, the function attribute included; a failure is reported as a
        // level 1 script error in the engine's encoding.
        for (const auto& [name, value] : block.attributes()) arguments[name] = value;
        std::string error;
        if (call(block.get("function"), arguments, error))
            m_engine->scriptError(1, block, engineToUtf8(error, m_engine->encoding()));
    });
}

void CLua::pushEngineObject() {
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_engineObject);
}

bool CLua::protectedCall(int nargs, std::string& error) {
    if (lua_pcall(m_state, nargs, 1, 0) == 0) return false;
    error = popMessage(m_state);
    m_lastError = error;
    // The message is popped and nil pushed, so the stack has the same shape as after a successful
    // call.
    lua_pushnil(m_state);  // callers always pop one result
    return true;
}

bool CLua::runNamedChunk(std::string_view code, const std::string& chunkName, std::string& error) {
    if (!lua_checkstack(m_state, 4)) {
        error = "stack overflow";
        return true;
    }
    // A load error leaves only the message, popped here, so there is no result to pop.
    if (luaL_loadbuffer(m_state, code.data(), code.size(), chunkName.c_str())) {
        error = popMessage(m_state);
        m_lastError = error;
        return true;
    }
    const bool failed = protectedCall(0, error);
    lua_pop(m_state, 1);
    return failed;
}

bool CLua::runChunk(std::string_view script, std::string& error) {
    // The script text doubles as the chunk name that Lua puts in its error messages.
    return runNamedChunk(script, std::string(script), error);
}

static std::string engineText(CSelvane* engine, const char* utf8) {
    return engine ? utf8ToEngine(utf8, engine->encoding()) : std::string(utf8);
}

// Walks a dotted path from the globals with raw reads (no metamethod runs
// outside protection); leaves the function on the stack.
bool CLua::pushPath(std::string_view name, std::string& error) {
    lua_pushvalue(m_state, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        // For "ui.menu.open" the parts are ui, menu and open; the last part runs to the end of the
        // name.
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
        if (!lua_istable(m_state, -1)) break;
        lua_pushlstring(m_state, part.data(), part.size());
        lua_rawget(m_state, -2);
        lua_remove(m_state, -2);
        if (dot == std::string_view::npos) {
            // A non-table in the middle or a non-function at the end both end as not found.
            if (lua_isfunction(m_state, -1)) return false;
            break;
        }
        start = dot + 1;
    }
    lua_pop(m_state, 1);
    error = engineText(m_engine, kFunctionNotFound);
    m_lastError = error;
    return true;
}

bool CLua::call(std::string_view name, const std::map<std::string, std::string>& arguments, std::string& error) {
    // Room for the path walk, the engine object, the argument table and its field writes.
    if (!lua_checkstack(m_state, 8)) {
        error = "stack overflow";
        return true;
    }
    if (pushPath(name, error)) return true;
    pushEngineObject();
    if (!arguments.empty()) {
        lua_createtable(m_state, 0, static_cast<int>(arguments.size()));
        for (const auto& [key, value] : arguments) luaSetField(m_state, key.c_str(), value);
    }
    // The function receives the engine object and, only when there are arguments, a table of them;
    // its return value is discarded.
    const bool failed = protectedCall(arguments.empty() ? 1 : 2, error);
    lua_pop(m_state, 1);
    return failed;
}

bool CLua::callFunction(std::string_view name, std::string& error) {
    return call(name, {}, error);
}

namespace {

void pushAttributes(lua_State* state, const CScriptBlock& block) {
    lua_createtable(state, 0, static_cast<int>(block.attributes().size()));
    for (const auto& [key, value] : block.attributes()) {
        lua_pushlstring(state, key.data(), key.size());
        lua_pushlstring(state, value.data(), value.size());
        lua_rawset(state, -3);
    }
}

}  // namespace

// Calls the function below `nargs` arguments (the engine object is pushed
// beneath them by the caller); `handled` is the result's truth.
bool CLua::callFilter(int nargs, std::string& error, bool& handled) {
    const bool failed = protectedCall(nargs, error);
    // Any value but nil or false counts as handled; a failed call never does.
    handled = !failed && lua_toboolean(m_state, -1);
    lua_pop(m_state, 1);
    return failed;
}

bool CLua::filterTag(const CScriptBlock& block, std::string& error) {
    // The tag filter is a table keyed by tag name; blocks with a negative line, and a stack that
    // cannot grow, are left unfiltered.
    if (m_tagFilter == LUA_NOREF || block.line() < 0 || !lua_checkstack(m_state, 8)) return false;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_tagFilter);
    lua_pushlstring(m_state, block.name().data(), block.name().size());
    lua_rawget(m_state, -2);
    lua_remove(m_state, -2);
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    pushEngineObject();
    pushAttributes(m_state, block);
    bool handled = false;
    // A failure's message stays in error; the return only says whether the tag was handled.
    callFilter(2, error, handled);
    return handled;
}

bool CLua::filterEvent(std::string_view event, const CScriptBlock& block, std::string& error) {
    if (m_eventFilter == LUA_NOREF || !lua_checkstack(m_state, 8)) return false;
    // The event filter is one function taking the engine object, the event name and the block's
    // attributes.
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_eventFilter);
    pushEngineObject();
    lua_pushlstring(m_state, event.data(), event.size());
    pushAttributes(m_state, block);
    bool handled = false;
    callFilter(3, error, handled);
    return handled;
}

bool CLua::filterLog(std::string_view line, std::string& error) {
    if (m_logFilter == LUA_NOREF || !lua_checkstack(m_state, 8)) return false;
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_logFilter);
    pushEngineObject();
    lua_pushlstring(m_state, line.data(), line.size());
    bool handled = false;
    // A failing log filter would fail again on its own error line: it goes.
    if (callFilter(2, error, handled)) resetReference(m_logFilter);
    return handled;
}

std::string CLua::takeHttpResponse() {
    std::string text = std::move(m_httpResponse);
    m_httpResponse.clear();
    return text;
}

void CLua::resetReference(int& reference) {
    luaL_unref(m_state, LUA_REGISTRYINDEX, reference);
    reference = LUA_NOREF;
}

void CLua::setTagFilter() {
    resetReference(m_tagFilter);
    // The caller pushes the new filter first; luaL_ref pops it after the old reference is
    // released.
    m_tagFilter = luaL_ref(m_state, LUA_REGISTRYINDEX);
}
void CLua::setEventFilter() {
    resetReference(m_eventFilter);
    m_eventFilter = luaL_ref(m_state, LUA_REGISTRYINDEX);
}
void CLua::setLogFilter() {
    resetReference(m_logFilter);
    m_logFilter = luaL_ref(m_state, LUA_REGISTRYINDEX);
}

void CLua::log(int level, std::string_view text, bool raw) {
    if (!m_engine || !m_engine->logs(level)) return;
    // Two spaces per engine call-stack entry: a depth of 3 indents by 6.
    std::string line(2 * m_engine->callStack().size(), ' ');
    if (!raw) {
        lua_Debug where{};
        // Level 1 is the Lua function that called in; a source starting with '@' is a file and
        // gives a "file(line): " prefix, anything else gives "Lua: ".
        if (lua_getstack(m_state, 1, &where) && lua_getinfo(m_state, "Sl", &where) && where.source[0] == '@') {
            line += where.source + 1;
            line += '(';
            line += std::to_string(where.currentline);
            line += "): ";
        } else {
            line += "Lua: ";
        }
    }
    line += text;
    m_engine->log(level, "%s", line);
}

void CLua::argumentError(const char* function) {
    // The function's name plus a fixed UTF-8 suffix, converted to the engine's encoding and logged
    // at level 1 with the caller's position.
    std::string message = function;
    message += "の引数が不正です";
    log(1, engineText(m_engine, message.c_str()));
}

}  // namespace selvane
