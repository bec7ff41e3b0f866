/*
 * Turns one Lua value, together with the tables, Lua functions, upvalues and metatables it
 * reaches, into a byte string, and rebuilds it; the global table pluto exposes this as persist and
 * unpersist. Both directions take a permanents table. When writing, it maps a value to a key that
 * is written in the value's place; when reading, it maps that key back to a value, so C functions
 * and other values that cannot be written can still be restored. Writer and Reader each keep a
 * reference table on the Lua stack and number tables and functions in the same first-seen order,
 * so the numbers in the stream resolve to the same objects. Both sides cap nesting at kMaxDepth,
 * and every failure is raised as a Lua error.
 */
#include "lua/LuaPluto.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace selvane {

// The byte stream: "SLP1", then one value. A value is a one-byte kind and
// its body; every table and function gets the next reference number when
// it is first written, and later occurrences are written as references, so
// cycles and shared tables keep their shape.
namespace {

constexpr char kMagic[4] = {'S', 'L', 'P', '1'};
// The recursion limit for both writing and reading. Each nested table, key, value, metatable,
// upvalue or permanent key adds one level.
constexpr int kMaxDepth = 200;

enum Kind : unsigned char {
    kNil = 'n', kFalse = 'f', kTrue = 't', kNumber = 'd', kString = 's', kTable = 'T',
    kFunction = 'F', kReference = 'r', kPermanent = 'p',
};

// --- writing ---
// Stack during a write: 1 permanents, 2 root, 3 the reference table
// (value -> number), then the work of the recursion.
struct Writer {
    lua_State* state;
    std::string& out;  // luaL_Buffer would keep its pieces on our stack
    // The number the next new table or function gets; it starts at 1, as Reader::next does, so the
    // two sides agree.
    int next = 1;

