#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// Windows families that games name ("ＭＳ ゴシック", "MS UI Gothic", "Meiryo")
// exist on no Linux machine. Each maps to an installed family that keeps its
// pitch, so lines break where a player on Windows sees them break; a generic
// fontconfig pattern is the last resort when that family is missing too.
struct WindowsFontMapping {
    std::string family;   // fontconfig family, e.g. "IPAGothic"
    std::string generic;  // fontconfig pattern, e.g. "monospace:lang=ja"
    bool fixedPitch = false;
};

// The configuration string map of this name (UTF-8 Windows name → family)
// adds to and overrides the built-in table. Installed faces are resolved once
// per process, so the map is set before the first text is drawn.
inline constexpr std::string_view kFontFamilyMapSetting = "FontFamilyMap";

// The mapping of a UTF-8 Windows family name: the setting, then the built-in
// table, then the catch-all for Windows families nobody listed (names
// beginning with "MS ", "ＭＳ ", "Meiryo", "メイリオ", "Yu ", "游"). None for
// other names.
std::optional<WindowsFontMapping> windowsFontMapping(std::string_view utf8Name);

// Every name of the table and the setting (not the catch-all), UTF-8.
std::vector<std::string> mappedWindowsFontNames();

}  // namespace selvane
