#include "save/CSerializer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "save/ISerializerExtension.h"

namespace selvane {

// One object's scope. Writing: its base and tag table (and, in the legacy
// layout, its own data, which becomes a record when it closes). Reading: the
// data window it may read and its tag lookup (absolute offsets).
struct CSerializer::Scope {
    std::size_t base = 0;
    std::size_t limit = 0;     // reading: end of readable data
    std::size_t furthest = 0;  // reading: furthest position read inside
    std::size_t end = 0;       // legacy reading: end of the object's record
    std::uint32_t closing = 0; // reading: its place in the writer's closing order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // writing, in recording order
    std::unordered_map<std::uint32_t, std::uint32_t> lookup;       // writing: tag -> index; reading: tag -> offset
    std::vector<std::uint8_t> data;                                 // legacy writing

    // Writing: the index of the tag's entry, or npos. Most objects have a
    // handful of fields, so the hash map is only built for large ones.
    std::size_t findEntry(std::uint32_t tag) const {
        if (entries.size() <= kLinearEntries) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == tag) return i;
            return std::string::npos;
        }
        const auto found = lookup.find(tag);
        return found == lookup.end() ? std::string::npos : found->second;
    }
    void record(std::uint32_t tag, std::uint32_t offset) {
        if (const std::size_t at = findEntry(tag); at != std::string::npos) {
            entries[at].second = offset;
            return;
        }
        entries.emplace_back(tag, offset);
        if (entries.size() == kLinearEntries + 1) {
            for (std::size_t i = 0; i < entries.size(); ++i) lookup.emplace(entries[i].first, static_cast<std::uint32_t>(i));
        } else if (entries.size() > kLinearEntries + 1) {
            lookup.emplace(tag, static_cast<std::uint32_t>(entries.size() - 1));
        }
    }
    void forget(std::uint32_t tag) {  // only the last recorded entry
        entries.pop_back();
        lookup.erase(tag);
    }
    static constexpr std::size_t kLinearEntries = 16;
};

// A scope the writer has closed: all the table needs.
struct CSerializer::ClosedScope {
    std::uint32_t base = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
};

// A scope of the table not yet entered by the reader.
struct CSerializer::QueuedScope {
    std::uint32_t base = 0;
    std::uint32_t closing = 0;
    bool entered = false;
    std::unordered_map<std::uint32_t, std::uint32_t> lookup;
};

