/*
 * Writes pack archives: the header "pf" plus the version digit, an index, then every entry's bytes
 * in input order. The writer first takes every input's size, lays out entry offsets and builds the
 * index from them. For scrambling versions it derives the data key from the plain index, then
 * scrambles the index, then streams the entries. appendPackArchive wraps this: it writes the
 * executable image, then the archive with the image size as base, then a 4-byte trailer. Every
 * function returns true on failure and puts a message in `error`.
 */
#include "files/PackWriter.h"

#include <openssl/sha.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "files/PackIndex.h"
#include "files/PackKey.h"
#include "files/PackScramble.h"
#include "save/CSerializer.h"

namespace selvane {
namespace {

// Files are streamed in 1 MiB pieces rather than read whole.
constexpr std::size_t kChunk = 1 << 20;

// Little-endian: 0x01020304 appends the bytes 04 03 02 01.
void appendU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

// Takes the size of the in-memory bytes when no path is given, else the file's size on disk; true
// on failure.
bool inputSize(const PackInput& input, std::uint64_t& size, std::string& error) {
    if (input.sourcePath.empty()) {
        size = input.bytes.size();
        return false;
    }
    std::error_code failure;
    size = std::filesystem::file_size(input.sourcePath, failure);
    if (failure) error = input.sourcePath + ": " + failure.message();
    return static_cast<bool>(failure);
}

// Version 1 stores a count, then a name, offset and size per entry, with the numbers as 32-bit
// values. Versions 2-9 store name and PackFileInfo pairs with an empty archive path. Versions up
// to 5 use the legacy writer.
std::string indexBlock(int version, const std::vector<PackInput>& inputs, const std::vector<std::uint64_t>& offsets,
                       const std::vector<std::uint64_t>& sizes) {
    CSerializer out = version <= 5 ? CSerializer::legacyWriter() : CSerializer();
    if (version == 1) {
        out.put(0, static_cast<std::uint32_t>(inputs.size()));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            out.put(0, inputs[i].name);
            out.put(0, static_cast<std::uint32_t>(offsets[i]));
            out.put(0, static_cast<std::uint32_t>(sizes[i]));
        }
    } else {
        std::vector<std::pair<std::string, PackFileInfo>> records;
        records.reserve(inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i)
            records.emplace_back(inputs[i].name, PackFileInfo("", static_cast<std::int64_t>(offsets[i]),
                                                              static_cast<std::int64_t>(sizes[i])));
        out.putObjects(0, records);
    }
    return out.finish().toString();
}

// A zero-length write succeeds without calling fwrite; a short write fails.
bool writeAll(FILE* out, const void* data, std::size_t n, std::string& error) {
    if (n == 0 || std::fwrite(data, 1, n, out) == n) return false;
    error = "cannot write the archive";
    return true;
}

// Each entry is scrambled from phase 0. For a file, the phase is the count of bytes already
// written, so the second 1 MiB piece starts at phase 1048576, which is key byte 16 (1048576 mod
// 20). In-memory bytes are copied first so the caller's input stays plain.
bool writeEntry(FILE* out, const PackInput& input, const PackKey* key, std::string& error) {
    if (input.sourcePath.empty()) {
        std::string bytes = input.bytes;
        if (key) xorWithPackKey(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), *key, 0);
        return writeAll(out, bytes.data(), bytes.size(), error);
    }
    std::ifstream in(input.sourcePath, std::ios::binary);
    if (!in) {
        error = input.sourcePath + ": cannot be read";
        return true;
    }
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t done = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // A read that yields nothing means the end of the file.
        if (got == 0) break;
        if (key) xorWithPackKey(buffer.data(), got, *key, done);
        if (writeAll(out, buffer.data(), got, error)) return true;
        done += got;
    }
    return false;
}

}  // namespace

