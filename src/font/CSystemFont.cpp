/*
 * Selects an installed family for the engine and turns its characters into glyph images. setFont
 * checks the face name against the known lists and finds the file through findSystemFace. It
 * shares the parsed face through the installed registry and derives ascent, average width and line
 * metrics from the face's tables. getGlyph then maps each engine code to Unicode, picks a vertical
 * form for full-width characters in "@" faces, and renders at the stored size. Only a successful
 * setFont lets getGlyph return anything.
 */
#include "font/CSystemFont.h"

#include "files/CharacterSet.h"
#include "font/FontFaceRegistry.h"
#include "font/SystemFontNames.h"
#include "font/WindowsFontMap.h"

#include FT_TRUETYPE_TABLES_H

#include <fstream>
#include <iterator>
#include <vector>

namespace selvane {

namespace {

// Files above 256 MiB are refused before any buffer is allocated.
constexpr std::size_t kMaxFontFileBytes = std::size_t(256) << 20;

// Reads the whole file into memory and parses it as the given face index of a collection. A
// missing, empty, unreadable or oversized file yields null, which the registry does not keep.
std::shared_ptr<COneFont> loadInstalled(const SystemFace& face) {
    std::ifstream in(face.path, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxFontFileBytes) return nullptr;
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
    return COneFont::create(std::move(bytes), COneFont::Sizing::Em, face.index);
}

// Font units to pixels, truncated: 1638 units at size 24 in a 2048-unit em give 1638 * 24 / 2048 =
// 19.
std::int32_t scaled(std::int32_t units, int size, std::int32_t em) { return units * size / em; }

}  // namespace

CSystemFont::CSystemFont() = default;
CSystemFont::~CSystemFont() = default;

void CSystemFont::release() {
    m_font.reset();
    m_size = 0;
    m_vertical = false;
    m_ascent = m_averageWidth = m_wideSpaceAdvance = 0;
    clearLineMetrics();
}

bool CSystemFont::setFont(const std::string& face, int, int size, bool bold, bool italic) {
    // Released first, so any failure below leaves no font selected and getGlyph refuses every
    // code. Returns true on failure; the character set argument is not used.
    release();
    // The size must fit the uint8 m_size.
    if (size <= 0 || size > 255 || face.empty()) return true;
    std::string utf8 = engineToUtf8(face, m_encoding);
    const bool vertical = utf8.starts_with('@');
    if (vertical) utf8.erase(0, 1);
    // "@" goes with every known family, not only the Japanese ones listed.
    const bool listed = systemFontNames().contains(face) ||
                        (vertical && systemFontNames().contains(face.substr(1)));
    if (!listed && !windowsFontMapping(utf8)) return true;
    const auto found = findSystemFace(utf8, bold, italic);
    if (!found) return true;
    // Keyed by path and face index, so every font object asking for the same face of a collection
    // shares one parsed copy.
    auto font = FontFaceRegistry::installed().acquire(found->path + "#" + std::to_string(found->index),
                                                      [&] { return loadInstalled(*found); });
    // applySize returns true on failure.
    if (!font || font->applySize(size)) return true;

    m_font = std::move(font);
    m_size = static_cast<std::uint8_t>(size);
    m_vertical = vertical;
    m_style = {found->syntheticBold, found->syntheticItalic, false};

    // The Windows text metrics, from the same tables GDI reads them from.
    const FT_Face ft = m_font->face();
    const std::int32_t em = ft->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType's descender is negative below the baseline, hence the sign flip. The OS/2 Windows
    // values replace both when they are present and not both zero. Example: above 880 and below
    // 120 at size 20 give an ascent of 20 * 880 / 1000 = 17.
    std::int32_t above = ft->ascender, below = -ft->descender;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        above = os2->usWinAscent;
        below = os2->usWinDescent;
    }
    // The cell is the em: the ascent takes the face's share of it above the
    // baseline.
    m_ascent = above + below > 0 ? size * above / (above + below) : size * 4 / 5;
    // GDI's average width is in practice the width of "x"; the OS/2 average
    // of IPA faces counts every kanji and would make spaces nearly full-width.
    m_averageWidth = 0;
    // The advance is in 26.6 fixed point, so >> 6 gives whole pixels; the glyph is loaded
    // unhinted.
    if (const unsigned x = m_font->glyphIndex('x'); x && !FT_Load_Glyph(ft, x, FT_LOAD_NO_HINTING))
        m_averageWidth = static_cast<std::int32_t>(ft->glyph->advance.x >> 6);
    // Without an "x" the OS/2 average is scaled, and without that half the size is used.
    if (m_averageWidth <= 0)
        m_averageWidth = os2 && os2->xAvgCharWidth > 0 ? scaled(os2->xAvgCharWidth, size, em) : size / 2;
    m_wideSpaceAdvance = 2 * m_averageWidth;
    m_underlineSize = std::max(1, scaled(ft->underline_thickness, size, em));
    // FreeType counts the underline position upward from the baseline, so -100 in a 1000-unit em
    // at size 20 scales to -2 and lands at ascent + 2 from the cell top.
    m_underlinePosition = m_ascent - scaled(ft->underline_position, size, em);
    if (os2 && os2->yStrikeoutSize > 0) {
        m_strikeoutSize = std::max(1, scaled(os2->yStrikeoutSize, size, em));
        m_strikeoutPosition = m_ascent - scaled(os2->yStrikeoutPosition, size, em);
    } else {
        m_strikeoutSize = m_underlineSize;
        // Without an OS/2 strike-out the line sits 3/10 of the ascent above the baseline: ascent
        // 17 gives 17 - 5 = 12.
        m_strikeoutPosition = m_ascent - m_ascent * 3 / 10;
    }
    return false;
}