namespace {

std::uint32_t loadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

CSerializer::CSerializer(std::size_t minimumChunkSize, bool untagged)
    : m_mode(Mode::Write), m_untagged(untagged), m_stream(std::make_unique<CBinaryStream>(minimumChunkSize)) {
    m_scopes.emplace_back();
}

CSerializer CSerializer::legacyWriter(bool untagged) {
    CSerializer writer(1024, untagged);
    writer.m_mode = Mode::LegacyWrite;
    return writer;
}

CSerializer::CSerializer(CMemory block, Mode mode, bool untagged)
    : m_mode(mode == Mode::LegacyRead ? Mode::LegacyRead : Mode::Read),
      m_untagged(untagged),
      m_stream(std::make_unique<CBinaryStream>(std::move(block))) {
    const std::size_t size = m_stream->block().size();
    Scope root;
    if (m_untagged) {
        root.limit = size;
    } else if (m_mode == Mode::LegacyRead) {
        // The root's table sits at offset 0 with no length before it: the
        // root spans the whole stream.
        if (readLegacyTable(0, size, root)) root = Scope{};
    } else if (loadTables()) {
        root = Scope{};
    } else {
        return;  // loadTables pushed the root
    }
    m_scopes.push_back(std::move(root));
    m_stream->seek(m_scopes.back().base);
}

CSerializer::CSerializer(CSerializer&&) noexcept = default;
CSerializer& CSerializer::operator=(CSerializer&&) noexcept = default;
CSerializer::~CSerializer() = default;

// The current layout ends with: uint32 scope count, per scope uint32 base,
// uint32 entry count, entries (uint32 tag, uint32 offset), then uint32 T, the
// offset of that table. Damaged tables are refused as a whole (every field
// then reads as missing); entries pointing past the data are dropped.
bool CSerializer::loadTables() {
    const CMemory& block = m_stream->block();
    const std::size_t size = block.size();
    if (size < 8) return true;
    const std::uint8_t* bytes = block.data();
    const std::size_t tableEnd = size - 4;
    const std::size_t table = loadU32(bytes + tableEnd);
    if (table > tableEnd - 4) return true;
    std::size_t at = table;
    const std::uint32_t count = loadU32(bytes + at);
    at += 4;
    if (count == 0 || count > (tableEnd - at) / 8) return true;
    std::vector<QueuedScope> scopes;
    scopes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (tableEnd - at < 8) return true;
        QueuedScope scope;
        scope.base = loadU32(bytes + at);
        scope.closing = i;
        const std::uint32_t entries = loadU32(bytes + at + 4);
        at += 8;
        if (entries > (tableEnd - at) / 8) return true;
        for (std::uint32_t e = 0; e < entries; ++e, at += 8) {
            const std::uint32_t offset = loadU32(bytes + at + 4);
            if (offset <= table) scope.lookup.insert_or_assign(loadU32(bytes + at), offset);
        }
        if (scope.base <= table) scopes.push_back(std::move(scope));
    }
    // The root closes last.
    if (scopes.empty() || scopes.back().closing != count - 1) return true;
    m_dataEnd = table;
    Scope root;
    root.base = scopes.back().base;
    root.limit = table;
    root.furthest = root.base;
    root.lookup = std::move(scopes.back().lookup);
    root.closing = count - 1;
    scopes.pop_back();
    std::sort(scopes.begin(), scopes.end(), [](const QueuedScope& a, const QueuedScope& b) {
        return a.base != b.base ? a.base < b.base : a.closing < b.closing;
    });
    m_queue = std::move(scopes);
    m_unentered = m_queue.size();
    m_scopes.push_back(std::move(root));
    return false;
}

// The legacy layout stores each object with its table in front of its
// data: uint32 base, uint32 entry count, entries (uint32 tag, uint32 offset),
// then the data; base and offsets are relative to the table's start. The root
// table starts at offset 0; a nested object is preceded by uint32 V, the length
// of its table and data, so its table starts just after V.
bool CSerializer::enterLegacyRecord(std::size_t at, Scope& into) const {
    const std::size_t limit = m_scopes.back().limit;
    if (at > limit || limit - at < 4) return true;
    const std::size_t start = at + 4;
    const std::uint32_t length = loadU32(m_stream->block().data() + at);
    if (length > limit - start) return true;
    return readLegacyTable(start, start + length, into);
}

bool CSerializer::readLegacyTable(std::size_t origin, std::size_t limit, Scope& into) const {
    const std::uint8_t* bytes = m_stream->block().data();
    if (limit < origin || limit - origin < 8) return true;
    const std::size_t length = limit - origin;
    const std::uint32_t base = loadU32(bytes + origin);
    const std::uint32_t entries = loadU32(bytes + origin + 4);
    if (entries > (length - 8) / 8) return true;
    const std::size_t tableSize = 8 + 8 * static_cast<std::size_t>(entries);
    if (base < tableSize || base > length) return true;
    into = Scope{};
    into.base = origin + base;
    into.limit = limit;
    into.end = limit;
    into.furthest = into.base;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint8_t* entry = bytes + origin + 8 + 8 * e;
        const std::uint32_t offset = loadU32(entry + 4);
        if (offset >= base && offset <= length) into.lookup.insert_or_assign(loadU32(entry), origin + offset);
    }
    return false;
}

std::size_t CSerializer::position() const {
    if (m_mode == Mode::Write) return m_stream->size();
    if (m_mode == Mode::LegacyWrite) return m_scopes.back().data.size();
    return m_stream->tell();
}

bool CSerializer::restore(std::size_t at) {
    if (isReading()) m_stream->seek(at);
    return true;
}

