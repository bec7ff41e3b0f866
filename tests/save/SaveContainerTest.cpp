/*
 * Tests the save container that wraps a serialized stream: a four-byte magic whose last byte names
 * the kind, a version word, a stated stream size and, for version 1002, a zlib stream. Versions
 * 1001 and 1000 are produced with encodeUncompressedSaveFile instead. Each test builds a stream
 * with CSerializer, encodes it, and hands the bytes to decodeSaveFile, which returns false on
 * success and true with a non-empty reason on refusal. Helpers patch header words in place to
 * forge damaged files, and the legacy tests build a version 1000 root table by hand.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "save/CSerializer.h"
#include "save/SaveContainer.h"

namespace selvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two tagged fields: tag 1 holds the string that field() reads back, and tag 2 holds an int32 that
// only makes the table longer than one entry.
CMemory sampleStream() {
    CSerializer out;
    out.put(1, std::string("chapter one"));
    out.put(2, std::int32_t(42));
    return out.finish();
}

// Reads tag 1 from a decoded file. The text stays empty if the tag is absent, so a mismatch in the
// caller's comparison shows a lost field.
std::string field(const SaveFile& file) {
    CSerializer in(file.stream);
    std::string text;
    in.get(1, text);
    return text;
}

// Writes value little-endian, low byte first, over four existing bytes; 1002 becomes EA 03 00 00.
// It never grows the vector, so `at + 4` must already be within it.
void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A version 1002 file whose header states `stated` bytes for this stream.
Bytes compressedWithStatedSize(const Bytes& stream, std::uint32_t stated) {
    Bytes file = encodeSaveFile(SaveKind::Game, CMemory::copyOf(stream.data(), stream.size()));
    // Offset 8 is the stated-size word that follows the magic and the version word.
    putU32(file, 8, stated);
    return file;
}

// Decoding must succeed for every kind in both the compressed 1002 layout and the uncompressed
// 1001 layout, and must report back the kind and version it was given.
TEST(SaveContainer, EveryKindRoundTripsInTheWrittenAndTheUncompressedVersions) {
    for (SaveKind kind : {SaveKind::Game, SaveKind::Global, SaveKind::System}) {
        for (std::int32_t version : {1001, 1002}) {
            const Bytes bytes = version == 1002 ? encodeSaveFile(kind, sampleStream())
                                                : encodeUncompressedSaveFile(kind, version, sampleStream());
            SaveFile file;
            std::string error;
            ASSERT_FALSE(decodeSaveFile(bytes.data(), bytes.size(), file, error)) << error;
            EXPECT_EQ(file.kind, kind);
            EXPECT_EQ(file.version, version);
            EXPECT_EQ(field(file), "chapter one");
        }
    }
}

TEST(SaveContainer, HeaderIsBowKindVersionAndStatedSize) {
    const CMemory stream = sampleStream();
    const Bytes bytes = encodeSaveFile(SaveKind::Global, stream);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BOWG");
    // Only the low two bytes are compared; the bytes above them are zero for a value this small.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 1002);
    // The sample stream is far below 64 KiB, so the two low bytes carry the whole stated size.
    EXPECT_EQ(std::size_t(bytes[8] | bytes[9] << 8), stream.size());
    // A plain zlib stream with its header follows.
    Bytes inflated(stream.size());
    uLongf size = uLongf(inflated.size());
    // The zlib data starts right after the 12 header bytes; inflating it must give back the
    // original stream byte for byte.
    ASSERT_EQ(uncompress(inflated.data(), &size, bytes.data() + 12, uLong(bytes.size() - 12)), Z_OK);
    EXPECT_EQ(0, std::memcmp(inflated.data(), stream.data(), stream.size()));
}

// Seeded pseudo-random bytes do not compress, yet the file must still round-trip and simply end up
// larger than the stream.
TEST(SaveContainer, StreamThatDeflateCannotShrinkIsWrittenWhole) {
    std::mt19937 random(7);
    CSerializer out;
    std::string noise(200000, '\0');
    for (char& c : noise) c = char(random());
    out.put(1, noise);
    const CMemory stream = out.finish();
    const Bytes bytes = encodeSaveFile(SaveKind::Game, stream);
    EXPECT_GT(bytes.size(), stream.size());
    SaveFile file;
    std::string error;
    ASSERT_FALSE(decodeSaveFile(bytes.data(), bytes.size(), file, error)) << error;
    EXPECT_EQ(field(file), noise);
}

TEST(SaveContainer, DamagedOrForeignFilesAreRefusedWithAReason) {
    const CMemory stream = sampleStream();
    const Bytes plain(stream.data(), stream.data() + stream.size());
    const Bytes good = encodeSaveFile(SaveKind::Game, stream);
    // Copies the good file with one byte replaced, for the damaged-header and damaged-zlib cases.
    const auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes copy = good;
        copy[at] = value;
        return copy;
    };
    // Overwrites the whole four-byte version word at offset 4.
    const auto version = [&](std::uint32_t v) {
        Bytes copy = good;
        putU32(copy, 4, v);
        return copy;
    };
    Bytes trailingTable = plain;
    // Four trailing zero bytes leave a well-formed table that no longer reaches the end of the
    // stream; the decoder must notice the leftover bytes.
    trailingTable.insert(trailingTable.end(), {0, 0, 0, 0});
    // Dropping three bytes cuts into the four-byte Adler-32 trailer that ends every zlib stream.
    const Bytes cutZlib(good.begin(), good.end() - 3);
    // Each case names why its bytes must be refused. The stated-size cases run from just over 64
    // MiB (67108865) to one byte either side of the true size, and include a size 1100 times the
    // file, beyond what deflate can reach.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7)},
        {"not BOW", with(0, 'C')},
        {"unknown kind", with(3, 'Q')},
        {"version 999", version(999)},
        {"version 1003 (unknown layout)", version(1003)},
        {"version 1099", version(1099)},
        {"version 1100", version(1100)},
        {"stated size over 64 MiB", compressedWithStatedSize(plain, (64u << 20) + 1)},
        {"stated size beyond any deflate ratio", compressedWithStatedSize(plain, std::uint32_t(good.size() * 1100))},
        {"stated size too small", compressedWithStatedSize(plain, std::uint32_t(plain.size() - 1))},
        {"stated size too large", compressedWithStatedSize(plain, std::uint32_t(plain.size() + 1))},
        {"zlib stream cut short", cutZlib},
        {"zlib data damaged", with(good.size() - 6, std::uint8_t(good[good.size() - 6] ^ 0x55))},
        {"table not ending at the end", encodeSaveFile(SaveKind::Game, CMemory::copyOf(trailingTable.data(), trailingTable.size()))},
        {"uncompressed table offset past the end", [&] {
             Bytes copy = encodeUncompressedSaveFile(SaveKind::Game, 1001, stream);
             // The case treats the last four bytes of a 1001 file as the table offset and points
             // them far past the end.
             putU32(copy, copy.size() - 4, 0xFFFFFFF0u);
             return copy;
         }()},
    };
    for (const auto& c : cases) {
        SaveFile file;
        std::string error;
        // A refusal must both return true and fill in a reason.
        EXPECT_TRUE(decodeSaveFile(c.bytes.data(), c.bytes.size(), file, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(SaveContainer, EveryTruncationOfAFileIsRefused) {
    CSerializer out;
    // Thirty-nine fields, where tag n holds 3n copies of one letter, make a stream long enough
    // that cuts land in the header, the data and the table.
    for (std::uint32_t tag = 1; tag < 40; ++tag) out.put(tag, std::string(tag * 3, char('a' + tag % 26)));
    const CMemory stream = out.finish();
    for (const Bytes& whole : {encodeSaveFile(SaveKind::Game, stream),
                               encodeUncompressedSaveFile(SaveKind::Game, 1001, stream)}) {
        // Every proper prefix, from zero bytes up to one byte short, must be refused in both
        // layouts.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
            SaveFile file;
            std::string error;
            EXPECT_TRUE(decodeSaveFile(cut.data(), cut.size(), file, error)) << size << " of " << whole.size();
        }
    }
}

// The oldest layout keeps the root object's table at offset 0, without the
// length that nested objects carry: uint32 base, uint32 entry count, the
// entries (tag, offset), then the data. Base and offsets count from 0.
Bytes legacyRootRecord() {
    // Layout traced: base 16, count 1, entry (1, 16), then a four-byte length of 8 and the eight
    // characters, 28 bytes in all.
    const std::string text = "old save";
    Bytes stream(8 + 8, 0);
    putU32(stream, 0, 16);  // base: the data follows the one entry
    putU32(stream, 4, 1);
    putU32(stream, 8, 1);   // tag 1
    putU32(stream, 12, 16); // at the data's start
    Bytes length(4);
    putU32(length, 0, std::uint32_t(text.size()));
    stream.insert(stream.end(), length.begin(), length.end());
    stream.insert(stream.end(), text.begin(), text.end());
    // Stored as a version 1000 System file, which only the uncompressed encoder can produce.
    return encodeUncompressedSaveFile(SaveKind::System, 1000, CMemory::copyOf(stream.data(), stream.size()));
}

TEST(SaveContainer, Version1000PassesTheContainerChecks) {
    const Bytes bytes = legacyRootRecord();
    SaveFile file;
    std::string error;
    ASSERT_FALSE(decodeSaveFile(bytes.data(), bytes.size(), file, error)) << error;
    // Version 1000 must be flagged, so that readers switch to the table-at-offset-0 layout.
    EXPECT_TRUE(file.legacyLayout());
}

// A version-1000 save whose root record stands at offset 0, as the legacy layout has it.
TEST(SaveContainer, Version1000RootRecordAtOffsetZeroReads) {
    const Bytes bytes = legacyRootRecord();
    SaveFile file;
    std::string error;
    ASSERT_FALSE(decodeSaveFile(bytes.data(), bytes.size(), file, error)) << error;
    // LegacyRead makes the serializer expect the unprefixed root table; get returns false when the
    // tag is found.
    CSerializer in(file.stream, CSerializer::Mode::LegacyRead);
    std::string text;
    EXPECT_FALSE(in.get(1, text));
    EXPECT_EQ(text, "old save");
}

}  // namespace
}  // namespace selvane::test
