#pragma once

#include <string>
#include <vector>

#include "files/PackIndex.h"
#include "files/PackWriter.h"
#include "files/TextEncoding.h"

namespace selvane {

// Folder <-> archive, for the archive tool and its tests. Entry names are
// the relative paths with `\` separators in the game's encoding (ShiftJis or
// Utf8; names are looked up by exact bytes).

// Every regular file below `folder`, sorted by entry name. True on failure
// (a name that cannot be held in `encoding`, an unreadable folder).
bool collectPackInputs(const std::string& folder, TextEncoding encoding, std::vector<PackInput>& inputs,
                       std::string& error);

// The entry's bytes, descrambled. True on failure.
bool readPackEntry(PackSource& source, const PackIndex& index, const PackIndex::Entry& entry, std::string& bytes);

// An entry name as a relative path below an extraction folder ('/'
// separators, UTF-8). True when it would leave the folder: absolute names,
// drive letters, "." and ".." components, empty components.
bool packEntryToRelativePath(const std::string& name, TextEncoding encoding, std::string& relative);

// Writes every entry of the archive at `archivePath` below `folder`.
bool extractPackArchive(const std::string& archivePath, const std::string& folder, TextEncoding encoding,
                        std::string& error);

// Checks that the archive's index reads, every entry lies inside the file
// and reads whole. Each fault is added to `problems`; true when any.
bool verifyPackArchive(const std::string& archivePath, std::vector<std::string>& problems);

}  // namespace selvane
