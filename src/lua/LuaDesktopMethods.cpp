// The engine object's desktop methods: opening files with the desktop and
// the clipboard. One shell-open implementation serves the tag and Lua: both
// go to the desktop services.
#include <lua.hpp>

#include <string>

#include "desktop/IDesktopServices.h"
#include "lua/CLua.h"
#include "lua/LuaBinder.h"

namespace selvane {

namespace {

// {file = string, option = string, block = boolean}: the program's exit
// status when waited for, else 0 (also when nothing could be started).
int callShellExecute(lua_State* state, CLua& host) {
    std::string file, option;
    bool block = false;
    if (!lua_istable(state, 2) || !luaFieldString(state, 2, "file", file) ||
        !luaFieldString(state, 2, "option", option) || !luaFieldBool(state, 2, "block", block)) {
        host.argumentError("callShellExecute");
        return 0;
    }
    int exitCode = 0;
    if (IDesktopServices* desktop = host.desktop(); desktop && !file.empty())
        desktop->shellExecute(file, option, block, exitCode);
    lua_pushnumber(state, exitCode);
    return 1;
}

int writeClipboard(lua_State* state, CLua& host) {
    std::string text;
    if (!luaString(state, 2, text)) return host.argumentError("writeClipboard"), 0;
    if (IDesktopServices* desktop = host.desktop()) desktop->writeClipboard(text);
    return 0;
}

const LuaMethod kMethods[] = {
    {"callShellExecute", callShellExecute},
    {"writeClipboard", writeClipboard},
};

}  // namespace

std::span<const LuaMethod> luaDesktopMethods() { return kMethods; }

}  // namespace selvane
