/*
 * Decides whether a name from a save is a relative path that stays inside the game's tree, and
 * whether a tag name is on the fixed list of tags a save may replay or queue.
 */
#include "save/game/SafeNames.h"

#include <algorithm>
#include <iterator>

namespace selvane {

namespace {

constexpr std::string_view kReplayableTags[] = {
    // display tree, its events and animations
    "lyc", "lyprop", "lyedit", "lytween", "lyevent", "anime", "video", "setonclick", "setonrollover",
    "setonrollout", "setondragin", "setondrag", "setondragout", "setonpush", "delonclick", "delonrollover",
    "delonrollout", "delondragin", "delondrag", "delondragout", "delonpush",
    // message layers
    "print", "r", "font", "/font", "fontinit", "fontdefault", "ruby", "/ruby", "rt", "rp", "link", "/link", "voice", "/voice",
    "scein", "sceout", "prohibit", "indent", "wordparts", "glyph",
    // music and effects
    "splay", "sxfade", "seplay",
    // what event handlers name
    "jump", "call", "return", "s", "l", "p", "wait", "flip", "trans",
};

}  // namespace

bool isRelativeInsideName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    // Each component between separators of either kind is compared with "..": for "a\\..\\b" the
    // second component matches, so the name fails. The `<=` also visits the empty component after
    // a trailing separator.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool isReplayableTag(std::string_view name) {
    // An exact, case-sensitive match found by linear search over the list.
    return std::find(std::begin(kReplayableTags), std::end(kReplayableTags), name) != std::end(kReplayableTags);
}

}  // namespace selvane
