#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileFactory.h"
#include "files/TextEncoding.h"

namespace selvane {

// The file probes of the `var` tag. None of them changes the current
// directory: the image loader thread opens files at the same time, so the
// folders are passed to the name resolution instead. Folders are operating-
// system paths (UTF-8). Game files are opened through the engine's factory
// (loose files below the game folder, then the archives, path aliases
// included).

// Whether `file` opens as a game file; with a save folder given, a loose file
// there is tried first. Anything other than a regular file (a folder, a FIFO,
// a device) is not a file here: opening a FIFO would block the engine.
bool gameFileExists(CFileFactory& files, std::string_view file, TextEncoding encoding,
                    std::string_view saveFolder = {});

// The last-write time of a regular file in the save folder (never in an
// archive), in local time; nothing when it cannot be read.
std::optional<std::tm> saveFileUpdateTime(std::string_view file, TextEncoding encoding, std::string_view saveFolder);

// CRC-32 (zlib's) of a game file, read in 1 MiB
// chunks; nothing when it does not open or is no regular file.
std::optional<std::uint32_t> gameFileCrc(CFileFactory& files, std::string_view file, TextEncoding encoding);

// "%x", "%X", "0x%x" or "0x%X".
std::string formatCrc(std::uint32_t crc, bool zeroX, bool capitals);

}  // namespace selvane
