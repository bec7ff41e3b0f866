/*
 * Reads the index of a pack archive. findPackArchiveBase locates the archive in the file, which
 * may sit after an executable. readHeader then checks the "pf" magic and version digit. Version 0
 * reads a fixed-size table; later versions read a length-given block, descramble it for some
 * versions and parse it with CSerializer. An entry is kept only when its byte range lies inside
 * the file. For versions with scrambled data, the SHA-1 of the descrambled index block becomes the
 * data key. PackSource reads at absolute offsets from a file or from memory and returns true on
 * failure, as the rest of the code does.
 */
#include "files/PackIndex.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "files/PackScramble.h"
#include "save/CSerializer.h"

namespace selvane {
namespace {

// 'p', 'f', one version digit, then a little-endian 32-bit value.
constexpr std::int64_t kHeaderSize = 7;
// 260 name bytes, then a 4-byte offset and a 4-byte size.
constexpr std::int64_t kVersion0EntrySize = 268;
constexpr std::size_t kVersion0NameSize = 260;

// Little-endian: bytes 01 02 00 00 give 0x201 = 513.
std::uint32_t loadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool readU32At(PackSource& source, std::int64_t offset, std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (source.readAt(offset, bytes, 4)) return true;
    value = loadU32(bytes);
    return false;
}

struct Header {
    std::int64_t base = 0;
    // 0 to 9, from the single ASCII digit.
    int version = 0;
    std::uint32_t value = 0;  // entry count (version 0) or index length
};

bool readHeader(PackSource& source, Header& header) {
    header.base = findPackArchiveBase(source);
    if (header.base < 0) return true;
    std::uint8_t bytes[kHeaderSize];
    if (source.readAt(header.base, bytes, sizeof bytes)) return true;
    // Only a digit is accepted as the version, which keeps it within 0 to 9.
    if (bytes[0] != 'p' || bytes[1] != 'f' || bytes[2] < '0' || bytes[2] > '9') return true;
    header.version = bytes[2] - '0';
    header.value = loadU32(bytes + 3);
    return false;
}

// Versions 5 and 9 appear in both lists and scramble both the index and the data.
bool indexScrambled(int version) { return version == 3 || version == 5 || version == 7 || version == 9; }
bool dataScrambled(int version) { return version == 4 || version == 5 || version == 8 || version == 9; }

// Keeps an entry only when its bytes lie inside the archive file.
void addEntry(PackIndex& index, std::string name, std::int64_t offset, std::int64_t size,
              std::vector<std::string>* problems) {
    // Compares size against fileSize - offset rather than adding offset + size, so huge values
    // cannot overflow. With fileSize 100, offset 90 and size 20, 20 > 10 and the entry is refused.
    if (offset < 0 || size < 0 || offset > index.fileSize || size > index.fileSize - offset) {
        if (problems) problems->push_back(name + ": data outside the archive file");
        return;
    }
    // A repeated name replaces the earlier entry, so the last one in the index wins.
    index.entries.insert_or_assign(name, PackIndex::Entry{PackFileInfo(index.archivePath, offset, size), nullptr});
}

bool readVersion0(PackSource& source, const Header& header, PackIndex& index, std::vector<std::string>* problems) {
    const std::int64_t table = header.base + kHeaderSize;
    // Dividing avoids overflow in value * 268 and refuses counts the file cannot hold. With
    // fileSize 1000 and the table at 7, at most 993 / 268 = 3 entries are allowed.
    if (header.value > (index.fileSize - table) / kVersion0EntrySize) return true;
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(header.value) * kVersion0EntrySize);
    if (source.readAt(table, entries.data(), entries.size())) return true;
    for (std::uint32_t i = 0; i < header.value; ++i) {
        const std::uint8_t* entry = entries.data() + static_cast<std::size_t>(i) * kVersion0EntrySize;
        const auto* name = reinterpret_cast<const char*>(entry);
        // A name ends at its first NUL, or at 260 bytes when there is none.
        const std::size_t length = std::find(name, name + kVersion0NameSize, '\0') - name;
        // Version 0 offsets are relative to the archive base. The parsed versions pass their
        // stored offsets to addEntry unchanged.
        addEntry(index, std::string(name, length), header.base + loadU32(entry + kVersion0NameSize),
                 loadU32(entry + kVersion0NameSize + 4), problems);
    }
    return false;
}

bool readIndexBlock(PackSource& source, const Header& header, std::int64_t fileSize, std::vector<std::uint8_t>& block) {
    const std::int64_t start = header.base + kHeaderSize;
    // The block must fit between its start and the end of the file before any memory is allocated
    // for it.
    if (header.value > fileSize - start) return true;  // a length beyond the file is refused
    block.resize(header.value);
    if (source.readAt(start, block.data(), block.size())) return true;
    // Descrambled in place, so both the parser and the data-key hash see the plain block.
    if (indexScrambled(header.version)) xorWithPackKey(block.data(), block.size(), packIndexKey(), 0);
    return false;
}

// Every field is untagged: version 1 lists name, offset and size in the
// root; versions 2-9 hold a container of directory records keyed by name.
bool parseIndexBlock(const std::vector<std::uint8_t>& block, int version, PackIndex& index,
                     std::vector<std::string>* problems) {
    // Versions up to 5 use the legacy read mode; 6 to 9 use the current one.
    const auto mode = version <= 5 ? CSerializer::Mode::LegacyRead : CSerializer::Mode::Read;
    CSerializer in(CMemory::copyOf(block.data(), block.size()), mode);
    if (version == 1) {
        std::uint32_t count = 0;
        // The count is capped at remaining / 12 before the loop, so a huge count fails at once
        // instead of running on.
        if (in.get(0, count) || count > in.remaining() / 12) return true;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name;
            std::uint32_t offset = 0, size = 0;
            if (in.get(0, name) || in.get(0, offset) || in.get(0, size)) return true;
            addEntry(index, std::move(name), offset, size, problems);
        }
        return false;
    }
    std::vector<std::pair<std::string, PackFileInfo>> records;
    if (in.getObjects(0, records)) return true;
    for (auto& [name, info] : records) {
        // One incomplete record rejects the whole index rather than just that entry.
        if (!info.complete) return true;
        addEntry(index, std::move(name), info.offset, info.size, problems);
    }
    return false;
}

}  // namespace

