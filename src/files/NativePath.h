#pragma once

#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// The folder relative names are resolved against (a UTF-8 path for the
// operating system), set by start-up to the game folder. The process never
// changes its current directory after start-up, because loader threads open
// files at the same time; empty means the current directory.
void setDefaultBaseDirectory(std::string nativeUtf8Directory);
std::string defaultBaseDirectory();

// The one way an engine name reaches the operating system: `\` becomes `/`
// (a 0x5C trail byte such as the second byte of 表 in Shift_JIS is left
// alone), the name is converted to UTF-8 when the engine encoding is not
// UTF-8, a relative name is joined to `baseDirectory` (used as given), and
// when that exact path does not exist each component below the base is
// looked up ignoring case, as the Windows file systems games were made on do.
// Components that cannot be found are kept as written, so the result also
// names a file about to be created.
std::string nativePath(std::string_view engineName, TextEncoding encoding, std::string_view baseDirectory);

// Folders the engine names in its own encoding although their native names
// hold characters that encoding cannot (a home folder like /home/josé in a
// Shift_JIS game): start-up registers the game, save and main-pack paths, and
// nativePath maps the lossy engine form, its ancestors and everything below
// it back to the native folder. Only absolute paths are registered.
void registerNativeFolder(std::string_view engineFolder, TextEncoding encoding, std::string_view nativeUtf8Folder);
void clearNativeFolders();

// The case-insensitive part on its own, for an operating-system path
// (absolute, or relative to the current directory).
std::string findPathIgnoringCase(std::string_view path);

// The key two names are compared by: Unicode simple upper case (NTFS folds
// names with its upper-case table, so ａ/Ａ and é/É match as well as a/A);
// bytes that are not valid UTF-8 are kept as they are.
std::string foldCase(std::string_view utf8);

// Folder listings are cached for the lookup. Our own file functions clear the
// cache when they create or delete something; code that changes folders by
// other means calls this.
void invalidateNameCache();

}  // namespace selvane
