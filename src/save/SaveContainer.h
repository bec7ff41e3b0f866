#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "save/CMemory.h"

namespace selvane {

// The container every save file shares: "BOW", a kind byte, a version, and
// the serialized stream (zlib-compressed from version 1002 on, with its
// uncompressed size in front). Layout in docs/formats.md.
enum class SaveKind : std::uint8_t { Game = 'S', Global = 'G', System = 'X' };

constexpr std::int32_t kSaveVersion = 1002;
// A stated stream size above either bound is refused before anything is
// allocated: no save comes near 64 MiB, and deflate cannot shrink data by
// more than about 1032 to 1.
constexpr std::size_t kMaxSaveStreamSize = std::size_t(64) << 20;
constexpr std::size_t kMaxInflateRatio = 1032;

struct SaveFile {
    SaveKind kind = SaveKind::Game;
    std::int32_t version = kSaveVersion;
    CMemory stream;  // the serialized stream, ready for a reader
    bool legacyLayout() const { return version == 1000; }
};

// A version 1002 file of the stream. Deflate level 9, window bits 15, memory
// level 8, with the zlib header; a stream deflate cannot shrink is still
// written whole.
std::vector<std::uint8_t> encodeSaveFile(SaveKind kind, const CMemory& stream);
// The uncompressed layout of versions 1000 and 1001 (tools and tests).
std::vector<std::uint8_t> encodeUncompressedSaveFile(SaveKind kind, std::int32_t version, const CMemory& stream);

// Checks everything a restore relies on before it touches the engine: the
// header, the kind, the version (1000 to 1002; 1003 to 1099 are refused
// because their layout is unknown), the stated and the inflated size, and
// the serializer's table. False on success; otherwise `error` says why.
bool decodeSaveFile(const std::uint8_t* bytes, std::size_t size, SaveFile& out, std::string& error);

// The serializer's table: for the current layout the scope tables from the
// offset in the last four bytes must end exactly there; for the legacy
// layout the root record at offset 0 must fit. False when sound.
bool checkSerializerTable(const CMemory& stream, bool legacyLayout, std::string& error);

}  // namespace selvane
