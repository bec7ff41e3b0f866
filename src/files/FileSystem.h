#pragma once

#include <cstdio>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// File-system changes by engine name (engine encoding, `\` or `/`), resolved
// through nativePath with the default base folder. Each returns true on
// failure.

// Creates every folder of `path` (each prefix ending before a separator,
// trail bytes of multi-byte characters not counted), then the file itself,
// empty, for writing in binary. With `outHandle` the open stream is handed
// over there (the caller closes it); otherwise it is closed at once.
bool createFileWithDirectories(std::string_view path, FILE** outHandle, TextEncoding encoding);

// Creates the folder and all its parents; fine when it exists already.
bool createDirectories(std::string_view folderPath, TextEncoding encoding);

bool deleteFile(std::string_view path, TextEncoding encoding);

// Used by start-up only: afterwards the current directory never changes,
// because other threads resolve relative names at the same time.
bool setCurrentDirectory(std::string_view path, TextEncoding encoding);

}  // namespace selvane
