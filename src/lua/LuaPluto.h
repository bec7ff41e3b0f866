#pragma once

#include <string_view>

#include <lua.hpp>

namespace selvane {

// Our persistence library, registered as the global table "pluto":
//   pluto.persist(permanents, root) -> string
//   pluto.unpersist(permanents, string) -> value
// In persist, `permanents` maps values to keys written in their place; in
// unpersist it maps those keys back to values. Cycles, shared tables,
// metatables and Lua functions with their upvalues survive a round trip;
// coroutines, C functions and userdata that are not permanents are refused
// with an error.
void openPluto(lua_State* state);

// Unpersists `bytes` with the permanents table at `permanentsIndex` and
// pushes the value; raises a Lua error on damaged input. Function records
// hold Lua bytecode, which Lua 5.1 cannot verify: without `allowFunctions`
// they are refused, which keeps the reader safe on any bytes.
int unpersist(lua_State* state, int permanentsIndex, std::string_view bytes, bool allowFunctions);

}  // namespace selvane