// Full-width is what Windows turns in an "@" face: a double-byte Shift_JIS
// character. Characters Shift_JIS cannot hold count by their Unicode block.
bool CSystemFont::isFullWidth(std::uint16_t code, std::uint32_t character) const {
    // In Shift_JIS every code above 0xFF is a two-byte character.
    if (m_encoding == TextEncoding::ShiftJis) return code > 0xFF;
    const std::u16string unit(1, static_cast<char16_t>(character));
    const std::string sjis = utf16ToSjis(unit);
    // utf16ToSjis gives "?" for characters it cannot hold, so "?" counts as a real conversion only
    // for "?" itself; a two-byte result is full-width.
    if (sjis != "?" || character == '?') return sjis.size() == 2;
    // Unmappable characters from U+1100 up are full-width, except the half-width forms U+FF61 to
    // U+FFDC.
    return character >= 0x1100 && !(character >= 0xFF61 && character <= 0xFFDC);
}

bool CSystemFont::getGlyph(std::uint16_t code, GlyphImage& glyph) {
    // Cleared first, so every failing return hands back an empty glyph.
    glyph = GlyphImage{};
    if (!m_font) return true;
    // Only these two encodings are mapped to Unicode here.
    if (m_encoding != TextEncoding::ShiftJis && m_encoding != TextEncoding::Utf8) return true;
    // The size is applied on every call because the parsed face is shared through the registry,
    // and another font object may have set its own size on it.
    if (m_font->applySize(m_size)) return true;
    const std::uint32_t character = unicodeOfCode(code, m_encoding);
    // In an "@" face only full-width characters take the vertical glyph and are turned; half-width
    // ones keep their horizontal glyph.
    const bool turned = m_vertical && isFullWidth(code, character);
    const unsigned index = turned ? m_font->verticalGlyphIndex(character) : m_font->glyphIndex(character);
    COneFont::Style style = m_style;
    style.turned = turned;
    if (m_font->render(index, style, m_ascent, m_size, glyph)) return true;
    if (!glyph.bitmap) {
        // Nothing drawn: only the two spaces are glyphs without ink.
        std::int32_t advance = 0;
        if (code == 0x20) advance = m_averageWidth;
        else if (isWideSpaceCode(code, m_encoding)) advance = m_wideSpaceAdvance;
        else return true;
        glyph = GlyphImage{};
        glyph.advance = advance;
        glyph.cellHeight = m_size;
    }
    // True when the result has no advance or no cell height.
    return glyph.advance <= 0 || glyph.cellHeight <= 0;
}

}  // namespace selvane
