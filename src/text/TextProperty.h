#pragma once

#include <cstdint>
#include <string>

namespace selvane {

// Style bits of a text property, with the names the `style` attribute uses.
enum TextStyle : std::uint32_t {
    TextStyleSingle = 0x01,
    TextStyleShadow = 0x02,
    TextStyleOutline = 0x04,
    TextStyleBold = 0x08,
    TextStyleItalic = 0x10,
    TextStyleUnderline = 0x20,
    TextStyleStrikeout = 0x40,
};

enum TextAlign : std::int32_t { TextAlignLeft = 0, TextAlignCenter = 1, TextAlignRight = 2, TextAlignEqualize = 3 };

// "ＭＳ ゴシック" in Shift_JIS: the face every game was made with. It stays in
// Shift_JIS bytes whatever the game's encoding; the font mapping knows it.
inline constexpr char kDefaultFaceSjis[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// How the text of one text layer looks and where it goes: the layer's
// rectangle and whole-layer transform, the per-character transform, faces,
// sizes, spacing, colours, alignment, style and direction. A plain record.
struct CTextProperty {
    // The whole layer.
    float left = 0, top = 0, width = 640, height = 480;
    float entireAnchorX = 0, entireAnchorY = 0;
    bool anchorCenter = true;
    float entireAlpha = 1.0f, entireXScale = 1.0f, entireYScale = 1.0f, entireRotate = 0;
    std::int32_t layerMode = 0;
    bool visible = true;
    // Every character, about its own centre.
    float alpha = 1.0f, xscale = 1.0f, yscale = 1.0f, rotate = 0;
    // Layout and glyphs.
    std::string face = kDefaultFaceSjis;
    std::string rubyFace = kDefaultFaceSjis;
    std::uint8_t size = 24, rubySize = 8;
    float spaceTop = 0, spaceMiddle = 0, spaceBottom = 0;
    float kerning = 0, rubyKerning = 0;
    std::uint32_t color = 0xFFFFFF, shadowColor = 0, outlineColor = 0;
    std::int32_t align = TextAlignLeft;
    std::uint32_t style = 0;
    bool vertical = false;
    bool hung = true;

    bool has(std::uint32_t bits) const { return (style & bits) != 0; }
    // The pitch of a line of this property: ruby, spacing, body, and the
    // pixels shadow and outline add below and around each glyph.
    float lineHeight() const {
        return static_cast<float>(rubySize) + spaceTop + spaceMiddle + static_cast<float>(size) + spaceBottom +
               (has(TextStyleShadow) ? 2.0f : 0.0f) + (has(TextStyleOutline) ? 4.0f : 0.0f);
    }

    bool operator==(const CTextProperty&) const = default;
};

}  // namespace selvane
