#include "script/CScriptBlock.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <tuple>
#include <vector>

#include "save/CSerializer.h"

namespace selvane {

// ---------------------------------------------------------------- attributes

// The count starts at kCarving and every storage given back takes one off;
// when the pool moves on it takes off kCarving less the storages it carved,
// which leaves the number still alive. Carving thus costs no atomic
// operation, and the count reaches zero only once the pool has let go and
// the last storage has gone.
struct CScriptAttributes::Slab {
    static constexpr std::int64_t kCarving = std::int64_t{1} << 40;
    std::atomic<std::int64_t> references{kCarving};
};

namespace {

constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
// Where the first storage of a slab starts (past the reference count).
constexpr std::size_t kSlabStart = 16;
// Larger storage gets an allocation of its own rather than leaving much of a
// slab's end unused.
constexpr std::size_t kLargestCarved = kSlabBytes / 16;
// Slabs kept per thread for the next parse: 64 MiB, about what a 10 MB
// scenario uses. None under AddressSanitizer, which can then see a use of
// freed storage once its whole slab has gone.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kKeptSlabs = 0;
#else
constexpr std::size_t kKeptSlabs = 1024;
#endif

// The slabs a thread gave back. Plain data, so that it stays usable while
// the thread's other objects are destroyed; the keeper frees what is kept
// when the thread ends, and slabs given back after that are freed at once.
struct KeptSlabs {
    void* slabs[kKeptSlabs > 0 ? kKeptSlabs : 1];
    std::size_t count;
    bool closed;
};
thread_local KeptSlabs t_kept;

struct SlabKeeper {
    ~SlabKeeper() {
        while (t_kept.count > 0) ::operator delete(t_kept.slabs[--t_kept.count]);
        t_kept.closed = true;
    }
};

KeptSlabs& keptSlabs() {
    thread_local SlabKeeper keeper;  // constructed once, for its destructor
    (void)keeper;
    return t_kept;
}

void* newSlab() {
    KeptSlabs& kept = keptSlabs();
    if (kept.count > 0) return kept.slabs[--kept.count];
    return ::operator new(kSlabBytes);
}

void freeSlab(void* slab) {
    KeptSlabs& kept = keptSlabs();
    if (!kept.closed && kept.count < kKeptSlabs) {
        kept.slabs[kept.count++] = slab;
    } else {
        ::operator delete(slab);
    }
}

}  // namespace

void CScriptAttributes::dropSlab(Slab* slab, std::int64_t references) {
    if (slab->references.fetch_sub(references, std::memory_order_acq_rel) == references) {
        slab->~Slab();
        freeSlab(slab);
    }
}

void CScriptAttributes::Pool::moveOn() {
    if (m_slab) dropSlab(m_slab, Slab::kCarving - m_carved);
    m_slab = nullptr;
}

CScriptAttributes::Pool::~Pool() { moveOn(); }

void* CScriptAttributes::Pool::allocate(std::size_t bytes, Slab*& slab) {
    bytes = (bytes + alignof(Header) - 1) / alignof(Header) * alignof(Header);
    if (bytes > kLargestCarved) {
        slab = nullptr;
        return ::operator new(bytes);
    }
    if (!m_slab || kSlabBytes - m_used < bytes) {
        moveOn();
        static_assert(sizeof(Slab) <= kSlabStart);
        m_slab = new (newSlab()) Slab;
        m_used = kSlabStart;
        m_carved = 0;
    }
    void* place = reinterpret_cast<unsigned char*>(m_slab) + m_used;
    m_used += bytes;
    ++m_carved;
    slab = m_slab;
    return place;
}

CScriptAttributes::CScriptAttributes(std::initializer_list<value_type> items) {
    reserve(items.size());
    for (const value_type& item : items) {
        const std::size_t index = lowerBound(item.first);
        if (index == size() || this->items()[index].first != item.first) insertAt(index, item.first, item.second);
    }
}

CScriptAttributes::CScriptAttributes(const CScriptAttributes& other) {
    if (other.empty()) return;
    reserve(other.size());
    value_type* to = items();
    for (const value_type& item : other) {
        new (to + m_storage->size) value_type(item);
        ++m_storage->size;
    }
}

CScriptAttributes::CScriptAttributes(CScriptAttributes&& other) noexcept {
    if (other.holdsBlockFields()) {
        takePairs(other);
    } else {
        std::swap(m_storage, other.m_storage);
    }
}

CScriptAttributes& CScriptAttributes::operator=(const CScriptAttributes& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size());
    value_type* to = items();
    for (const value_type& item : other) {
        new (to + m_storage->size) value_type(item);
        ++m_storage->size;
    }
    return *this;
}

