/*
 * Builds and checks save-file containers: an 8-byte header ("BOW", the kind byte, a little-endian
 * version), then for version 1002 the uncompressed size and a zlib stream, for versions 1000 and
 * 1001 the raw stream. decodeSaveFile runs its checks in order (header, kind, version, stated
 * size, exact inflation) and finally checkSerializerTable, which validates the serializer's offset
 * tables. Every checking function returns true on failure with a message in `error`, and leaves
 * its output untouched then.
 */
#include "save/SaveContainer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace selvane {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kCompressedHeaderSize = 12;

// Little-endian; the caller must ensure four readable bytes.
std::uint32_t loadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Lowest byte first, the inverse of loadU32: 1002 (0x3EA) becomes EA 03 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(value >> shift));
}

void appendHeader(std::vector<std::uint8_t>& out, SaveKind kind, std::int32_t version) {
    out.insert(out.end(), {'B', 'O', 'W', std::uint8_t(kind)});
    appendU32(out, std::uint32_t(version));
}

// Returns true so a failing check can end with `return fail(...)`.
bool fail(std::string& error, const char* message) {
    error = message;
    return true;
}

// Inflates exactly `size` bytes; the stream must end there.
bool inflateExactly(const std::uint8_t* in, std::size_t inSize, std::size_t size, std::vector<std::uint8_t>& out,
                    std::string& error) {
    out.resize(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return fail(error, "the decompressor could not start");
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(inSize);
    z.next_out = out.data();
    z.avail_out = uInt(size);
    int result = inflate(&z, Z_FINISH);
    if (result == Z_BUF_ERROR && z.avail_out == 0) {
        // Full at exactly the stated size: the stream must end here.
        std::uint8_t probe = 0;
        z.next_out = &probe;
        z.avail_out = 1;
        result = inflate(&z, Z_FINISH);
        // Ending after the probe byte was filled means the stream held more than `size` bytes, so
        // it becomes a data error; ending with the probe unused keeps Z_STREAM_END.
        if (result == Z_STREAM_END && z.avail_out == 0) result = Z_DATA_ERROR;
    }
    // Counts every byte inflated, including a filled probe, so the size comparison below catches a
    // short stream.
    const std::size_t produced = std::size_t(z.total_out);
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        // A remaining Z_BUF_ERROR means the input ran out before the stream's end.
        return fail(error, result == Z_BUF_ERROR ? "the compressed data is cut short or longer than stated"
                                                 : "the compressed data is damaged");
    }
    if (produced != size) return fail(error, "the compressed data does not match the stated size");
    return false;
}

}  // namespace

std::vector<std::uint8_t> encodeSaveFile(SaveKind kind, const CMemory& stream) {
    std::vector<std::uint8_t> out;
    appendHeader(out, kind, kSaveVersion);
    // The uncompressed size, which decodeSaveFile reads at offset 8 to size and bound the
    // inflation.
    appendU32(out, std::uint32_t(stream.size()));
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound holds the whole output even when nothing shrinks, so one
    // Z_FINISH call completes the stream.
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&z, uLong(stream.size())));
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data() + start;
    z.avail_out = uInt(out.size() - start);
    deflate(&z, Z_FINISH);
    // Trims the deflateBound reserve down to the bytes deflate produced.
    out.resize(start + std::size_t(z.total_out));
    deflateEnd(&z);
    return out;
}

std::vector<std::uint8_t> encodeUncompressedSaveFile(SaveKind kind, std::int32_t version, const CMemory& stream) {
    std::vector<std::uint8_t> out;
    appendHeader(out, kind, version);
    out.insert(out.end(), stream.data(), stream.data() + stream.size());
    return out;
}

