#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "font/GlyphImage.h"

struct hb_font_t;

namespace selvane {

// One parsed font face, shared by every font object that selects it. The
// whole font file stays in memory for the face's life because FreeType reads
// the face from there. Each face has its own FreeType library, so faces never
// share FreeType state.
class COneFont {
public:
    // How a pixel size is applied: Cell makes the ascender-to-descender height
    // the size (font files named by games); Em makes the em square the size,
    // as Windows does for installed families named with a negative height.
    enum class Sizing { Cell, Em };

    // Null when the bytes are no face FreeType can use. Faces without an em
    // (bitmap-only faces report units_per_EM 0) are refused: every metric
    // formula divides by it.
    static std::shared_ptr<COneFont> create(std::vector<std::uint8_t> bytes, Sizing sizing, int faceIndex = 0);
    ~COneFont();
    COneFont(const COneFont&) = delete;
    COneFont& operator=(const COneFont&) = delete;

    // Outlines wider or taller than this many pixels are not rendered.
    static constexpr int kMaxGlyphSide = 2048;

    FT_Face face() const { return m_face; }
    // Requests the pixel size when it differs from the one applied last (a
    // face is shared by layers of different sizes). True on failure.
    bool applySize(int size);
    int appliedSize() const { return m_appliedSize; }

    // The glyph of a Unicode character; the code itself when the face has no
    // character map.
    unsigned glyphIndex(std::uint32_t character) const;
    // The vertical-writing form of the character (the face's `vert`/`vrt2`
    // substitutions), or its ordinary glyph when it has none.
    unsigned verticalGlyphIndex(std::uint32_t character);

    struct Style {
        bool bold = false;
        bool italic = false;
        // Turned 90° counter-clockwise inside an em cell of `size` pixels.
        bool turned = false;
    };
    // Loads, styles and renders glyph `index` into 8-bit coverage and fills
    // the image (cell height = size, offsets from the ascent). True when
    // FreeType fails. The bitmap lives until the next render on this face.
    bool render(unsigned index, const Style& style, int ascent, int size, GlyphImage& glyph);

private:
    COneFont() = default;
    const std::uint8_t* coverage(const FT_Bitmap& bitmap, int& pitch);

    std::vector<std::uint8_t> m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    FT_Size_RequestRec m_request{};
    int m_appliedSize = -1;
    hb_font_t* m_shaper = nullptr;
    FT_Bitmap m_converted{};
};

}  // namespace selvane
