/*
 * Lists installed families that can show Japanese text, for choosing a font. fontconfig is asked
 * for outline faces covering Japanese. Each match is filtered by format and, on request, by fixed
 * pitch, and is named by its Japanese family name when it has one. Windows family names whose
 * mapping resolves to an installed face are added too. The names come back sorted, without
 * duplicates, each with "@" in front when vertical writing is asked for.
 */
#include "font/InstalledFonts.h"

#include "font/SystemFontNames.h"
#include "font/WindowsFontMap.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>
#include <string_view>

namespace selvane {

namespace {

// Deleters, so the fontconfig objects are destroyed on every early return.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// The string belongs to the pattern and lives only as long as it does.
const char* string(FcPattern* font, const char* object, int index) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, index, &value) != FcResultMatch) return nullptr;
    return reinterpret_cast<const char*>(value);
}

// Windows lists only TrueType faces (OpenType with TrueType or CFF outlines);
// Type 1 and bitmap fonts are left out the same way.
bool isTrueTypeOrOpenType(FcPattern* font) {
    const char* format = string(font, FC_FONTFORMAT, 0);
    if (!format) return false;
    const std::string_view name(format);
    return name == "TrueType" || name == "CFF";
}

bool isFixedPitch(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    // A face with no spacing property counts as proportional.
    if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
    // Japanese fixed-pitch faces are "dual": half-width and full-width cells.
    return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
}

// The family name in Japanese when the font names one, else its first name.
const char* familyName(FcPattern* font) {
    // FC_FAMILY and FC_FAMILYLANG run in parallel, so index i pairs each family name with its
    // language. The loop stops at the first index with no family.
    for (int i = 0; const char* family = string(font, FC_FAMILY, i); ++i) {
        const char* language = string(font, FC_FAMILYLANG, i);
        if (language && std::string_view(language) == "ja") return family;
    }
    return string(font, FC_FAMILY, 0);
}

}  // namespace

std::vector<std::string> installedJapaneseFontFamilies(bool monospaceOnly, bool vertical) {
    // If fontconfig cannot be initialised, no families are listed.
    if (!FcInit()) return {};
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, FC_SPACING, FC_OUTLINE, nullptr));
    if (!pattern || !objects) return {};
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    if (FcLangSet* japanese = FcLangSetCreate()) {
        FcLangSetAdd(japanese, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddLangSet(pattern.get(), FC_LANG, japanese);
        // The pattern holds its own copy of the language set.
        FcLangSetDestroy(japanese);
    }
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) return {};
    // A set removes families listed by several faces and sorts the result.
    std::set<std::string> names;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!isTrueTypeOrOpenType(font) || (monospaceOnly && !isFixedPitch(font))) continue;
        if (const char* family = familyName(font)) names.insert(family);
    }
    for (const std::string& name : mappedWindowsFontNames()) {
        const auto mapping = windowsFontMapping(name);
        // A mapped name is listed only when it resolves to an installed face, and in monospace
        // mode only when its mapping is fixed pitch.
        if (mapping && (!monospaceOnly || mapping->fixedPitch) && findSystemFace(name, false, false))
            names.insert(name);
    }
    std::vector<std::string> listed;
    for (const std::string& name : names) listed.push_back(vertical ? "@" + name : name);
    return listed;
}

}  // namespace selvane
