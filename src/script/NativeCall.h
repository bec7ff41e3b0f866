#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "files/TextEncoding.h"

namespace selvane {

// The native libraries of callnative, each loaded once and kept until the
// engine goes. A module name can be built from variables, so only a relative
// name inside the game folder is accepted (no absolute path, no ".."); a
// ".dll" name is looked for as ".so", and the library is loaded by its
// absolute path, never through the system's search path.
//
// Contract with a library: `const char* method(const char* param)` returns a
// zero-terminated text (null is a failure); when the library exports
// `void Delete(const char*)`, it is called with that pointer once the text is
// copied. Without `Delete` the result counts as failed, because nobody could
// free what the library allocated.
class CNativeLibraries {
public:
    CNativeLibraries() = default;
    ~CNativeLibraries();
    CNativeLibraries(const CNativeLibraries&) = delete;
    CNativeLibraries& operator=(const CNativeLibraries&) = delete;

    enum class Failure { None, BadName, NotLoaded, NoMethod, NullResult, NoDelete };

    // `gameFolder` is an operating-system path (UTF-8); module is in
    // `encoding`. On Failure::None `result` holds the copied text, otherwise
    // it is empty and `detail` may hold the loader's message.
    Failure call(std::string_view gameFolder, std::string_view module, std::string_view method, const std::string& param,
                 TextEncoding encoding, std::string& result, std::string& detail);

    // The file a module name maps to inside the game folder, or "" when the
    // name is refused.
    static std::string modulePath(std::string_view gameFolder, std::string_view module, TextEncoding encoding);

private:
    std::unordered_map<std::string, void*> m_handles;
};

}  // namespace selvane
