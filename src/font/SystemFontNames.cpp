/*
 * Looks up installed fonts through fontconfig, behind three process-wide caches held in
 * function-local statics. The first is the family map: every family name to whether any of its
 * fonts covers Japanese. The second is the name set built from that map and the Windows mappings;
 * the third holds resolved faces keyed by name, bold and italic. resetSystemFontNames empties all
 * three. findSystemFace tries an installed family first, then a Windows mapping's family, then
 * that mapping's generic pattern.
 */
#include "font/SystemFontNames.h"

#include "files/CharacterSet.h"
#include "font/WindowsFontMap.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace selvane {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The returned pointer belongs to the pattern and stays valid only while the pattern lives. It is
// null once `index` passes the last value, which ends the loops that walk all names.
const char* stringOf(FcPattern* font, const char* object, int index) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, index, &value) != FcResultMatch) return nullptr;
    return reinterpret_cast<const char*>(value);
}

// Only ASCII letters are case-folded; every other byte, multibyte UTF-8 included, must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// UTF-8 family name → whether the family covers Japanese.
std::map<std::string, bool> installedFamilies() {
    std::map<std::string, bool> families;
    // Without fontconfig the empty map is returned, and families() then caches it.
    if (!FcInit()) return families;
    Pattern pattern(FcPatternCreate());
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_LANG, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern.get(), objects) : nullptr;
    if (objects) FcObjectSetDestroy(objects);
    if (!fonts) return families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcLangSet* languages = nullptr;
        // Only an exact "ja" in the font's language set counts.
        const bool japanese = FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                              FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        // A font lists each of its family names, localised ones included, at rising indices. The
        // |= makes a family Japanese when any of its fonts is.
        for (int n = 0; const char* family = stringOf(font, FC_FAMILY, n); ++n) families[family] |= japanese;
    }
    FcFontSetDestroy(fonts);
    return families;
}

std::optional<std::map<std::string, bool>>& familiesSlot() {
    static std::optional<std::map<std::string, bool>> families;
    return families;
}

const std::map<std::string, bool>& families() {
    auto& slot = familiesSlot();
    if (!slot) slot = installedFamilies();
    return *slot;
}

std::optional<std::string> installedName(std::string_view name) {
    for (const auto& [family, japanese] : families())
        if (sameName(family, name)) return family;
    return std::nullopt;
}

// fontconfig's best file for a pattern; with `family` only a font of that
// family counts (fontconfig would otherwise substitute any face).
std::optional<SystemFace> match(Pattern pattern, std::string_view family, bool bold, bool italic) {
    if (!pattern) return std::nullopt;
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration and default substitution must run before FcFontMatch, which returns a best
    // font even when no family matches.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(nullptr, pattern.get(), &result));
    if (!font) return std::nullopt;
    if (!family.empty()) {
        bool found = false;
        // Rejects the substitute when none of the matched font's family names equals the requested
        // one.
        for (int n = 0; const char* name = stringOf(font.get(), FC_FAMILY, n); ++n) found |= sameName(name, family);
        if (!found) return std::nullopt;
    }
    const char* path = stringOf(font.get(), FC_FILE, 0);
    if (!path) return std::nullopt;
    SystemFace face;
    face.path = path;
    FcPatternGetInteger(font.get(), FC_INDEX, 0, &face.index);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font.get(), FC_SLANT, 0, &slant);
    // The synthetic flags are set only when the chosen file is lighter than demibold, or upright.
    // An oblique file counts as slanted.
    face.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    face.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    return face;
}

std::optional<SystemFace> matchFamily(std::string_view family, bool bold, bool italic) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    return match(std::move(pattern), family, bold, italic);
}

std::optional<SystemFace> matchGeneric(const std::string& generic, bool bold, bool italic) {
    // FcNameParse reads a pattern string such as "serif:lang=ja". There is no family check here,
    // since any matching face is accepted.
    return match(Pattern(FcNameParse(reinterpret_cast<const FcChar8*>(generic.c_str()))), {}, bold, italic);
}

std::optional<std::set<std::string>>& namesSlot() {
    static std::optional<std::set<std::string>> names;
    return names;
}

std::set<std::string> collectNames() {
    const TextEncoding encoding = textEncoding();
    std::set<std::string> names;
    const auto add = [&](const std::string& utf8, bool vertical) {
        const std::string engine = utf8ToEngine(utf8, encoding);
        // The round trip drops any name that the engine encoding would alter, rather than storing
        // it altered.
        if (engineToUtf8(engine, encoding) != utf8) return;  // the encoding cannot hold it
        names.insert(engine);
        if (vertical) names.insert("@" + engine);
    };
    for (const auto& [family, japanese] : families()) add(family, japanese);
    for (const std::string& name : mappedWindowsFontNames())
        if (findSystemFace(name, false, false)) add(name, true);
    return names;
}

// Text layers select faces often; fontconfig's matching is done once per
// name and style, like the name set, for the life of the process.
std::map<std::tuple<std::string, bool, bool>, std::optional<SystemFace>>& matches() {
    static std::map<std::tuple<std::string, bool, bool>, std::optional<SystemFace>> cache;
    return cache;
}

std::optional<SystemFace> resolve(std::string_view utf8Family, bool bold, bool italic) {
    // An installed family in any casing wins. A mapped family counts only if it is installed;
    // otherwise the generic pattern decides.
    if (auto installed = installedName(utf8Family)) return matchFamily(*installed, bold, italic);
    const auto mapping = windowsFontMapping(utf8Family);
    if (!mapping) return std::nullopt;
    if (installedName(mapping->family))
        if (auto face = matchFamily(mapping->family, bold, italic)) return face;
    return matchGeneric(mapping->generic, bold, italic);
}

}  // namespace

const std::set<std::string>& systemFontNames() {
    auto& names = namesSlot();
    if (!names) names = collectNames();
    return *names;
}

void resetSystemFontNames() {
    namesSlot().reset();
    familiesSlot().reset();
    matches().clear();
}

std::optional<SystemFace> findSystemFace(std::string_view utf8Family, bool bold, bool italic) {
    if (utf8Family.empty() || !FcInit()) return std::nullopt;
    auto key = std::make_tuple(std::string(utf8Family), bold, italic);
    auto& cache = matches();
    // Misses are cached too, so a name that found nothing is not looked up again until a reset.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto face = resolve(utf8Family, bold, italic);
    cache.emplace(std::move(key), face);
    return face;
}

}  // namespace selvane