std::size_t CSerializer::remaining() const {
    if (isWriting()) return 0;
    const std::size_t at = m_stream->tell();
    const std::size_t limit = m_scopes.back().limit;
    return at < limit ? limit - at : 0;
}

std::size_t CSerializer::elementBound(std::size_t elementSize, bool objects) const {
    const std::size_t left = remaining();
    if (!objects) return left / elementSize;
    if (m_untagged) return elementSize ? left / elementSize : left;
    if (m_mode == Mode::LegacyRead) return left / (12 + elementSize);
    return elementSize ? std::min(m_unentered, left / elementSize) : m_unentered;
}

bool CSerializer::mark(std::uint32_t tag, bool open) {
    if (isWriting()) {
        if (m_untagged) return false;
        if (tag != 0) m_scopes.back().record(tag, static_cast<std::uint32_t>(position()));
        if (open) openWriteScope();
        return false;
    }
    if (open) return enterScope(tag);
    if (tag == 0 || m_untagged) return false;
    const auto& lookup = m_scopes.back().lookup;
    const auto found = lookup.find(tag);
    if (found == lookup.end()) return true;
    m_stream->seek(found->second);
    return false;
}

void CSerializer::openWriteScope() {
    Scope scope;
    scope.base = position();
    m_scopes.push_back(std::move(scope));
}

bool CSerializer::enterScope(std::uint32_t tag) {
    Scope& parent = m_scopes.back();
    std::size_t at = m_stream->tell();
    if (!m_untagged && tag != 0) {
        const auto found = parent.lookup.find(tag);
        if (found == parent.lookup.end()) return true;
        at = found->second;
    }
    Scope scope;
    if (m_untagged) {
        scope.base = at;
        scope.limit = parent.limit;
    } else if (m_mode == Mode::LegacyRead) {
        if (enterLegacyRecord(at, scope)) return true;
    } else {
        // A damaged table without a scope here reads as an object whose
        // fields are all missing.
        if (const auto index = pickQueuedScope(at, parent.closing)) {
            QueuedScope& queued = m_queue[*index];
            queued.entered = true;
            scope.lookup = std::move(queued.lookup);
            scope.closing = queued.closing;
            --m_unentered;
        } else {
            scope.closing = parent.closing;
        }
        scope.base = at;
        scope.limit = m_dataEnd;
    }
    scope.furthest = scope.base;
    m_stream->seek(scope.base);
    m_scopes.push_back(std::move(scope));
    return false;
}

// Scopes sharing a base are either nested (an object whose first field is an
// object: the inner one closes first) or siblings after an element that wrote
// nothing. A scope that recorded tagged fields wrote bytes, so a later scope
// at the same base can only enclose it: step outwards over such scopes.
// Only scopes that closed before the current one can lie inside it.
std::optional<std::size_t> CSerializer::pickQueuedScope(std::size_t at, std::uint32_t closedBefore) {
    constexpr int maxSteps = 256;  // bounds the work a hostile table can cause
    auto cursor = m_queueCursor.find(static_cast<std::uint32_t>(at));
    if (cursor == m_queueCursor.end()) {
        const auto first = std::lower_bound(m_queue.begin(), m_queue.end(), at,
                                            [](const QueuedScope& q, std::size_t base) { return q.base < base; });
        cursor = m_queueCursor.emplace(static_cast<std::uint32_t>(at), first - m_queue.begin()).first;
    }
    std::size_t& first = cursor->second;
    const auto inGroup = [&](std::size_t i) { return i < m_queue.size() && m_queue[i].base == at; };
    while (inGroup(first) && m_queue[first].entered) ++first;
    int steps = 0;
    const auto nextCandidate = [&](std::size_t i) -> std::optional<std::size_t> {
        for (; inGroup(i) && steps < maxSteps; ++i, ++steps)
            if (!m_queue[i].entered && m_queue[i].closing < closedBefore) return i;
        return std::nullopt;
    };
    auto chosen = nextCandidate(first);
    while (chosen && !m_queue[*chosen].lookup.empty()) {
        const auto outer = nextCandidate(*chosen + 1);
        if (!outer) break;
        chosen = outer;
    }
    return chosen;
}