    void bytes(const void* data, std::size_t length) { out.append(static_cast<const char*>(data), length); }
    void byte(unsigned char value) { bytes(&value, 1); }
    // Little-endian whatever the host's byte order is, to match Reader::u32.
    void u32(std::uint32_t value) {
        unsigned char raw[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
        bytes(raw, 4);
    }
    void string(std::string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        bytes(text.data(), text.size());
    }

    // Writes the value at the top of the stack and pops it.
    void value(int depth) {
        if (depth > kMaxDepth) luaL_error(state, "pluto: structure too deep to persist");
        // Each level pushes a few values for lookups and iteration, so the stack is grown here
        // before any of them.
        luaL_checkstack(state, 8, "pluto");
        const int top = lua_gettop(state);
        const int type = lua_type(state, top);
        if (type == LUA_TNIL) return pop(kNil);
        if (type == LUA_TBOOLEAN) return pop(lua_toboolean(state, top) ? kTrue : kFalse);
        if (type == LUA_TNUMBER) {
            const double number = lua_tonumber(state, top);
            byte(kNumber);
            unsigned char raw[8];
            // The double is copied as its raw 8 bytes in host byte order, unlike the lengths and
            // reference numbers, which are little-endian.
            std::memcpy(raw, &number, 8);
            bytes(raw, 8);
            lua_pop(state, 1);
            return;
        }
        if (type == LUA_TSTRING) {
            std::size_t length = 0;
            const char* text = lua_tolstring(state, top, &length);
            byte(kString);
            string(std::string_view(text, length));
            lua_pop(state, 1);
            return;
        }
        // Permanents first: anything, C functions included, may be one.
        lua_pushvalue(state, top);
        // permanents[value]: a non-nil result is the key written in place of the value.
        lua_rawget(state, 1);
        if (!lua_isnil(state, -1)) {
            byte(kPermanent);
            // This writes the key (and pops it); the following pop removes the original value.
            value(depth + 1);
            lua_pop(state, 1);
            return;
        }
        lua_pop(state, 1);
        lua_pushvalue(state, top);
        // A table or function already written becomes its number. For example, a table that holds
        // itself is written as T, then the key, then r with the table's own number.
        lua_rawget(state, 3);
        if (!lua_isnil(state, -1)) {
            byte(kReference);
            u32(static_cast<std::uint32_t>(lua_tonumber(state, -1)));
            // Pops the number and the original value.
            lua_pop(state, 2);
            return;
        }
        lua_pop(state, 1);
        if (type == LUA_TTABLE) return table(top, depth);
        if (type == LUA_TFUNCTION) return function(top, depth);
        // Userdata, threads and light userdata reach this point unless they were listed as
        // permanents.
        luaL_error(state, "pluto: cannot persist a %s", lua_typename(state, type));
    }

    void pop(Kind kind) {
        byte(kind);
        lua_pop(state, 1);
    }

    void remember(int index) {
        lua_pushvalue(state, index);
        lua_pushnumber(state, next++);
        lua_rawset(state, 3);
    }

    void table(int index, int depth) {
        byte(kTable);
        // The table is numbered before its contents are written, so references to it from inside,
        // such as cycles, resolve to this number.
        remember(index);
        lua_pushnil(state);
        while (lua_next(state, index)) {
            // A copy of the key is written and popped, then the value is written and popped, which
            // leaves the original key on top for lua_next.
            lua_pushvalue(state, -2);
            value(depth + 1);  // the key
            value(depth + 1);  // the value; the key stays for lua_next
        }
        // A key can never be nil, so a nil kind in key position ends the pairs.
        byte(kNil);  // no key: the end of the pairs
        if (!lua_getmetatable(state, index)) lua_pushnil(state);
        // The metatable is written as an ordinary value, or nil if there is none; the final pop
        // then removes the table itself.
        value(depth + 1);
        lua_pop(state, 1);
    }

    static int dumpWriter(lua_State*, const void* data, std::size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return 0;
    }

    void function(int index, int depth) {
        // C functions can still be written when they are permanents, which was checked before this
        // point.
        if (lua_iscfunction(state, index)) luaL_error(state, "pluto: cannot persist a C function");
        byte(kFunction);
        remember(index);
        std::string code;
        lua_pushvalue(state, index);
        lua_dump(state, dumpWriter, &code);
        lua_pop(state, 1);
        string(code);
        lua_Debug info{};
        lua_pushvalue(state, index);
        // The '>' option pops the function pushed just above and fills nups, its upvalue count,
        // which is stored in one byte.
        lua_getinfo(state, ">u", &info);
        byte(static_cast<unsigned char>(info.nups));
        for (int i = 1; i <= info.nups; ++i) {
            // Each upvalue is pushed, then written and popped by value; the final pop removes the
            // function.
            lua_getupvalue(state, index, i);
            value(depth + 1);
        }
        lua_pop(state, 1);
    }
};

int persist(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    // This fixes the stack layout the Writer expects: permanents at 1, the root at 2 (nil if none
    // was passed), and the reference table pushed next at 3.
    lua_settop(state, 2);
    lua_newtable(state);
    std::string bytes(kMagic, 4);
    Writer writer{state, bytes};
    lua_pushvalue(state, 2);
    writer.value(0);
    lua_pushlstring(state, bytes.data(), bytes.size());
    return 1;
}

// --- reading ---
// Stack during a read: the permanents at `permanents`, the reference table
// (number -> value) at `references`, then the work of the recursion.
struct Reader {
    lua_State* state;
    std::string_view in;
    int permanents;
    int references;
    bool allowFunctions;
    std::size_t pos = 0;
    int next = 1;

    [[noreturn]] void damaged() {
        luaL_error(state, "pluto: damaged data at byte %d", static_cast<int>(pos));
        std::abort();  // not reached: luaL_error does not return
    }
    const char* take(std::size_t length) {
        // Comparing against the remaining bytes avoids the overflow that pos + length could cause;
        // pos never passes in.size().
        if (length > in.size() - pos) damaged();
        const char* at = in.data() + pos;
        pos += length;
        return at;
    }
    unsigned char byte() { return static_cast<unsigned char>(*take(1)); }
    std::uint32_t u32() {
        const auto* raw = reinterpret_cast<const unsigned char*>(take(4));
        return raw[0] | (raw[1] << 8) | (raw[2] << 16) | (static_cast<std::uint32_t>(raw[3]) << 24);
    }
    std::string_view string() {
        const std::uint32_t length = u32();
        return std::string_view(take(length), length);
    }

