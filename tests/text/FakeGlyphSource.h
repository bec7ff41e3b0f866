/*
 * Stands in for a font back-end. setFont records face, size and style flags and counts its calls;
 * getGlyph returns a box sized from them on one shared blank surface and draws no pixels.
 * setShadowOutline and setFont each change only their own style bits and keep the other call's
 * bits.
 */
#pragma once

#include <memory>
#include <set>
#include <string>

#include "render/CSurface.h"
#include "text/IGlyphSource.h"

namespace selvane::test {

// Glyphs of fixed advances: ASCII is half the size wide, everything else the
// full size; shadow and outline widen the box as the renderer's do. Code
// 0x7F has no glyph. Faces in `refused` are accepted by no back-end.
class FakeGlyphSource : public IGlyphSource {
public:
    bool setFont(const std::string& face, std::uint8_t size, bool bold, bool italic, bool underline,
                 bool strikeout) override {
        ++setFontCalls;
        m_face = face;
        m_size = size;
        // Keeps the shadow and outline bits from setShadowOutline and replaces the remaining
        // flags.
        m_style = static_cast<std::uint8_t>((m_style & (GlyphStyleShadow | GlyphStyleOutline)) |
                                            (bold ? GlyphStyleBold : 0) | (italic ? GlyphStyleItalic : 0) |
                                            (underline ? GlyphStyleUnderline : 0) |
                                            (strikeout ? GlyphStyleStrikeout : 0));
        m_ready = !refused.contains(face);
        // Returns true for a refused face, so true marks failure; getGlyph then returns empty
        // glyphs until a face that is not refused is set.
        return !m_ready;
    }
    void setShadowOutline(bool shadow, bool outline) override {
        // Keeps the low four bits set by setFont and replaces the shadow and outline bits.
        m_style = static_cast<std::uint8_t>((m_style & 0x0F) | (shadow ? GlyphStyleShadow : 0) |
                                            (outline ? GlyphStyleOutline : 0));
    }
    std::string getFaceName() const override { return m_face; }
    std::uint8_t getSize() const override { return m_size; }
    std::uint8_t getStyle() const override { return m_style; }
    void setEncoding(TextEncoding encoding) override { this->encoding = encoding; }
    GlyphSurface getGlyph(std::uint16_t code, std::uint32_t, std::uint32_t, std::uint32_t) override {
        if (!m_ready || code == 0 || code == 0x7F) return {};
        // Shadow adds 1 and outline 2 to both sides of the box; at size 20 with both, 'A' gets 10
        // + 3 = 13 × 23 and あ gets 23 × 23.
        const int extra = ((m_style & GlyphStyleShadow) ? 1 : 0) + ((m_style & GlyphStyleOutline) ? 2 : 0);
        const int width = code < 0x80 ? m_size / 2 : m_size;
        return {m_page, TRect<int>(0, 0, width + extra, m_size + extra)};
    }

    std::set<std::string> refused;
    int setFontCalls = 0;
    TextEncoding encoding = TextEncoding::Utf8;

private:
    std::string m_face;
    std::uint8_t m_size = 0, m_style = 0;
    bool m_ready = false;
    std::shared_ptr<ISurface> m_page = std::make_shared<CSurface>();
};

}  // namespace selvane::test
