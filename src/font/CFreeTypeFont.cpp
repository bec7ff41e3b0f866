/*
 * Adapts FreeType faces loaded from game data files to the back-end interface. setFont reads the
 * named file whole into memory through a file object from the factory, takes the parsed face from
 * the process-wide file registry, applies the pixel size and derives ascent and line metrics from
 * the face's font units. getGlyph maps a code to Unicode by the encoding and renders it through
 * that face.
 */
#include "font/CFreeTypeFont.h"

#include "files/FileFactory.h"
#include "font/FontFaceRegistry.h"

#include <vector>

namespace selvane {

CFreeTypeFont::CFreeTypeFont(std::shared_ptr<CFileFactory> factory)
    : m_file(factory ? factory->create() : CFileFactory().create()) {}

CFreeTypeFont::~CFreeTypeFont() = default;

std::shared_ptr<COneFont> CFreeTypeFont::loadFace(const std::string& face) {
    // open returns true on failure; an empty name is refused before any file is opened.
    if (face.empty() || m_file->open(face)) return nullptr;
    const std::int64_t size = m_file->getSize();
    // The size is checked before the buffer is allocated, so an empty file or one over 64 MiB is
    // never read.
    if (size <= 0 || static_cast<std::uint64_t>(size) > kMaxFontFileBytes) {
        m_file->close();
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t got = m_file->read(bytes.data(), bytes.size());
    m_file->close();
    if (got != bytes.size()) return nullptr;
    return COneFont::create(std::move(bytes), COneFont::Sizing::Cell);
}

bool CFreeTypeFont::setFont(const std::string& face, int, int size, bool bold, bool italic) {
    // A repeated request for the loaded face, size and style does nothing; the character set
    // argument is not used.
    if (m_font && size == m_size && face == m_face && bold == m_bold && italic == m_italic) return false;
    if (size <= 0 || size > 255) return true;
    auto font = FontFaceRegistry::files().acquire(face, [&] { return loadFace(face); });
    if (!font) return true;
    if (font->applySize(size)) return true;
    m_font = std::move(font);
    m_size = static_cast<std::uint8_t>(size);
    m_face = face;
    m_bold = bold;
    m_italic = italic;

    // Integer arithmetic truncating at every division, as the metrics of
    // rendered text depend on them.
    const FT_Face ft = m_font->face();
    const std::int32_t em = ft->units_per_EM;
    const std::int32_t ppem = ft->size->metrics.y_ppem;
    const std::int32_t thickness = ft->underline_thickness;
    // Example: ascender 1638 units, em 2048, 16 ppem gives 1638 * 16 / 2048 = 12, the 12.796
    // truncated.
    m_ascent = ft->ascender * ppem / em;
    m_underlineSize = thickness * ppem / em;
    if (m_underlineSize < 1) m_underlineSize = 1;
    m_underlinePosition = ppem * (ft->ascender - thickness / 2 - ft->underline_position) / em;
    // Keeps the line inside the cell: with size 16 and a computed position of 17, a 1-pixel
    // underline is placed at 15.
    if (m_underlinePosition >= size) m_underlinePosition = size - m_underlineSize;
    m_strikeoutSize = m_underlineSize;
    m_strikeoutPosition = m_ascent * 7 / 10;
    return false;
}

bool CFreeTypeFont::getGlyph(std::uint16_t code, GlyphImage& glyph) {
    glyph = GlyphImage{};
    if (!m_font) return true;
    // The face may be shared with objects of other sizes, so the size is requested again before
    // each glyph; applySize skips the request when that size is already applied.
    if (m_font->applySize(m_size)) return true;
    const unsigned index = m_font->glyphIndex(unicodeOfCode(code, m_encoding));
    return m_font->render(index, {m_bold, m_italic, false}, m_ascent, m_size, glyph);
}

}  // namespace selvane
