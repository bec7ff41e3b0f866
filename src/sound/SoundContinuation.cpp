/*
 * Derives the name of a sound's second part from its first: the stem (the name without its
 * extension) must end in "_a", which becomes "_b" while folder and extension stay, so
 * "bgm\theme_a.ogg" gives "bgm\theme_b.ogg".
 */
#include "sound/SoundContinuation.h"

namespace selvane {

std::optional<std::string> continuationName(std::string_view name) {
    // Both separators: scripts write "\", our own paths "/".
    const std::size_t slash = name.find_last_of("\\/");
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder, so "bgm.v2\theme_a" counts as having no
    // extension.
    const bool hasExtension = dot != std::string_view::npos && dot >= fileStart;
    const std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    if (stem.size() < 2 || stem.substr(stem.size() - 2) != "_a") return std::nullopt;
    std::string result(stem.substr(0, stem.size() - 2));
    result += "_b.";
    if (hasExtension) result += name.substr(dot + 1);
    return result;
}

}  // namespace selvane
