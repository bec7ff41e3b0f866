#pragma once

#include <string>
#include <vector>

namespace selvane {

// The families a game may offer in a font chooser: outline fonts in TrueType
// or OpenType form that cover Japanese, with `monospaceOnly` the fixed-pitch
// ones alone. One UTF-8 name per family (its Japanese name when the font has
// one, as a Japanese desktop would show it), plus the Windows families the
// font back-end maps onto installed faces ("ＭＳ ゴシック"), sorted in byte
// order without duplicates; with `vertical` each name with "@" in front, the
// vertical-writing faces. Empty when fontconfig cannot be used.
std::vector<std::string> installedJapaneseFontFamilies(bool monospaceOnly, bool vertical = false);

}  // namespace selvane
