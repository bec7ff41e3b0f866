#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// The names a game may give an installed face, in the engine's encoding: every
// family under each of its names (localised ones included, "IPAゴシック" as
// well as "IPAGothic"), the mapped Windows names whose family can be found,
// and "@" + each Japanese one for vertical writing. Names the encoding cannot
// hold are left out. Filled once, on first use; fonts installed later are not
// seen.
const std::set<std::string>& systemFontNames();
// Forgets the set, so the next use fills it again (tests change the encoding
// or the fontconfig configuration).
void resetSystemFontNames();

// An installed font file fontconfig chose for a face.
struct SystemFace {
    std::string path;
    int index = 0;
    bool syntheticBold = false;    // bold asked for, the file is not bold
    bool syntheticItalic = false;  // italic asked for, the file is upright
};

// The file for a UTF-8 face name without "@": an installed family by any of
// its names, else a mapped Windows family, else that mapping's generic
// pattern. None for a name that is neither.
std::optional<SystemFace> findSystemFace(std::string_view utf8Family, bool bold, bool italic);

}  // namespace selvane
