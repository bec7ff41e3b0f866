#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace selvane {

// One file to store: its entry name (exact bytes the engine will look up,
// `\` separators, the game's encoding) and its content, either in memory or
// read from an operating-system path.
struct PackInput {
    std::string name;
    std::string bytes;
    std::string sourcePath;  // used instead of `bytes` when not empty
};

// Writes an archive of `version` (0-9) to `out`, scrambled as the version
// says. `base` is the file position the archive's first byte will have:
// 0 for a plain archive, the executable's size when appended to one
// (versions 1-9 store absolute file positions). True on failure, with a
// message in `error`.
bool writePackArchive(FILE* out, int version, const std::vector<PackInput>& inputs, std::uint64_t base,
                      std::string& error);

// Appends an archive to an executable image: the archive at the end of
// `executable`, then the 4-byte base offset the engine reads from the last 4
// bytes (MZ files with 0 at offset 28, and ELF files). True on failure.
bool appendPackArchive(const std::string& executablePath, const std::string& outputPath, int version,
                       const std::vector<PackInput>& inputs, std::string& error);

}  // namespace selvane