void PackFileInfo::serialize(CSerializer& out) const {
    out.put(0, archivePath);
    // Offset and size are written as 32-bit values, matching the 32-bit fields deserialize reads.
    out.put(0, static_cast<std::int32_t>(offset));
    out.put(0, static_cast<std::int32_t>(size));
}

void PackFileInfo::deserialize(CSerializer& in) {
    std::string path;
    std::uint32_t newOffset = 0, newSize = 0;
    // complete is false as soon as any field fails. offset and size then keep their earlier
    // values.
    complete = !(in.get(0, path) || in.get(0, newOffset) || in.get(0, newSize));
    if (!complete) return;
    offset = newOffset;
    size = newSize;
}

const PackIndex::Entry* PackIndex::find(std::string_view name) const {
    // entries is keyed by std::string, so the view is copied to look it up.
    const auto found = entries.find(std::string(name));
    return found == entries.end() ? nullptr : &found->second;
}

FilePackSource::FilePackSource(FILE* file) : m_file(file) {
    // The size is measured once, at construction, by seeking to the end. A negative ftello result
    // is clamped to 0.
    if (m_file && ::fseeko(m_file, 0, SEEK_END) == 0) m_size = std::max<std::int64_t>(::ftello(m_file), 0);
}

bool FilePackSource::readAt(std::int64_t offset, void* data, std::size_t n) {
    // Every read seeks first, so no read depends on where the previous one left the file position.
    if (!m_file || offset < 0 || ::fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) return true;
    return std::fread(data, 1, n, m_file) != n;
}

bool MemoryPackSource::readAt(std::int64_t offset, void* data, std::size_t n) {
    // The bounds are checked without computing offset + n, so a large n cannot wrap around.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > m_size || n > m_size - static_cast<std::size_t>(offset))
        return true;
    if (n > 0) std::memcpy(data, m_data + offset, n);
    return false;
}

// For an 'MZ' file, the base is the 32-bit value at offset 28; when that is 0, it is the file's
// last 4 bytes. For an ELF file it is the last 4 bytes. Any other file has its archive at 0.
std::int64_t findPackArchiveBase(PackSource& source) {
    const std::int64_t size = source.size();
    std::uint8_t magic[4] = {};
    // A file under 2 bytes holds no archive. Otherwise magic starts with the first two bytes, and
    // the ELF probe then overwrites it with four.
    if (size < 2 || source.readAt(0, magic, 2)) return -1;
    const bool elf = size >= 4 && !source.readAt(0, magic, 4) && std::memcmp(magic, "\x7F" "ELF", 4) == 0;
    std::uint32_t base = 0;
    if (magic[0] == 'M') {
        if (magic[1] != 'Z' || readU32At(source, 28, base)) return -1;
        if (base == 0 && readU32At(source, size - 4, base)) return -1;
    } else if (elf) {
        if (readU32At(source, size - 4, base)) return -1;
    }
    // A base past the end gives -1. A base equal to the size is accepted, and readHeader's read
    // there then fails.
    return base <= size ? base : -1;
}

std::shared_ptr<PackIndex> readPackIndex(PackSource& source, std::string archivePath,
                                         std::vector<std::string>* problems) {
    Header header;
    if (readHeader(source, header)) return nullptr;
    auto index = std::make_shared<PackIndex>();
    index->archivePath = std::move(archivePath);
    index->version = header.version;
    index->fileSize = source.size();
    index->base = header.base;
    if (header.version == 0) {
        // Version 0 has no scrambling, so no data key is set.
        if (readVersion0(source, header, *index, problems)) return nullptr;
        return index;
    }
    std::vector<std::uint8_t> block;
    if (readIndexBlock(source, header, index->fileSize, block)) return nullptr;
    if (parseIndexBlock(block, header.version, *index, problems)) return nullptr;
    if (dataScrambled(header.version)) {
        index->scrambled = true;
        // The key is hashed from the descrambled block, exactly as it was parsed.
        SHA1(block.data(), block.size(), index->dataKey.data());
    }
    return index;
}

bool isPackArchive(const std::string& nativePath) {
    FILE* file = std::fopen(nativePath.c_str(), "rb");
    if (!file) return false;
    FilePackSource source(file);
    Header header;
    // Only the header is checked; the index itself is not read.
    const bool archive = !readHeader(source, header);
    std::fclose(file);
    return archive;
}

std::string readPackIndexBlock(PackSource& source) {
    Header header;
    std::vector<std::uint8_t> block;
    // An empty string stands for every failure, for version 0, and also for a block that is
    // genuinely empty.
    if (readHeader(source, header) || header.version == 0 || readIndexBlock(source, header, source.size(), block))
        return {};
    return std::string(block.begin(), block.end());
}

}  // namespace selvane
