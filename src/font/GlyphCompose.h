#pragma once

#include <cstdint>

#include "font/GlyphImage.h"

namespace selvane {

// Where the glyph box is drawn: BGRA rows of a cleared rectangle.
struct GlyphBox {
    std::uint8_t* pixels;  // top-left pixel
    int pitch;             // bytes between rows
    int width;
    int height;
};

struct GlyphStyle {
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
    std::int32_t underlinePosition = 0;
    std::int32_t underlineSize = 0;
    std::int32_t strikeoutPosition = 0;
    std::int32_t strikeoutSize = 0;
};

struct GlyphColours {
    std::uint32_t text = 0;  // 0xRRGGBB
    std::uint32_t shadow = 0;
    std::uint32_t outline = 0;
};

// The box a styled glyph needs: its cell plus 1 for a shadow and 2 for an
// outline in each direction.
int glyphBoxExtra(const GlyphStyle& style);

// Draws shadow, outline, glyph and lines into the box: the shadow 1 pixel
// (3 with an outline) down and right, the outline as the glyph's 3×3
// dilation, the glyph 1 pixel in when outlined. Everything outside the box
// (line rows from arbitrary metrics included) is skipped.
void composeGlyph(const GlyphImage& glyph, const GlyphStyle& style, const GlyphColours& colours, const GlyphBox& box);

// The engine's "over" blend of colour (0xRRGGBB) with coverage s onto a BGRA
// pixel, in its exact integer steps (colours top out at 254).
void blendOver(std::uint8_t* pixel, std::uint32_t colour, int coverage);

}  // namespace selvane
