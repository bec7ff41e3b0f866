/*
 * Maps Windows Japanese family names onto installed IPA families. windowsFontMapping checks the
 * FontFamilyMap setting, then kTable, then the name prefixes. mappingTo derives the generic
 * fallback pattern and the pitch from the chosen family name. mappedWindowsFontNames lists the
 * table and setting names for the font-name set.
 */
#include "font/WindowsFontMap.h"

#include "config/CDynamicVariables.h"

#include <array>

namespace selvane {

namespace {

constexpr std::string_view kFixedGothic = "IPAGothic";
constexpr std::string_view kPropGothic = "IPAPGothic";
constexpr std::string_view kFixedMincho = "IPAMincho";
constexpr std::string_view kPropMincho = "IPAPMincho";

struct Entry {
    std::string_view name;
    std::string_view family;
};

// Fixed-pitch Windows faces go to fixed-pitch IPA faces and proportional ones
// to proportional ones; the UI and Meiryo faces are proportional gothics.
constexpr std::array kTable{
    Entry{"ＭＳ ゴシック", kFixedGothic},   Entry{"MS Gothic", kFixedGothic},
    Entry{"ＭＳ Ｐゴシック", kPropGothic},  Entry{"MS PGothic", kPropGothic},
    Entry{"MS UI Gothic", kPropGothic},     Entry{"メイリオ", kPropGothic},
    Entry{"Meiryo", kPropGothic},           Entry{"Meiryo UI", kPropGothic},
    Entry{"游ゴシック", kPropGothic},       Entry{"Yu Gothic", kPropGothic},
    Entry{"Yu Gothic UI", kPropGothic},     Entry{"ＭＳ 明朝", kFixedMincho},
    Entry{"MS Mincho", kFixedMincho},       Entry{"ＭＳ Ｐ明朝", kPropMincho},
    Entry{"MS PMincho", kPropMincho},       Entry{"游明朝", kPropMincho},
    Entry{"Yu Mincho", kPropMincho},
};

// Any name with one of these prefixes, such as "MS Sans Serif", falls back to the proportional
// gothic.
constexpr std::array kWindowsPrefixes{std::string_view("MS "), std::string_view("ＭＳ "), std::string_view("Meiryo"),
                                      std::string_view("メイリオ"), std::string_view("Yu "), std::string_view("游")};

WindowsFontMapping mappingTo(std::string_view family) {
    // Only the two fixed IPA names count as fixed pitch, so any other family from the setting gets
    // sans-serif and fixedPitch false. Example: "IPAPMincho" contains "Mincho", so it gets
    // "serif:lang=ja" and is not fixed.
    const bool mincho = family.find("Mincho") != std::string_view::npos;
    const bool fixed = family == kFixedGothic || family == kFixedMincho;
    return {std::string(family), mincho ? "serif:lang=ja" : fixed ? "monospace:lang=ja" : "sans-serif:lang=ja",
            fixed};
}

}  // namespace

std::optional<WindowsFontMapping> windowsFontMapping(std::string_view utf8Name) {
    // The setting is read on every call. An empty value is ignored, so the table can still apply.
    const auto settings = CDynamicVariables::instance().getMap(kFontFamilyMapSetting);
    if (auto it = settings.find(std::string(utf8Name)); it != settings.end() && !it->second.empty())
        return mappingTo(it->second);
    for (const Entry& entry : kTable)
        if (entry.name == utf8Name) return mappingTo(entry.family);
    for (std::string_view prefix : kWindowsPrefixes)
        if (utf8Name.starts_with(prefix)) return mappingTo(kPropGothic);
    return std::nullopt;
}

std::vector<std::string> mappedWindowsFontNames() {
    std::vector<std::string> names;
    for (const Entry& entry : kTable) names.emplace_back(entry.name);
    // A setting name that is also in the table appears twice.
    for (const auto& [name, family] : CDynamicVariables::instance().getMap(kFontFamilyMapSetting))
        if (!family.empty()) names.push_back(name);
    return names;
}

}  // namespace selvane
