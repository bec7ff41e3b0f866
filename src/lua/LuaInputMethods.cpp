// The engine object's input methods: key queries, the mouse, overrides and
// the touch layer.
#include <cmath>

#include "lua/CLua.h"
#include "lua/LuaBinder.h"
#include "script/CSelvane.h"

namespace selvane {

namespace {

using Query = bool (CSelvaneInput::*)(int);

// Shared by the five key queries. The code must be an int-range number in [0, inputcode::kCount),
// and `name` is what the argument error reports.
template <Query query>
int keyQuery(lua_State* state, CLua& host, const char* name) {
    int code = 0;
    if (!luaInt(state, 2, code) || code < 0 || code >= inputcode::kCount) return host.argumentError(name), 0;
    // The member-pointer template argument selects which CSelvaneInput query runs, and its bool
    // result goes straight back to Lua.
    lua_pushboolean(state, (host.engine()->input().*query)(code));
    return 1;
}

int isPush(lua_State* s, CLua& h) { return keyQuery<&CSelvaneInput::isPush>(s, h, "isPush"); }
int isDown(lua_State* s, CLua& h) { return keyQuery<&CSelvaneInput::isDown>(s, h, "isDown"); }
int isDownEdge(lua_State* s, CLua& h) { return keyQuery<&CSelvaneInput::isDownEdge>(s, h, "isDownEdge"); }
int isUpEdge(lua_State* s, CLua& h) { return keyQuery<&CSelvaneInput::isUpEdge>(s, h, "isUpEdge"); }
int isDecide(lua_State* s, CLua& h) { return keyQuery<&CSelvaneInput::isDecide>(s, h, "isDecide"); }

int getMousePoint(lua_State* state, CLua& host) {
    const GamePoint point = host.engine()->input().getMousePoint();
    lua_newtable(state);
    // floor(v + 0.5) rounds halves upward: 2.5 gives 3, and -2.5 gives -2.
    luaSetField(state, "x", std::floor(point.x + 0.5));
    luaSetField(state, "y", std::floor(point.y + 0.5));
    return 1;
}

int setUseTouchHold(lua_State* state, CLua& host) {
    bool on = false;
    if (!luaBool(state, 2, on)) return host.argumentError("setUseTouchHold"), 0;
    host.engine()->subsystems().touch->setUseTouchHold(on);
    return 0;
}

int getTouchCount(lua_State* state, CLua& host) {
    // This counts the fingers in the touch subsystem's list at the moment of the call.
    lua_pushinteger(state, lua_Integer(host.engine()->subsystems().touch->fingers().size()));
    return 1;
}

// Each finger in game coordinates, converted the way the mouse is, so touch
// and mouse agree on a scaled window (the design multiplies by the scale
// where the mouse divides).
int getTouchPoint(lua_State* state, CLua& host) {
    CSelvane& engine = *host.engine();
    lua_newtable(state);
    // The result is keyed by finger id, not built as a sequence, so it may have holes or start
    // above 1. For example, fingers 3 and 7 give {[3] = {x, y}, [7] = {x, y}}.
    for (const IRunnerTouch::Finger& finger : engine.subsystems().touch->fingers()) {
        const GamePoint point = engine.input().gameFromClient({finger.x, finger.y});
        lua_pushnumber(state, lua_Number(finger.id));
        lua_newtable(state);
        luaSetField(state, "x", std::floor(point.x + 0.5));
        luaSetField(state, "y", std::floor(point.y + 0.5));
        // The stack is [result, id, point], so settable at -3 stores result[id] = point and pops
        // both.
        lua_settable(state, -3);
    }
    return 1;
}

int setUseMultiTouch(lua_State* state, CLua& host) {
    int fingers = 0;
    if (!luaInt(state, 2, fingers)) return host.argumentError("setUseMultiTouch"), 0;
    host.engine()->subsystems().touch->setUseMultiTouch(fingers);
    return 0;
}

int setFlickSensitivity(lua_State* state, CLua& host) {
    int pixels = 0;
    if (!luaInt(state, 2, pixels)) return host.argumentError("setFlickSensitivity"), 0;
    host.engine()->subsystems().touch->setFlickSensitivity(pixels);
    return 0;
}

int overrideKey(lua_State* state, CLua& host) {
    // key starts at -1, so a table with no key field fails the range check below. An absent status
    // stays 0.
    int key = -1, status = 0;
    if (!lua_istable(state, 2) || !luaFieldInt(state, 2, "key", key) || !luaFieldInt(state, 2, "status", status) ||
        key < 0 || key >= inputcode::kCount || status < 0)
        return host.argumentError("overrideKey"), 0;
    // status has been checked to be non-negative, so the cast to uint32 keeps its value.
    host.engine()->input().setOverride(key, static_cast<std::uint32_t>(status));
    return 0;
}

const LuaMethod kMethods[] = {
    {"isPush", isPush},
    {"isDown", isDown},
    {"isDownEdge", isDownEdge},
    {"isUpEdge", isUpEdge},
    {"isDecide", isDecide},
    {"getMousePoint", getMousePoint},
    {"getTouchCount", getTouchCount},
    {"getTouchPoint", getTouchPoint},
    {"setUseMultiTouch", setUseMultiTouch},
    {"setUseTouchHold", setUseTouchHold},
    {"setFlickSensitivity", setFlickSensitivity},
    {"overrideKey", overrideKey},
};

}  // namespace

std::span<const LuaMethod> luaInputMethods() { return kMethods; }

}  // namespace selvane
