#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <lua.hpp>

namespace selvane {

class CLua;

// An engine function: arguments start at stack index 2 (1 is the engine
// object); returns the number of results, as a lua_CFunction does.
using LuaEngineFunction = int (*)(lua_State* state, CLua& host);

// One method of the engine object. A null function marks a method whose
// subsystem is not part of this build yet: calling it logs that once per
// call and returns nothing, so a game's script goes on.
struct LuaMethod {
    const char* name;
    LuaEngineFunction function;
};

// The method groups, one per subsystem the methods reach.
std::span<const LuaMethod> luaScriptMethods();
std::span<const LuaMethod> luaInputMethods();
std::span<const LuaMethod> luaSurfaceMethods();
std::span<const LuaMethod> luaDesktopMethods();

// Registers the class "CLua": the metatable of engine objects (methods in
// its __index table, __tostring "Engine Object") and the global CLua, which
// constructs an object without an engine whose methods return nothing.
// Leaves nothing on the stack.
void registerEngineClass(lua_State* state);
// Pushes an engine object bound to `host`.
void pushEngineObject(lua_State* state, CLua* host);

// Argument readers: false when the value is not of the wanted Lua type (or a
// number that is NaN or out of range), which the caller reports as its
// argument error. No conversion between strings and numbers.
bool luaString(lua_State* state, int index, std::string& out);
bool luaInt(lua_State* state, int index, int& out);
bool luaNumber(lua_State* state, int index, double& out);
bool luaBool(lua_State* state, int index, bool& out);
// A field of the table at `index`: absent (nil) leaves `out` unchanged and
// succeeds; another type fails.
bool luaFieldString(lua_State* state, int index, const char* key, std::string& out);
bool luaFieldInt(lua_State* state, int index, const char* key, int& out);
bool luaFieldBool(lua_State* state, int index, const char* key, bool& out);
// t[key] = value for the table on top of the stack.
void luaSetField(lua_State* state, const char* key, const std::string& value);
void luaSetField(lua_State* state, const char* key, double value);

}  // namespace selvane
