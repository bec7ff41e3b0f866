// The engine object's desktop methods: opening files with the desktop and
// the clipboard. One shell-open implementation serves the tag and Lua; both
// join with the desktop services.
#include "lua/LuaBinder.h"

namespace selvane {

namespace {

const LuaMethod kMethods[] = {
    {"callShellExecute", nullptr},
    {"writeClipboard", nullptr},
};

}  // namespace

std::span<const LuaMethod> luaDesktopMethods() { return kMethods; }

}  // namespace selvane