CScriptAttributes& CScriptAttributes::operator=(CScriptAttributes&& other) noexcept {
    if (this == &other) return *this;
    if (holdsBlockFields() || other.holdsBlockFields()) {
        takePairs(other);
    } else {
        std::swap(m_storage, other.m_storage);
    }
    return *this;
}

void CScriptAttributes::takePairs(CScriptAttributes& other) {
    clear();
    if (other.empty()) return;
    reserve(other.size());
    std::uninitialized_move_n(other.items(), other.size(), items());
    m_storage->size = other.m_storage->size;
    other.clear();
}

void CScriptAttributes::release() {
    if (!m_storage) return;
    clear();
    Slab* slab = m_storage->slab;
    m_storage->~Header();
    if (slab) dropSlab(slab);
    else ::operator delete(m_storage);
    m_storage = nullptr;
}

void CScriptAttributes::clear() {
    if (!m_storage) return;
    std::destroy_n(items(), m_storage->size);
    m_storage->size = 0;
}

void CScriptAttributes::reserve(std::size_t capacity) {
    if (capacity > (m_storage ? m_storage->capacity : 0)) grow(capacity);
}

void CScriptAttributes::reserve(std::size_t capacity, Pool& pool) {
    if (!m_storage || capacity > m_storage->capacity) grow(capacity, &pool);
}

void CScriptAttributes::grow(std::size_t count, Pool* pool) {
    const std::size_t bytes = sizeof(Header) + count * sizeof(value_type);
    Slab* slab = nullptr;
    auto* storage = new (pool ? pool->allocate(bytes, slab) : ::operator new(bytes)) Header;
    storage->slab = slab;
    storage->capacity = static_cast<std::uint32_t>(count);
    if (m_storage) {
        auto* to = reinterpret_cast<value_type*>(reinterpret_cast<unsigned char*>(storage) + sizeof(Header));
        std::uninitialized_move_n(items(), m_storage->size, to);
        storage->size = m_storage->size;
        storage->name = std::move(m_storage->name);
        storage->sourceName = std::move(m_storage->sourceName);
        release();
    }
    m_storage = storage;
}

std::size_t CScriptAttributes::lowerBound(std::string_view name) const {
    const value_type* first = items();
    const value_type* found = std::lower_bound(first, first + size(), name, [](const value_type& item, std::string_view key) {
        return std::string_view(item.first) < key;
    });
    return static_cast<std::size_t>(found - first);
}

CScriptAttributes::value_type& CScriptAttributes::insertAt(std::size_t index, std::string_view name, std::string value) {
    const std::size_t count = size();
    if (count == (m_storage ? m_storage->capacity : 0)) grow(std::max<std::size_t>(count + 1, count * 2));
    value_type* first = items();
    if (index == count) {
        new (first + count) value_type(std::piecewise_construct, std::forward_as_tuple(name),
                                       std::forward_as_tuple(std::move(value)));
    } else {
        new (first + count) value_type(std::move(first[count - 1]));
        std::move_backward(first + index, first + count - 1, first + count);
        first[index].first.assign(name);
        first[index].second = std::move(value);
    }
    ++m_storage->size;
    return first[index];
}

const std::string* CScriptAttributes::find(std::string_view name) const {
    const std::size_t index = lowerBound(name);
    if (index == size() || items()[index].first != name) return nullptr;
    return &items()[index].second;
}

std::string* CScriptAttributes::find(std::string_view name) {
    return const_cast<std::string*>(std::as_const(*this).find(name));
}

