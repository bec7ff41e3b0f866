// The engine object's input methods: key queries, the mouse, overrides and
// the touch layer.
#include <cmath>

#include "lua/CLua.h"
#include "lua/LuaBinder.h"
#include "script/CSelvane.h"

namespace selvane {

namespace {

using Query = bool (CSelvaneInput::*)(int);

template <Query query>
int keyQuery(lua_State* state, CLua& host, const char* name) {
    int code = 0;
    if (!luaInt(state, 2, code) || code < 0 || code >= inputcode::kCount) return host.argumentError(name), 0;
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

int overrideKey(lua_State* state, CLua& host) {
    int key = -1, status = 0;
    if (!lua_istable(state, 2) || !luaFieldInt(state, 2, "key", key) || !luaFieldInt(state, 2, "status", status) ||
        key < 0 || key >= inputcode::kCount || status < 0)
        return host.argumentError("overrideKey"), 0;
    host.engine()->input().setOverride(key, static_cast<std::uint32_t>(status));
    return 0;
}

// The touch layer's own queries join when it lands.
const LuaMethod kMethods[] = {
    {"isPush", isPush},
    {"isDown", isDown},
    {"isDownEdge", isDownEdge},
    {"isUpEdge", isUpEdge},
    {"isDecide", isDecide},
    {"getMousePoint", getMousePoint},
    {"getTouchCount", nullptr},
    {"getTouchPoint", nullptr},
    {"setUseMultiTouch", nullptr},
    {"setUseTouchHold", setUseTouchHold},
    {"setFlickSensitivity", nullptr},
    {"overrideKey", overrideKey},
};

}  // namespace

std::span<const LuaMethod> luaInputMethods() { return kMethods; }

}  // namespace selvane
