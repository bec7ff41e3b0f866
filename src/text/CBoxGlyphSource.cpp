/*
 * Serves every character as a rectangle cut from one surface page per text colour: the top 256
 * rows are solid, the bottom 256 clear, so a blank's rectangle starts at row 256. Only the size
 * and the shadow and outline bits set the box's size.
 */
#include "text/CBoxGlyphSource.h"

#include "render/CSurface.h"

namespace selvane {

namespace {

constexpr int kPageSize = 256;  // the largest size a text property holds is 255

}  // namespace

bool CBoxGlyphSource::setFont(const std::string& face, std::uint8_t size, bool bold, bool italic, bool underline,
                              bool strikeout) {
    m_face = face;
    m_size = size;
    // Keeps the shadow and outline bits and replaces all the others.
    m_style = static_cast<std::uint8_t>((m_style & (GlyphStyleShadow | GlyphStyleOutline)) |
                                        (bold ? GlyphStyleBold : 0) | (italic ? GlyphStyleItalic : 0) |
                                        (underline ? GlyphStyleUnderline : 0) | (strikeout ? GlyphStyleStrikeout : 0));
    return false;
}

void CBoxGlyphSource::setShadowOutline(bool shadow, bool outline) {
    // Keeps the low four bits and replaces the shadow and outline bits.
    m_style = static_cast<std::uint8_t>((m_style & 0x0F) | (shadow ? GlyphStyleShadow : 0) |
                                        (outline ? GlyphStyleOutline : 0));
}

GlyphSurface CBoxGlyphSource::getGlyph(std::uint16_t code, std::uint32_t textColour, std::uint32_t, std::uint32_t) {
    // Code 0 or size 0 gives an empty glyph.
    if (code == 0 || m_size == 0) return {};
    // The key ignores the alpha byte, so colours that differ only in alpha share a page.
    std::shared_ptr<ISurface>& page = m_pages[textColour & 0xFFFFFF];
    if (!page) {
        auto made = std::make_shared<CSurface>();
        // create returns true on failure, which gives an empty glyph and caches no page.
        if (made->create(kPageSize, 2 * kPageSize, SurfaceFormatAlpha, 0)) return {};
        made->clear();
        const std::uint32_t solid = 0xFF000000u | (textColour & 0xFFFFFF);
        for (int y = 0; y < kPageSize; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(made->getLine(y));
            for (int x = 0; x < kPageSize; ++x) row[x] = solid;
        }
        page = std::move(made);
    }
    // Example: size 24 with outline gives 'A' a box 12 + 2 = 14 wide and 26 high.
    const int extra = ((m_style & GlyphStyleShadow) ? 1 : 0) + ((m_style & GlyphStyleOutline) ? 2 : 0);
    const int width = (code < 0x80 ? m_size / 2 : m_size) + extra;
    const int height = m_size + extra;
    // The blanks are the ASCII space, the full-width space and the same space as a two-byte code.
    const bool blank = code == 0x20 || code == 0x3000 || code == 0x8140;
    return {page, TRect<int>(0, blank ? kPageSize : 0, width, height)};
}

}  // namespace selvane
