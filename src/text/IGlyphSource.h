#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/TRect.h"
#include "files/TextEncoding.h"

namespace selvane {

class ISurface;

// One drawable glyph: a page surface and the rectangle of it that holds the
// glyph (shadow and outline included). Empty (no surface, zero rectangle)
// when the face has no such character.
struct GlyphSurface {
    std::shared_ptr<ISurface> surface;
    TRect<int> rect;

    bool empty() const { return surface == nullptr; }
};

// Style bits of a glyph source (not those of a text property).
enum GlyphStyle : std::uint8_t {
    GlyphStyleBold = 0x01,
    GlyphStyleItalic = 0x02,
    GlyphStyleUnderline = 0x04,
    GlyphStyleStrikeout = 0x08,
    GlyphStyleShadow = 0x10,
    GlyphStyleOutline = 0x20,
};

// What a text layer needs from the font renderer: the current face, size and
// style, and styled glyphs from the shared glyph cache. Each text layer owns
// one; the layer switches faces only when its own settings differ.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;
    // True on failure (no back-end accepts the face). The face name and size
    // are kept either way, as the renderer keeps them.
    virtual bool setFont(const std::string& face, std::uint8_t size, bool bold, bool italic, bool underline,
                         bool strikeout) = 0;
    virtual void setShadowOutline(bool shadow, bool outline) = 0;
    virtual std::string getFaceName() const = 0;
    virtual std::uint8_t getSize() const = 0;
    // GlyphStyle bits.
    virtual std::uint8_t getStyle() const = 0;
    virtual void setEncoding(TextEncoding encoding) = 0;
    // Colours are 0xRRGGBB. Code 0, or no face set yet, gives an empty glyph.
    virtual GlyphSurface getGlyph(std::uint16_t code, std::uint32_t textColour, std::uint32_t shadowColour,
                                  std::uint32_t outlineColour) = 0;
};

}  // namespace selvane