bool checkSerializerTable(const CMemory& stream, bool legacyLayout, std::string& error) {
    const std::uint8_t* bytes = stream.data();
    const std::size_t size = stream.size();
    if (legacyLayout) {
        // The root record: uint32 base, uint32 entry count, entries, data.
        if (size < 8) return fail(error, "the record is too short");
        // Legacy root record: a uint32 base, a uint32 entry count, then 8-byte entries; dividing
        // the space left avoids overflowing count * 8, e.g. a 40-byte record allows at most 4
        // entries.
        const std::size_t entries = loadU32(bytes + 4);
        if (entries > (size - 8) / 8) return fail(error, "the record's table is damaged");
        const std::size_t base = loadU32(bytes);
        // The data must start after the table and inside the record: with 2 entries the base must
        // be at least 24.
        if (base < 8 + 8 * entries || base > size) return fail(error, "the record's table is damaged");
        return false;
    }
    if (size < 8) return fail(error, "the record is too short");
    // The last four bytes hold the offset of the scope tables, which must run from there up to
    // those four bytes.
    const std::size_t tableEnd = size - 4;
    const std::size_t table = loadU32(bytes + tableEnd);
    if (table > tableEnd || tableEnd - table < 4) return fail(error, "the record's table offset is damaged");
    std::size_t at = table;
    const std::size_t scopes = loadU32(bytes + at);
    at += 4;
    // At least one scope is required, and each needs 8 header bytes, which bounds the count.
    if (scopes == 0 || scopes > (tableEnd - at) / 8) return fail(error, "the record's table is damaged");
    for (std::size_t i = 0; i < scopes; ++i) {
        if (tableEnd - at < 8) return fail(error, "the record's table is damaged");
        const std::size_t base = loadU32(bytes + at);
        const std::size_t entries = loadU32(bytes + at + 4);
        at += 8;
        // A scope's base must lie in the data before the tables, and its entries must fit in the
        // bytes left.
        if (base > table || entries > (tableEnd - at) / 8) return fail(error, "the record's table is damaged");
        for (std::size_t e = 0; e < entries; ++e, at += 8)
            if (loadU32(bytes + at + 4) > table) return fail(error, "the record's table points outside the data");
    }
    // Nothing may follow the last scope: a table at 100 with one scope of 2 entries ends at 128,
    // so the stream must be exactly 132 bytes.
    if (at != tableEnd) return fail(error, "the record's table does not end where the file does");
    return false;
}

bool decodeSaveFile(const std::uint8_t* bytes, std::size_t size, SaveFile& out, std::string& error) {
    if (size < kHeaderSize) return fail(error, "the file is too short");
    if (std::memcmp(bytes, "BOW", 3) != 0) return fail(error, "the file is not a save file");
    const std::uint8_t kind = bytes[3];
    if (kind != 'S' && kind != 'G' && kind != 'X') return fail(error, "the file is of an unknown kind");
    const std::int32_t version = std::int32_t(loadU32(bytes + 4));
    // Accepts 1000 to 1099; 1003 passes here and is refused by the next check.
    if (version / 100 != 10) return fail(error, "the file's version is not supported");
    if (version > kSaveVersion) return fail(error, "the file was written by a newer engine");
    SaveFile file;
    file.kind = SaveKind(kind);
    file.version = version;
    // Versions 1000 and 1001 hold the stream uncompressed after the header.
    if (version < kSaveVersion) {
        file.stream = CMemory::copyOf(bytes + kHeaderSize, size - kHeaderSize);
    } else {
        if (size < kCompressedHeaderSize) return fail(error, "the file is too short");
        const std::size_t stated = loadU32(bytes + 8);
        const std::size_t compressed = size - kCompressedHeaderSize;
        // Bounds the stated size before allocating: 100 compressed bytes allow at most 103200
        // stated bytes.
        if (stated > kMaxSaveStreamSize || stated > compressed * kMaxInflateRatio)
            return fail(error, "the file states an impossible size");
        auto buffer = std::make_shared<std::vector<std::uint8_t>>();
        if (inflateExactly(bytes + kCompressedHeaderSize, compressed, stated, *buffer, error)) return true;
        file.stream = CMemory(std::move(buffer), 0, stated);
    }
    // legacyLayout is true only for version 1000.
    if (checkSerializerTable(file.stream, file.legacyLayout(), error)) return true;
    // `out` changes only after every check has passed.
    out = std::move(file);
    return false;
}

}  // namespace selvane