bool writePackArchive(FILE* out, int version, const std::vector<PackInput>& inputs, std::uint64_t base,
                      std::string& error) {
    if (version < 0 || version > 9) {
        error = "the version must be 0 to 9";
        return true;
    }
    std::vector<std::uint64_t> sizes(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (inputSize(inputs[i], sizes[i], error)) return true;

    // Version 3, for example, gives the header "pf3". The 4-byte count (version 0) or index length
    // follows it.
    std::string header = std::string("pf") + static_cast<char>('0' + version);
    std::string index;
    std::vector<std::uint64_t> offsets(inputs.size());
    // Offsets stay below 2 GiB so that readers taking them as signed agree.
    constexpr std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    // Gives the inputs consecutive offsets from dataStart and returns the end: dataStart 100 with
    // sizes 10 and 5 gives offsets 100 and 110 and returns 115.
    const auto layOut = [&](std::uint64_t dataStart, std::uint64_t origin) {
        std::uint64_t at = dataStart;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            offsets[i] = at - origin;
            at += sizes[i];
        }
        return at;
    };
    std::uint64_t end = 0;
    // Version 0 entries are fixed records: a 260-byte zero-padded name, then offset and size, 268
    // bytes in all. The data starts after the 7-byte header (3 bytes "pf0" plus the count). With
    // two inputs that is byte 543.
    if (version == 0) {
        for (const PackInput& input : inputs) {
            // The name needs a zero after it inside its 260 bytes, and an embedded zero would cut
            // it short.
            if (input.name.size() >= 260 || input.name.find('\0') != std::string::npos) {
                error = input.name + ": version 0 names must be shorter than 260 bytes";
                return true;
            }
        }
        // Version 0 positions are relative to the archive start.
        end = layOut(7 + 268 * static_cast<std::uint64_t>(inputs.size()), 0);
        appendU32(header, static_cast<std::uint32_t>(inputs.size()));
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            std::string entry(268, '\0');
            std::memcpy(entry.data(), inputs[i].name.data(), inputs[i].name.size());
            std::string numbers;
            appendU32(numbers, static_cast<std::uint32_t>(offsets[i]));
            appendU32(numbers, static_cast<std::uint32_t>(sizes[i]));
            entry.replace(260, 8, numbers);
            index += entry;
        }
        // The size limit is checked on the absolute end in the file, so the base is added.
        end += base;
    } else {
        // The index length does not depend on the offset values: lay out
        // once to learn it, then again with the real positions.
        index = indexBlock(version, inputs, offsets, sizes);
        // Versions 1-9 store absolute positions: with base 0 and a 50-byte index, the first entry
        // starts at 57.
        end = layOut(base + 7 + index.size(), 0);
        index = indexBlock(version, inputs, offsets, sizes);
        appendU32(header, static_cast<std::uint32_t>(index.size()));
    }
    if (end > limit) {
        error = "the archive would be larger than 2 GiB";
        return true;
    }
    PackKey dataKey{};
    // The data key is the SHA-1 of the index before it is scrambled; hashing after the XOR below
    // would give a different key than the one derived from the index.
    const bool scrambleData = version == 4 || version == 5 || version == 8 || version == 9;
    if (scrambleData)
        SHA1(reinterpret_cast<const unsigned char*>(index.data()), index.size(), dataKey.data());
    // Versions 3, 5, 7 and 9 scramble the index with the shared index key from phase 0.
    if (version == 3 || version == 5 || version == 7 || version == 9)
        xorWithPackKey(reinterpret_cast<std::uint8_t*>(index.data()), index.size(), packIndexKey(), 0);
    if (writeAll(out, header.data(), header.size(), error) || writeAll(out, index.data(), index.size(), error))
        return true;
    // Entries are written in input order, the order layOut gave them offsets in.
    for (const PackInput& input : inputs)
        if (writeEntry(out, input, scrambleData ? &dataKey : nullptr, error)) return true;
    return false;
}

bool appendPackArchive(const std::string& executablePath, const std::string& outputPath, int version,
                       const std::vector<PackInput>& inputs, std::string& error) {
    std::ifstream in(executablePath, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof, so a failed stream without eof means a read error.
    if (!in.eof() && !in) {
        error = executablePath + ": cannot be read";
        return true;
    }
    // An MZ image must reach offset 32 so that the 4 bytes at offset 28 can be checked.
    const bool mz = image.size() >= 32 && image[0] == 'M' && image[1] == 'Z';
    const bool elf = image.size() >= 4 && image.compare(0, 4, "\x7F" "ELF") == 0;
    if (!mz && !elf) {
        error = executablePath + ": neither an MZ nor an ELF executable";
        return true;
    }
    // A non-zero value there would be taken as the archive start instead of the trailer.
    if (mz && image.compare(28, 4, std::string(4, '\0')) != 0) {
        error = executablePath + ": the value at offset 28 is in use (an archive is attached already?)";
        return true;
    }
    // The file is closed on every early return.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(outputPath.c_str(), "wb"), std::fclose);
    if (!out) {
        error = outputPath + ": cannot be created";
        return true;
    }
    std::string trailer;
    // The trailer holds the image size, which is where the archive begins.
    appendU32(trailer, static_cast<std::uint32_t>(image.size()));
    if (writeAll(out.get(), image.data(), image.size(), error) ||
        writePackArchive(out.get(), version, inputs, image.size(), error) ||
        writeAll(out.get(), trailer.data(), trailer.size(), error))
        return true;
    // Released before closing so the result of fclose is checked and the file is not closed twice.
    if (std::fclose(out.release()) != 0) {
        error = outputPath + ": cannot be written";
        return true;
    }
    return false;
}

}  // namespace selvane
