#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "save/ISerializable.h"

namespace selvane {

// The attributes of one tag, kept in byte order of their names. A scenario
// makes hundreds of thousands of blocks with a handful of attributes each, so
// the pairs sit in one allocation behind a single pointer instead of a tree
// node apiece. The allocation also holds the name of the block that owns the
// attributes, which keeps a block three words long: the blocks of a large
// scenario, the allocations and the fresh pages under them were most of the
// time of a parse.
//
// Iterating gives std::pair<std::string, std::string>; values may be rewritten
// in place, names must not be (the order depends on them). Copying and
// assigning carry the pairs only, never the owning block's name.
class CScriptAttributes {
    struct Slab;

public:
    using value_type = std::pair<std::string, std::string>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    // Storage for the attributes of many blocks carved from 64 KiB slabs,
    // for a parser that makes them by the hundred thousand: one allocation
    // per slab instead of one per block. A slab goes back when the last
    // attributes carved from it go, wherever they were moved to; attributes
    // that outgrow their place move to storage of their own. Slabs given
    // back are kept for the thread's next parse, up to a bound: fresh memory
    // costs more than parsing into it (the first write to each page traps
    // into the kernel), and a game parses scenario after scenario.
    class Pool {
    public:
        Pool() = default;
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;
        ~Pool();

    private:
        friend class CScriptAttributes;
        void* allocate(std::size_t bytes, Slab*& slab);
        // Lets go of the slab being carved.
        void moveOn();

        Slab* m_slab = nullptr;
        std::size_t m_used = 0;
        std::int64_t m_carved = 0;
    };

    CScriptAttributes() = default;
    // Like a map built from the same list: sorted, and of equal names the
    // first one stays.
    CScriptAttributes(std::initializer_list<value_type> items);
    CScriptAttributes(const CScriptAttributes& other);
    CScriptAttributes(CScriptAttributes&& other) noexcept;
    CScriptAttributes& operator=(const CScriptAttributes& other);
    CScriptAttributes& operator=(CScriptAttributes&& other) noexcept;
    ~CScriptAttributes() { release(); }

    std::size_t size() const { return m_storage ? m_storage->size : 0; }
    bool empty() const { return size() == 0; }
    iterator begin() { return items(); }
    iterator end() { return items() + size(); }
    const_iterator begin() const { return items(); }
    const_iterator end() const { return items() + size(); }

    // The value, or nullptr when the attribute is absent.
    const std::string* find(std::string_view name) const;
    std::string* find(std::string_view name);
    // Adds the attribute or replaces its value.
    void set(std::string_view name, std::string value);
    // The value, added empty when absent.
    std::string& operator[](std::string_view name);
    // True when the attribute was there.
    bool erase(std::string_view name);
    void clear();
    void reserve(std::size_t capacity);
    // The same with new storage taken from `pool`, made even for no pairs
    // (a block keeps its name there).
    void reserve(std::size_t capacity, Pool& pool);
    // Moves the attributes into storage from `pool` with room for `spare`
    // more, and leaves this one empty with its storage kept, for a parser
    // that collects the attributes of tag after tag in the same place.
    CScriptAttributes extract(Pool& pool, std::size_t spare = 0);

    bool operator==(const CScriptAttributes& other) const;

private:
    friend class CScriptBlock;

    // The pairs follow the header, which is aligned as they need. `name` and
    // `sourceName` belong to the owning block; they stay empty otherwise.
    struct alignas(value_type) Header {
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
        Slab* slab = nullptr;  // nullptr for storage of its own
        std::string name;
        std::unique_ptr<std::string> sourceName;
    };
    static_assert(sizeof(Header) % alignof(value_type) == 0);

    value_type* items() const {
        return m_storage ? reinterpret_cast<value_type*>(reinterpret_cast<unsigned char*>(m_storage) + sizeof(Header))
                         : nullptr;
    }
    // The first position whose name is not below `name`.
    std::size_t lowerBound(std::string_view name) const;
    // Room for `count` pairs, from `pool` when given; existing pairs are
    // moved over.
    void grow(std::size_t count, Pool* pool = nullptr);
    value_type& insertAt(std::size_t index, std::string_view name, std::string value);
    // Gives up the storage and every pair in it.
    void release();
    // Takes `references` off the slab's count and frees it at zero.
    static void dropSlab(Slab* slab, std::int64_t references = 1);
    // True when the storage holds a block's name or source name, which must
    // stay with the block when the pairs move elsewhere.
    bool holdsBlockFields() const { return m_storage && (!m_storage->name.empty() || m_storage->sourceName); }
    // Moves the pairs of `other` in after clearing these.
    void takePairs(CScriptAttributes& other);
    Header& storage() {
        if (!m_storage) grow(0);
        return *m_storage;
    }

    Header* m_storage = nullptr;
};

// One parsed tag: its name, its attributes ordered by name in byte order, and
// the source line current when the parser completed it. Text becomes a block
// named "print" whose "data" attribute holds the text.
//
// Saved as tag 2 the line, tag 3 the name, tag 4 the attributes. Older
// engines also wrote tag 1, a block kind: kind 0 was a text block whose text
// sat in the name, so such a block reads back as "print" with that "data".
class CScriptBlock : public ISerializable {
public:
    using Attributes = CScriptAttributes;

    CScriptBlock() = default;
    CScriptBlock(std::string name, Attributes attributes, int line);
    CScriptBlock(const CScriptBlock& other);
    CScriptBlock(CScriptBlock&& other) noexcept : ISerializable(other), m_line(other.m_line) {
        std::swap(m_attributes.m_storage, other.m_attributes.m_storage);
    }
    CScriptBlock& operator=(const CScriptBlock& other);
    CScriptBlock& operator=(CScriptBlock&& other) noexcept {
        std::swap(m_attributes.m_storage, other.m_attributes.m_storage);
        m_line = other.m_line;
        return *this;
    }
    ~CScriptBlock() override = default;

    const std::string& name() const;
    void setName(std::string name);

    const Attributes& attributes() const { return m_attributes; }
    Attributes& attributes() { return m_attributes; }
    // The value, or nullptr when the attribute is absent.
    const std::string* find(std::string_view name) const { return m_attributes.find(name); }
    // The value, or "" when the attribute is absent.
    std::string get(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    // Adds the attribute or replaces its value.
    void set(std::string_view name, std::string value) { m_attributes.set(name, std::move(value)); }

    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

    // Where a block inserted by the engine (negative line) came from; empty
    // for blocks read from a scenario file.
    const std::string& sourceName() const;
    void setSourceName(std::string name);

    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    bool operator==(const CScriptBlock& other) const {
        return name() == other.name() && m_attributes == other.m_attributes && m_line == other.m_line;
    }

private:
    // Also holds the name and source name (see CScriptAttributes).
    Attributes m_attributes;
    int m_line = 0;
};

}  // namespace selvane