void CSerializer::close() {
    if (m_untagged || m_scopes.size() <= 1) return;
    if (isWriting()) {
        closeWriteScope();
        return;
    }
    // Reading continues after the object: at the end of its record, or (the
    // current layout has no object lengths) at the furthest byte read in it.
    const Scope child = std::move(m_scopes.back());
    m_scopes.pop_back();
    Scope& parent = m_scopes.back();
    const std::size_t next = m_mode == Mode::LegacyRead ? child.end : child.furthest;
    parent.furthest = std::max(parent.furthest, next);
    m_stream->seek(next);
}

void CSerializer::closeWriteScope() {
    Scope scope = std::move(m_scopes.back());
    m_scopes.pop_back();
    if (m_mode == Mode::Write) {
        m_closed.push_back(ClosedScope{static_cast<std::uint32_t>(scope.base), std::move(scope.entries)});
        return;
    }
    const auto tableSize = static_cast<std::uint32_t>(8 + 8 * scope.entries.size());
    const bool root = m_scopes.empty();
    std::vector<std::uint8_t> record;
    record.reserve(4 + tableSize + scope.data.size());
    if (!root) appendU32(record, static_cast<std::uint32_t>(tableSize + scope.data.size()));
    appendU32(record, tableSize);
    appendU32(record, static_cast<std::uint32_t>(scope.entries.size()));
    for (const auto& [tag, offset] : scope.entries) {
        appendU32(record, tag);
        appendU32(record, tableSize + offset);
    }
    record.insert(record.end(), scope.data.begin(), scope.data.end());
    if (root) {
        scope.data = std::move(record);  // the finished root
        m_scopes.push_back(std::move(scope));
        return;
    }
    auto& into = m_scopes.back().data;
    into.insert(into.end(), record.begin(), record.end());
}

void CSerializer::writeBytes(const void* data, std::size_t n) {
    if (!isWriting() || n == 0) return;
    if (m_mode == Mode::Write) {
        m_stream->write(data, n);
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        auto& into = m_scopes.back().data;
        into.insert(into.end(), bytes, bytes + n);
    }
}

bool CSerializer::readBytes(void* data, std::size_t n) {
    if (isWriting() || n > remaining()) return true;
    if (m_stream->read(data, n)) return true;
    Scope& scope = m_scopes.back();
    scope.furthest = std::max(scope.furthest, m_stream->tell());
    return false;
}

CMemory CSerializer::finish() {
    if (!isWriting()) return m_stream->block();
    if (m_mode == Mode::LegacyWrite) {
        if (!m_untagged) {
            while (m_scopes.size() > 1) closeWriteScope();
            closeWriteScope();
        }
        const auto& bytes = m_scopes.back().data;
        return CMemory::copyOf(bytes.data(), bytes.size());
    }
    if (!m_untagged) {
        while (m_scopes.size() > 1) closeWriteScope();
        const auto table = static_cast<std::uint32_t>(m_stream->size());
        closeWriteScope();
        m_stream->writeU32(static_cast<std::uint32_t>(m_closed.size()));
        for (const ClosedScope& scope : m_closed) {
            m_stream->writeU32(scope.base);
            m_stream->writeU32(static_cast<std::uint32_t>(scope.entries.size()));
            for (const auto& [tag, offset] : scope.entries) {
                m_stream->writeU32(tag);
                m_stream->writeU32(offset);
            }
        }
        m_stream->writeU32(table);
        m_closed.clear();
        m_scopes.emplace_back();
    }
    return m_stream->finish();
}

// --- values ---

