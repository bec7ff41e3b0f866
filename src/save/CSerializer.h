#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "save/CBinaryStream.h"
#include "save/CMemory.h"
#include "save/ISerializable.h"

namespace selvane {

// The tagged serializer behind every save file and archive index.
//
// Every value may carry a tag (tag 0 = none). The writer records, for each
// object (scope), a table from tag to stream offset; the reader looks fields
// up by tag, so fields may be added, dropped or reordered between versions and
// a missing field keeps its value. Layouts are described in docs/formats.md.
//
// Writing:   CSerializer out;             out.put(3, name); ... out.finish();
// Reading:   CSerializer in(block);       in.get(3, name);  (true = missing)
// Objects:   out.putObject(5, caret);     in.getObject(5, caret);
// Legacy:    CSerializer::legacyWriter() / CSerializer(block, Mode::LegacyRead)
//
// Every `get` returns true when the field is missing or cannot be read whole;
// the target then keeps its value and the position does not move.
class CSerializer {
    template <class T> struct IsPointer : std::false_type {};
    template <class T> struct IsPointer<std::shared_ptr<T>> : std::true_type {};
    template <class T> struct IsPointer<std::unique_ptr<T>> : std::true_type {};
    template <class T> struct IsPair : std::false_type {};
    template <class A, class B> struct IsPair<std::pair<A, B>> : std::true_type {};
    template <class T> struct IsSequence : std::false_type {};
    template <class T> struct IsSequence<std::vector<T>> : std::true_type {};
    template <class T> struct IsSequence<std::deque<T>> : std::true_type {};
    template <class T> struct IsSequence<std::list<T>> : std::true_type {};
    template <class C> static constexpr bool isStringPairs() {
        if constexpr (std::is_same_v<C, std::map<std::string, std::string>>) return true;
        else if constexpr (IsSequence<C>::value)
            return std::is_same_v<typename C::value_type, std::pair<std::string, std::string>>;
        else return false;
    }
    template <class C> static constexpr bool isPlainSequence() {
        if constexpr (IsSequence<C>::value)
            return std::is_same_v<typename C::value_type, std::string> ||
                   std::is_same_v<typename C::value_type, std::int32_t>;
        else
            return false;
    }


public:
    enum class Mode { Write, Read, LegacyRead, LegacyWrite };

    // A writer of the current layout.
    explicit CSerializer(std::size_t minimumChunkSize = 1024, bool untagged = false);
    // A reader of `block` (Mode::Read or Mode::LegacyRead).
    explicit CSerializer(CMemory block, Mode mode = Mode::Read, bool untagged = false);
    // A writer of the legacy layout (each object's table before its data).
    static CSerializer legacyWriter(bool untagged = false);

    CSerializer(CSerializer&&) noexcept;
    CSerializer& operator=(CSerializer&&) noexcept;
    ~CSerializer();

    Mode mode() const { return m_mode; }
    bool isWriting() const { return m_mode == Mode::Write || m_mode == Mode::LegacyWrite; }
    bool isReading() const { return !isWriting(); }
    bool isUntagged() const { return m_untagged; }

    // --- primitives ---
    // Writing: records the current offset under `tag`; with `open`, starts a
    // nested scope there. Reading: looks `tag` up and moves to it (true when
    // missing); with `open`, enters the nested scope (tag 0: the anonymous
    // scope at the current position).
    bool mark(std::uint32_t tag, bool open = false);
    void close();
    void writeBytes(const void* data, std::size_t n);
    // True when fewer than n bytes remain in the current scope (nothing read).
    bool readBytes(void* data, std::size_t n);
    // Bytes left before the end of the current scope's data (reading).
    std::size_t remaining() const;
    // The final block: data followed by the scope tables (current layout), or
    // the root object's record (legacy layout). Writing only, once.
    CMemory finish();

    // --- values ---
    void put(std::uint32_t tag, bool value);
    void put(std::uint32_t tag, std::uint8_t value);
    void put(std::uint32_t tag, std::int32_t value);
    void put(std::uint32_t tag, std::uint32_t value);
    void put(std::uint32_t tag, float value);
    void put(std::uint32_t tag, std::string_view value);
    void put(std::uint32_t tag, const std::string& value) { put(tag, std::string_view(value)); }
    void put(std::uint32_t tag, const char* value) { put(tag, std::string_view(value)); }
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    void put(std::uint32_t tag, E value) { put(tag, static_cast<std::int32_t>(value)); }

    bool get(std::uint32_t tag, bool& value);
    bool get(std::uint32_t tag, std::uint8_t& value);
    bool get(std::uint32_t tag, std::int32_t& value);
    bool get(std::uint32_t tag, std::uint32_t& value);
    bool get(std::uint32_t tag, float& value);
    bool get(std::uint32_t tag, std::string& value);
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    bool get(std::uint32_t tag, E& value) {
        std::int32_t raw = 0;
        if (get(tag, raw)) return true;
        value = static_cast<E>(raw);
        return false;
    }

