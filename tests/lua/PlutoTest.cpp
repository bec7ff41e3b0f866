/*
 * Tests the pluto persistence library exposed to Lua: persist turns a value graph into bytes,
 * given a table of permanent values, and unpersist rebuilds it from the bytes with the reverse
 * table. The checks cover shared references, cycles, metatables, closures with upvalues, values it
 * must refuse, and every truncated prefix of a valid byte string.
 */
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "lua/CLua.h"
#include "lua/LuaPluto.h"

namespace selvane {
namespace {

std::string run(CLua& lua, const std::string& code) {
    std::string error;
    lua.runChunk(code, error);
    return error;
}

TEST(Pluto, RoundTripsKeepCyclesSharingMetatablesAndUpvalues) {
    CLua lua;
    // print travels by name through the permanents tables, keyed by value on persist and by name
    // on unpersist; the closure's upvalue comes back as 10, so the next two calls give 11 and 12.
    EXPECT_EQ(run(lua, "local shared = {1, 2}\n"
                       "local mt = {__index = function(t, k) return k .. '!' end}\n"
                       "local root = setmetatable({a = shared, b = shared, s = 'x\\0y', n = 1.5, f = false}, mt)\n"
                       "root.self = root\n"
                       "local count = 10\n"
                       "root.inc = function() count = count + 1; return count end\n"
                       "root.perm = print\n"
                       "local bytes = pluto.persist({[print] = 'print'}, root)\n"
                       "local back = pluto.unpersist({print = print}, bytes)\n"
                       "assert(back.self == back and back.a == back.b and back.a[2] == 2)\n"
                       "assert(back.s == 'x\\0y' and back.n == 1.5 and back.f == false)\n"
                       "assert(back.zz == 'zz!')\n"
                       "assert(back.inc() == 11 and back.inc() == 12)\n"
                       "assert(back.perm == print)\n"),
              "");
}

TEST(Pluto, RefusesWhatItCannotPersist) {
    CLua lua;
    // A bare C function, a coroutine and a file handle each raise an error whose text mentions
    // pluto.
    const char* cases[] = {
        "pluto.persist({}, print)",
        "pluto.persist({}, {co = coroutine.create(function() end)})",
        "pluto.persist({}, io.stdout)",
    };
    for (const char* code : cases)
        EXPECT_EQ(run(lua, std::string("local ok, e = pcall(function() return ") + code +
                               " end)\nassert(not ok and e:find('pluto'), e)"),
                  "")
            << code;
}

TEST(Pluto, DamagedBytesFailWithAnErrorEveryCut) {
    CLua lua;
    ASSERT_EQ(run(lua, "bytes = pluto.persist({}, {1, 'two', {x = true}, n = {3}})"), "");
    lua_State* state = lua.state();
    lua_getglobal(state, "bytes");
    std::size_t length = 0;
    const std::string bytes(lua_tolstring(state, -1, &length), length);
    lua_pop(state, 1);
    struct Data {
        std::string bytes;
    };
    // Every prefix from empty to one byte short is tried. lua_cpcall runs the lambda in protected
    // mode with data as its light userdata argument, so a failing unpersist gives a non-zero
    // status instead of escaping the test; the empty table pushed first is the permanents table.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        Data data{bytes.substr(0, cut)};
        const int status = lua_cpcall(
            state,
            [](lua_State* s) {
                auto* d = static_cast<Data*>(lua_touserdata(s, 1));
                lua_newtable(s);
                return unpersist(s, -1, d->bytes, false);
            },
            &data);
        EXPECT_NE(status, 0) << cut;
        // Clears whatever the failed call left on the stack before the next cut.
        lua_settop(state, 0);
    }
}

}  // namespace
}  // namespace selvane