    // Pushes the next value. `kind` is read already when given.
    void value(int depth, int kind = -1) {
        if (depth > kMaxDepth) luaL_error(state, "pluto: data nested too deep");
        luaL_checkstack(state, 8, "pluto");
        if (kind < 0) kind = byte();
        switch (kind) {
        case kNil: lua_pushnil(state); return;
        case kFalse: lua_pushboolean(state, 0); return;
        case kTrue: lua_pushboolean(state, 1); return;
        case kNumber: {
            double number;
            std::memcpy(&number, take(8), 8);
            lua_pushnumber(state, number);
            return;
        }
        case kString: {
            const std::string_view text = string();
            lua_pushlstring(state, text.data(), text.size());
            return;
        }
        case kReference: {
            const std::uint32_t id = u32();
            // Only numbers already handed out are valid: after two tables next is 3, so ids 1 and
            // 2 resolve and 3 is damaged.
            if (id == 0 || id >= static_cast<std::uint32_t>(next)) damaged();
            lua_rawgeti(state, references, static_cast<int>(id));
            return;
        }
        case kPermanent: {
            value(depth + 1);
            if (lua_isnil(state, -1)) luaL_error(state, "pluto: a permanent key is nil");
            // The key that was read is replaced by permanents[key].
            lua_rawget(state, permanents);
            if (lua_isnil(state, -1)) luaL_error(state, "pluto: a permanent is missing from the table");
            return;
        }
        case kTable: return table(depth);
        case kFunction: return function(depth);
        default: damaged();
        }
    }

    void remember() {
        lua_pushvalue(state, -1);
        lua_rawseti(state, references, next++);
    }

    void table(int depth) {
        lua_newtable(state);
        // The new table is numbered before its contents are read, matching the writer, so
        // references inside it can reach it.
        remember();
        const int table = lua_gettop(state);
        for (;;) {
            const int kind = byte();
            if (kind == kNil) break;
            value(depth + 1, kind);
            // A nil or NaN key cannot index a Lua table, so either one marks the data as damaged.
            if (lua_isnil(state, -1) || (lua_isnumber(state, -1) && std::isnan(lua_tonumber(state, -1)))) damaged();
            value(depth + 1);
            lua_rawset(state, table);
        }
        value(depth + 1);
        // Only a table or nil was ever written as a metatable, so any other value is damaged.
        if (lua_istable(state, -1)) lua_setmetatable(state, table);
        else if (lua_isnil(state, -1)) lua_pop(state, 1);
        else damaged();
    }

    void function(int depth) {
        if (!allowFunctions) luaL_error(state, "pluto: functions are not accepted here");
        const std::string_view code = string();
        // A Lua binary chunk begins with the escape byte, so source text is refused here.
        if (code.empty() || code[0] != '\033') damaged();
        // A load failure is raised with the message luaL_loadbuffer left on the stack.
        if (luaL_loadbuffer(state, code.data(), code.size(), "=pluto")) lua_error(state);
        remember();
        const int function = lua_gettop(state);
        const int count = byte();
        for (int i = 1; i <= count; ++i) {
            value(depth + 1);
            // lua_setupvalue fails when the index passes the loaded function's upvalue count, so a
            // count byte larger than the function's real count is treated as damaged.
            if (!lua_setupvalue(state, function, i)) damaged();
        }
    }
};

int unpersistFunction(lua_State* state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    std::size_t length = 0;
    const char* bytes = luaL_checklstring(state, 2, &length);
    // From Lua, functions are accepted, and the permanents table is argument 1.
    return unpersist(state, 1, std::string_view(bytes, length), true);
}

const luaL_Reg kFunctions[] = {{"persist", persist}, {"unpersist", unpersistFunction}, {nullptr, nullptr}};

}  // namespace

int unpersist(lua_State* state, int permanentsIndex, std::string_view bytes, bool allowFunctions) {
    // A relative index is made absolute before the reference table is pushed, which would
    // otherwise shift it; for example, with top 3, -1 becomes 3.
    if (permanentsIndex < 0) permanentsIndex = lua_gettop(state) + permanentsIndex + 1;
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) luaL_error(state, "pluto: not persisted data");
    lua_newtable(state);
    Reader reader{state, bytes, permanentsIndex, lua_gettop(state), allowFunctions};
    reader.pos = 4;
    reader.value(0);
    // Trailing bytes after the one value are treated as damage, not ignored.
    if (reader.pos != bytes.size()) reader.damaged();
    // Only the rebuilt value is left above the caller's stack.
    lua_remove(state, reader.references);
    return 1;
}

void openPluto(lua_State* state) {
    // luaL_register leaves the pluto table on the stack, so it is popped here.
    luaL_register(state, "pluto", kFunctions);
    lua_pop(state, 1);
}

}  // namespace selvane
