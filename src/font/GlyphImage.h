#pragma once

#include <cstdint>

namespace selvane {

// One glyph as a font back-end delivers it: a coverage (or colour) image and
// where it sits in the character cell. The bitmap belongs to the back-end and
// stays valid only until its next getGlyph or setFont.
struct GlyphImage {
    const std::uint8_t* bitmap = nullptr;  // first row; null for an empty glyph
    std::int32_t advance = 0;              // pen advance in pixels
    std::int32_t cellHeight = 0;
    std::int32_t offsetX = 0;              // top-left of the bitmap in the cell, >= 0
    std::int32_t offsetY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerPixel = 0;        // 1 coverage, 4 BGRA colour, 0 empty
    std::int32_t pitch = 0;                // bytes from one row to the next

    // Every back-end ends with this: offsets never negative, and the cell
    // always holds the whole image.
    void clampAndWiden() {
        if (offsetX < 0) offsetX = 0;
        if (offsetY < 0) offsetY = 0;
        if (advance < offsetX + width) advance = offsetX + width;
        if (cellHeight < offsetY + height) cellHeight = offsetY + height;
    }
};

}  // namespace selvane
