#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/PackKey.h"
#include "save/ISerializable.h"

namespace selvane {

// Where one entry's bytes are: the archive file that holds them (engine
// name), the absolute position in that file and the length. Also the
// directory record of archive indexes of versions 2-9 (path, offset, size).
class PackFileInfo : public ISerializable {
public:
    PackFileInfo() = default;
    PackFileInfo(std::string archivePath, std::int64_t offset, std::int64_t size)
        : archivePath(std::move(archivePath)), offset(offset), size(size) {}

    void serialize(CSerializer& out) const override;
    void deserialize(CSerializer& in) override;

    std::string archivePath;
    std::int64_t offset = 0;
    std::int64_t size = 0;
    // Set by deserialize when all three fields were present.
    bool complete = false;
};

// The index of one archive merged with its patches: entry name (exact bytes,
// `\` separators) -> where its bytes are. Shared by every open file.
struct PackIndex {
    struct Entry {
        PackFileInfo info;
        // The archive holding the bytes when it is not this one (a patch):
        // its own scrambled flag and data key descramble them.
        std::shared_ptr<const PackIndex> holder;
    };

    std::string archivePath;  // engine name it was opened by
    std::string nativePath;   // the normalised operating-system path
    int version = 0;
    std::int64_t fileSize = 0;
    std::int64_t base = 0;  // where the archive starts (after an executable)
    bool scrambled = false;
    PackKey dataKey{};
    std::unordered_map<std::string, Entry> entries;

    // The entry and the index whose key descrambles it; null when absent.
    const Entry* find(std::string_view name) const;
    const PackIndex& holderOf(const Entry& entry) const { return entry.holder ? *entry.holder : *this; }
};

// Random access to archive bytes, so that the same parser reads files on
// disk and memory (fuzzing, tests).
class PackSource {
public:
    virtual ~PackSource() = default;
    virtual std::int64_t size() const = 0;
    // True when fewer than n bytes could be read at `offset`.
    virtual bool readAt(std::int64_t offset, void* data, std::size_t n) = 0;
};

class FilePackSource : public PackSource {
public:
    explicit FilePackSource(FILE* file);  // not owned
    std::int64_t size() const override { return m_size; }
    bool readAt(std::int64_t offset, void* data, std::size_t n) override;

private:
    FILE* m_file;
    std::int64_t m_size = 0;
};

class MemoryPackSource : public PackSource {
public:
    MemoryPackSource(const void* data, std::size_t size) : m_data(static_cast<const std::uint8_t*>(data)), m_size(size) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(m_size); }
    bool readAt(std::int64_t offset, void* data, std::size_t n) override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// Where an archive starts in a file: 0 for a plain archive; for an
// executable ("MZ": the value at offset 28, or when that is 0 the last 4
// bytes; ELF: the last 4 bytes). -1 when the file is no archive.
std::int64_t findPackArchiveBase(PackSource& source);

// Reads the header and index of the archive in `source` (patches are not
// merged here). Entries whose bytes lie outside the file are left out and
// reported in `problems` when given. Null when the file is no archive or its
// index is damaged. `archivePath` becomes every entry's archive path.
std::shared_ptr<PackIndex> readPackIndex(PackSource& source, std::string archivePath,
                                         std::vector<std::string>* problems = nullptr);

// Whether the file at the operating-system path holds an archive (start-up
// uses it to choose the main archive).
bool isPackArchive(const std::string& nativePath);

// The descrambled index block bytes of a version 1-9 archive as the parser
// sees them (for tools); empty for version 0 or a damaged file.
std::string readPackIndexBlock(PackSource& source);

}  // namespace selvane