namespace {

template <std::size_t N>
void storeLittle(std::uint8_t (&out)[N], std::uint64_t value) {
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void CSerializer::put(std::uint32_t tag, bool value) { put(tag, static_cast<std::uint8_t>(value ? 1 : 0)); }

void CSerializer::put(std::uint32_t tag, std::uint8_t value) {
    mark(tag);
    writeBytes(&value, 1);
}

void CSerializer::put(std::uint32_t tag, std::int32_t value) { put(tag, static_cast<std::uint32_t>(value)); }

void CSerializer::put(std::uint32_t tag, std::uint32_t value) {
    mark(tag);
    std::uint8_t bytes[4];
    storeLittle(bytes, value);
    writeBytes(bytes, 4);
}

void CSerializer::put(std::uint32_t tag, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    put(tag, bits);
}

void CSerializer::put(std::uint32_t tag, std::string_view value) {
    put(tag, static_cast<std::uint32_t>(value.size()));
    writeBytes(value.data(), value.size());
}

bool CSerializer::get(std::uint32_t tag, bool& value) {
    std::uint8_t byte = 0;
    if (get(tag, byte)) return true;
    value = byte != 0;
    return false;
}

bool CSerializer::get(std::uint32_t tag, std::uint8_t& value) {
    return mark(tag) || readBytes(&value, 1);
}

bool CSerializer::get(std::uint32_t tag, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (get(tag, raw)) return true;
    value = static_cast<std::int32_t>(raw);
    return false;
}

bool CSerializer::get(std::uint32_t tag, std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (mark(tag) || readBytes(bytes, 4)) return true;
    value = loadU32(bytes);
    return false;
}

bool CSerializer::get(std::uint32_t tag, float& value) {
    std::uint32_t bits = 0;
    if (get(tag, bits)) return true;
    std::memcpy(&value, &bits, 4);
    return false;
}

// A length larger than what remains keeps the old value: damaged files must
// never turn into huge allocations.
bool CSerializer::get(std::uint32_t tag, std::string& value) {
    if (mark(tag)) return true;
    const std::size_t start = position();
    std::uint32_t length = 0;
    if (get(0, length) || length > remaining()) return restore(start);
    std::string bytes(length, '\0');
    readBytes(bytes.data(), length);
    value = std::move(bytes);
    return false;
}

void CSerializer::put(std::uint32_t tag, const std::set<std::int32_t>& values) {
    mark(tag);
    putCount(values.size());
    for (std::int32_t value : values) put(0, value);
}

bool CSerializer::get(std::uint32_t tag, std::set<std::int32_t>& values) {
    return getElements(tag, values, 4, false, [](CSerializer& in, std::set<std::int32_t>& out) {
        std::int32_t value = 0;
        if (in.get(0, value)) return true;
        out.insert(value);
        return false;
    });
}

void CSerializer::putObject(std::uint32_t tag, const ISerializable& object) {
    mark(tag, true);
    object.serialize(*this);
    close();
}

bool CSerializer::getObject(std::uint32_t tag, ISerializable& object) {
    if (mark(tag, true)) return true;
    object.deserialize(*this);
    close();
    return false;
}

void CSerializer::putElement(const ISerializable& element) { putObject(0, element); }

bool CSerializer::getElement(ISerializable& element) { return getObject(0, element); }

void CSerializer::putAny(std::uint32_t tag, const std::any& value) {
    if (!isWriting()) return;
    // Remember the tag's earlier entry so that a refused value leaves no trace.
    std::optional<std::uint32_t> earlier;
    Scope& parent = m_scopes.back();
    if (const std::size_t at = parent.findEntry(tag); at != std::string::npos) earlier = parent.entries[at].second;
    const std::size_t depth = m_scopes.size();
    mark(tag, true);
    for (const auto& extension : serializerExtensions()) {
        if (extension->write(*this, value)) {
            close();
            return;
        }
    }
    if (m_untagged) return;
    m_scopes.resize(depth);
    Scope& owner = m_scopes.back();
    if (tag == 0) return;
    if (earlier) owner.entries[owner.findEntry(tag)].second = *earlier;
    else owner.forget(tag);
}

bool CSerializer::getAny(std::uint32_t tag, std::any& value) {
    if (mark(tag, true)) return true;
    bool missing = true;
    for (const auto& extension : serializerExtensions()) {
        if (extension->read(*this, value)) {
            missing = false;
            break;
        }
    }
    close();
    return missing;
}

}  // namespace selvane