    // Sequences of strings or int32 (vector, deque, list): count, then each
    // element untagged. Maps string -> string and sets of int32 likewise.
    template <class C, std::enable_if_t<isPlainSequence<C>(), int> = 0>
    void put(std::uint32_t tag, const C& values) {
        mark(tag);
        putCount(values.size());
        for (const auto& value : values) put(0, value);
    }
    template <class C, std::enable_if_t<isPlainSequence<C>(), int> = 0>
    bool get(std::uint32_t tag, C& values) {
        return getElements(tag, values, 4, false, [](CSerializer& in, C& out) {
            typename C::value_type value{};
            if (in.get(0, value)) return true;
            out.push_back(std::move(value));
            return false;
        });
    }
    // String pairs: std::map<string, string>, or a vector of pairs that
    // keeps its order (attribute lists).
    template <class C, std::enable_if_t<isStringPairs<C>(), int> = 0>
    void put(std::uint32_t tag, const C& values) {
        mark(tag);
        putCount(values.size());
        for (const auto& [key, value] : values) {
            put(0, key);
            put(0, value);
        }
    }
    template <class C, std::enable_if_t<isStringPairs<C>(), int> = 0>
    bool get(std::uint32_t tag, C& values) {
        return getElements(tag, values, 8, false, [](CSerializer& in, C& out) {
            std::string key, value;
            if (in.get(0, key) || in.get(0, value)) return true;
            if constexpr (IsSequence<C>::value) out.emplace_back(std::move(key), std::move(value));
            else out.insert_or_assign(std::move(key), std::move(value));
            return false;
        });
    }
    void put(std::uint32_t tag, const std::set<std::int32_t>& values);
    bool get(std::uint32_t tag, std::set<std::int32_t>& values);

    // --- objects ---
    // A nested object: its own scope, entered by tag.
    void putObject(std::uint32_t tag, const ISerializable& object);
    bool getObject(std::uint32_t tag, ISerializable& object);

    // A container of objects: count, then per element its key (maps with
    // string or int32 keys) and the element in its own anonymous scope.
    // Elements may be objects or shared/unique pointers to objects. A present
    // container is replaced as a whole; one that cannot be read is unchanged.
    template <class C>
    void putObjects(std::uint32_t tag, const C& objects) {
        mark(tag);
        putCount(objects.size());
        for (const auto& element : objects) {
            if constexpr (IsPair<std::decay_t<decltype(element)>>::value) {
                put(0, element.first);
                putElement(object(element.second));
            } else {
                putElement(object(element));
            }
        }
    }
    template <class C>
    bool getObjects(std::uint32_t tag, C& objects) {
        using Element = typename C::value_type;
        const std::size_t keySize = IsPair<Element>::value ? 4 : 0;
        return getElements(tag, objects, keySize, true, [](CSerializer& in, C& out) {
            if constexpr (IsPair<Element>::value) {
                std::remove_const_t<typename Element::first_type> key{};
                auto value = makeObject<typename Element::second_type>();
                if (in.get(0, key) || in.getElement(object(value))) return true;
                if constexpr (requires { out.insert_or_assign(std::move(key), std::move(value)); })
                    out.insert_or_assign(std::move(key), std::move(value));
                else
                    out.emplace_back(std::move(key), std::move(value));
            } else {
                auto value = makeObject<Element>();
                if (in.getElement(object(value))) return true;
                out.insert(out.end(), std::move(value));
            }
            return false;
        });
    }

    // A value of dynamic type, handled by the first registered extension that
    // recognises it. A value no extension accepts is not written at all.
    void putAny(std::uint32_t tag, const std::any& value);
    bool getAny(std::uint32_t tag, std::any& value);

    struct Scope;
    struct ClosedScope;
    struct QueuedScope;

private:
    template <class T> static T makeObject() {
        if constexpr (IsPointer<T>::value) return T(new typename T::element_type());
        else return T{};
    }
    template <class T> static auto& object(T& value) {
        if constexpr (std::is_base_of_v<ISerializable, std::remove_const_t<T>>) return value;
        else return *value;
    }

    // Reads a count (bounded by what remains: at least `elementSize` bytes
    // per element, and for objects one scope each), then the elements into a
    // fresh container that replaces `out` only when all of them were read.
    template <class C, class ReadOne>
    bool getElements(std::uint32_t tag, C& out, std::size_t elementSize, bool objects, ReadOne readOne) {
        if (mark(tag)) return true;
        const std::size_t start = position();
        std::uint32_t count = 0;
        if (get(0, count) || count > elementBound(elementSize, objects)) return restore(start);
        C result;
        for (std::uint32_t i = 0; i < count; ++i)
            if (readOne(*this, result)) return restore(start);
        out = std::move(result);
        return false;
    }

    void putCount(std::size_t count) { put(0, static_cast<std::uint32_t>(count)); }
    void putElement(const ISerializable& element);
    bool getElement(ISerializable& element);
    std::size_t elementBound(std::size_t elementSize, bool objects) const;
    std::size_t position() const;
    bool restore(std::size_t position);
    bool enterScope(std::uint32_t tag);
    std::optional<std::size_t> pickQueuedScope(std::size_t at, std::uint32_t closedBefore);
    void openWriteScope();
    void closeWriteScope();
    bool loadTables();
    bool enterLegacyRecord(std::size_t at, Scope& into) const;
    bool readLegacyTable(std::size_t origin, std::size_t limit, Scope& into) const;

    Mode m_mode;
    bool m_untagged;
    std::unique_ptr<CBinaryStream> m_stream;
    std::vector<Scope> m_scopes;
    std::vector<ClosedScope> m_closed;
    std::vector<QueuedScope> m_queue;
    std::unordered_map<std::uint32_t, std::size_t> m_queueCursor;
    std::size_t m_unentered = 0;
    std::size_t m_dataEnd = 0;
};

}  // namespace selvane
