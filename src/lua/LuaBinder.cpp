/*
 * Builds the Lua side of the engine object: a full userdata that holds a CLua pointer, whose
 * metatable's __index table holds one closure for each method in the four method groups. Each
 * closure goes through callMethod, which checks the first argument and its host before calling the
 * engine function, so engine functions can rely on a host with an engine. The global CLua table
 * shares that same __index table, and calling it builds objects with no host. The argument readers
 * check Lua types strictly and report failure only through their return value, so each engine
 * function reports its own argument error.
 */
#include "lua/LuaBinder.h"

#include <cmath>
#include <limits>

#include "lua/CLua.h"

namespace selvane {

namespace {

// The registry key of the engine object's metatable.
const char kClassKey[] = "CLua";

// The whole userdata body: the host pointer, which is null for objects made by CLua() from a
// script.
struct EngineObject {
    CLua* host;
};

// Every method runs through here: upvalue 1 is the metatable, upvalue 2 the
// function and upvalue 3 the method's name. Comparing metatables by identity
// keeps the check as cheap as a pointer test.
int callMethod(lua_State* state) {
    // Argument 1 is the object in a colon call. A method reached as CLua.now(...) gets the class
    // table here instead, and its metatable is not the one in upvalue 1, so the call returns
    // nothing.
    if (!lua_getmetatable(state, 1)) return 0;
    const bool ours = lua_rawequal(state, -1, lua_upvalueindex(1));
    lua_pop(state, 1);
    if (!ours) return 0;
    // The metatable matched, and the shown code sets that metatable only in pushEngineObject, so
    // this userdata is laid out as an EngineObject.
    CLua* host = static_cast<EngineObject*>(lua_touserdata(state, 1))->host;
    // An object with no host, or a host not yet attached to an engine, gives no results. This is
    // why engine functions may dereference host.engine() without checking it.
    if (!host || !host->engine()) return 0;
    auto function = reinterpret_cast<LuaEngineFunction>(lua_touserdata(state, lua_upvalueindex(2)));
    if (!function) {
        std::string message = "[Lua] ";
        message += lua_tostring(state, lua_upvalueindex(3));
        message += ": この機能はまだ使えません";
        host->log(1, message, true);
        return 0;
    }
    return function(state, *host);
}

int toString(lua_State* state) {
    lua_pushliteral(state, "Engine Object");
    return 1;
}

// CLua() from a script: an object with no engine behind it.
int construct(lua_State* state) {
    pushEngineObject(state, nullptr);
    return 1;
}

// `metatable` is an absolute index, so the pushes below don't move it. Once the closure is built,
// the stack ends in [methods table, closure], so setfield at -2 stores the closure in the methods
// table.
void addMethods(lua_State* state, int metatable, std::span<const LuaMethod> methods) {
    for (const LuaMethod& method : methods) {
        lua_pushvalue(state, metatable);
        lua_pushlightuserdata(state, reinterpret_cast<void*>(method.function));
        lua_pushstring(state, method.name);
        lua_pushcclosure(state, callMethod, 3);
        lua_setfield(state, -2, method.name);
    }
}

}  // namespace

void registerEngineClass(lua_State* state) {
    luaL_newmetatable(state, kClassKey);
    const int metatable = lua_gettop(state);
    lua_newtable(state);
    for (auto methods : {luaScriptMethods(), luaInputMethods(), luaSurfaceMethods(), luaDesktopMethods()})
        addMethods(state, metatable, methods);
    // The same methods table serves engine objects and, further down, the global class.
    lua_setfield(state, metatable, "__index");
    lua_pushcfunction(state, toString);
    lua_setfield(state, metatable, "__tostring");
    // With __metatable set, getmetatable in Lua returns this string instead of the real metatable.
    lua_pushliteral(state, "Engine Object");
    lua_setfield(state, metatable, "__metatable");
    lua_pop(state, 1);

    // The global class: CLua() constructs, CLua.now etc. reach the methods.
    lua_newtable(state);
    // This pushes the class's own metatable, so the stack holds [class table, its metatable].
    lua_newtable(state);
    lua_pushcfunction(state, construct);
    lua_setfield(state, -2, "__call");
    // The methods table is copied from the engine metatable into the class metatable's __index,
    // and then the engine metatable is popped, which leaves [class table, its metatable] again.
    luaL_getmetatable(state, kClassKey);
    lua_getfield(state, -1, "__index");
    lua_setfield(state, -3, "__index");
    lua_pop(state, 1);
    lua_setmetatable(state, -2);
    lua_setglobal(state, "CLua");
}

void pushEngineObject(lua_State* state, CLua* host) {
    auto* object = static_cast<EngineObject*>(lua_newuserdata(state, sizeof(EngineObject)));
    object->host = host;
    luaL_getmetatable(state, kClassKey);
    lua_setmetatable(state, -2);
}

bool luaString(lua_State* state, int index, std::string& out) {
    if (lua_type(state, index) != LUA_TSTRING) return false;
    std::size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    out.assign(text, length);
    return true;
}

bool luaNumber(lua_State* state, int index, double& out) {
    if (lua_type(state, index) != LUA_TNUMBER) return false;
    const double value = lua_tonumber(state, index);
    if (std::isnan(value)) return false;
    out = value;
    return true;
}

bool luaInt(lua_State* state, int index, int& out) {
    double value = 0;
    if (!luaNumber(state, index, value)) return false;
    // Checked before the conversion, which is undefined out of range.
    if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) return false;
    // The cast drops the fraction toward zero, so 3.7 becomes 3 and -2.5 becomes -2.
    out = static_cast<int>(value);
    return true;
}

bool luaBool(lua_State* state, int index, bool& out) {
    if (lua_type(state, index) != LUA_TBOOLEAN) return false;
    out = lua_toboolean(state, index) != 0;
    return true;
}

namespace {

template <class Reader, class T>
bool readField(lua_State* state, int index, const char* key, T& out, Reader reader) {
    // A value at `index` that is not a table fails the read; it is not treated as an absent field.
    if (lua_type(state, index) != LUA_TTABLE) return false;
    lua_getfield(state, index, key);
    // A nil field succeeds without calling the reader, so `out` keeps the default the caller set
    // beforehand.
    const bool ok = lua_isnil(state, -1) || reader(state, -1, out);
    lua_pop(state, 1);
    return ok;
}

}  // namespace

bool luaFieldString(lua_State* state, int index, const char* key, std::string& out) {
    return readField(state, index, key, out, luaString);
}
bool luaFieldInt(lua_State* state, int index, const char* key, int& out) {
    return readField(state, index, key, out, luaInt);
}
bool luaFieldBool(lua_State* state, int index, const char* key, bool& out) {
    return readField(state, index, key, out, luaBool);
}

// The table must be on top when this is called. The value is pushed above it, which is why the
// field is set at -2.
void luaSetField(lua_State* state, const char* key, const std::string& value) {
    lua_pushlstring(state, value.data(), value.size());
    lua_setfield(state, -2, key);
}

void luaSetField(lua_State* state, const char* key, double value) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, key);
}

}  // namespace selvane
