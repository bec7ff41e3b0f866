// The persistence library's reader over arbitrary bytes, with function
// records refused (their bytecode cannot be verified): every input must
// either give a value or fail with a Lua error, never crash or hang.
#include <cstdint>
#include <string_view>

#include <lua.hpp>

#include "lua/LuaPluto.h"

namespace {

struct Input {
    std::string_view bytes;
};

int read(lua_State* state) {
    const auto* input = static_cast<const Input*>(lua_touserdata(state, 1));
    lua_newtable(state);
    lua_pushliteral(state, "perm");
    lua_pushliteral(state, "value");
    lua_rawset(state, -3);
    return selvane::unpersist(state, -1, input->bytes, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* state = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        return s;
    }();
    Input input{std::string_view(reinterpret_cast<const char*>(data), size)};
    lua_cpcall(state, read, &input);
    lua_settop(state, 0);
    return 0;
}