void CScriptAttributes::set(std::string_view name, std::string value) {
    const std::size_t index = lowerBound(name);
    if (index < size() && items()[index].first == name) {
        items()[index].second = std::move(value);
    } else {
        insertAt(index, name, std::move(value));
    }
}

std::string& CScriptAttributes::operator[](std::string_view name) {
    const std::size_t index = lowerBound(name);
    if (index < size() && items()[index].first == name) return items()[index].second;
    return insertAt(index, name, std::string()).second;
}

bool CScriptAttributes::erase(std::string_view name) {
    const std::size_t index = lowerBound(name);
    if (index == size() || items()[index].first != name) return false;
    value_type* first = items();
    std::move(first + index + 1, first + size(), first + index);
    std::destroy_at(first + size() - 1);
    --m_storage->size;
    return true;
}

CScriptAttributes CScriptAttributes::extract(Pool& pool, std::size_t spare) {
    CScriptAttributes result;
    result.grow(size() + spare, &pool);
    if (empty()) return result;
    std::uninitialized_move_n(items(), size(), result.items());
    result.m_storage->size = m_storage->size;
    clear();
    return result;
}

bool CScriptAttributes::operator==(const CScriptAttributes& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

// ---------------------------------------------------------------- block

namespace {
// The empty name, ready before any static constructor can ask for it (a
// constinit std::string is not a constant in every standard library).
const std::string& none() {
    static const std::string value;
    return value;
}
}  // namespace

CScriptBlock::CScriptBlock(std::string name, Attributes attributes, int line)
    : m_attributes(std::move(attributes)), m_line(line) {
    setName(std::move(name));
}

CScriptBlock::CScriptBlock(const CScriptBlock& other)
    : ISerializable(other), m_attributes(other.m_attributes), m_line(other.m_line) {
    setName(other.name());
    setSourceName(other.sourceName());
}

CScriptBlock& CScriptBlock::operator=(const CScriptBlock& other) {
    if (this != &other) {
        m_attributes = other.m_attributes;
        setName(other.name());
        setSourceName(other.sourceName());
        m_line = other.m_line;
    }
    return *this;
}

const std::string& CScriptBlock::name() const {
    return m_attributes.m_storage ? m_attributes.m_storage->name : none();
}

void CScriptBlock::setName(std::string name) {
    if (name.empty() && !m_attributes.m_storage) return;
    m_attributes.storage().name = std::move(name);
}

const std::string& CScriptBlock::sourceName() const {
    const auto* storage = m_attributes.m_storage;
    return storage && storage->sourceName ? *storage->sourceName : none();
}

void CScriptBlock::setSourceName(std::string name) {
    if (name.empty()) {
        if (m_attributes.m_storage) m_attributes.m_storage->sourceName.reset();
    } else {
        m_attributes.storage().sourceName = std::make_unique<std::string>(std::move(name));
    }
}

std::string CScriptBlock::get(std::string_view name) const {
    const std::string* value = find(name);
    return value ? *value : std::string();
}

void CScriptBlock::serialize(CSerializer& serializer) const {
    serializer.put(2, static_cast<std::int32_t>(m_line));
    serializer.put(3, name());
    // Written as a list of pairs in name order: the same bytes a map gives.
    serializer.put(4, std::vector<std::pair<std::string, std::string>>(m_attributes.begin(), m_attributes.end()));
}

void CScriptBlock::deserialize(CSerializer& serializer) {
    std::int32_t line = m_line;
    if (!serializer.get(2, line)) m_line = line;
    std::string name = this->name();
    if (!serializer.get(3, name)) setName(std::move(name));
    // Read through a map, which sorts the names and keeps the last of equal
    // ones, whatever order a file holds them in.
    std::map<std::string, std::string> attributes;
    if (!serializer.get(4, attributes)) {
        m_attributes.clear();
        m_attributes.reserve(attributes.size());
        for (auto& [name, value] : attributes) m_attributes.set(name, std::move(value));
    }
    std::int32_t kind = -1;
    if (!serializer.get(1, kind) && kind == 0) {
        m_attributes.set("data", this->name());
        setName("print");
    }
}

}  // namespace selvane
