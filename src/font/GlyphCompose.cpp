/*
 * Composes one styled glyph into a cleared BGRA box in three layers: shadow, outline, then the
 * glyph itself. Each layer draws the underline and strike-out rows shifted like the layer. Every
 * write is checked against the box, so offsets, images and line metrics may reach outside it. A
 * layer with nothing under it writes pixels outright; later layers blend over earlier ones with
 * blendOver's integer steps.
 */
#include "font/GlyphCompose.h"

#include <algorithm>
#include <vector>

namespace selvane {

namespace {

// Stores colour 0xRRGGBB as B, G, R bytes followed by the given alpha.
void write(std::uint8_t* pixel, std::uint32_t colour, int alpha) {
    pixel[0] = static_cast<std::uint8_t>(colour);
    pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    pixel[2] = static_cast<std::uint8_t>(colour >> 16);
    pixel[3] = static_cast<std::uint8_t>(alpha);
}

std::uint32_t colourOf(const std::uint8_t* bgra) {
    return std::uint32_t(bgra[0]) | std::uint32_t(bgra[1]) << 8 | std::uint32_t(bgra[2]) << 16;
}

int coverageAt(const GlyphImage& glyph, int x, int y) {
    const std::uint8_t* row = glyph.bitmap + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
    // A colour glyph's coverage is its alpha byte.
    return glyph.bytesPerPixel == 4 ? row[x * 4 + 3] : row[x];
}

std::uint8_t* pixelAt(const GlyphBox& box, int x, int y) {
    return box.pixels + static_cast<std::ptrdiff_t>(y) * box.pitch + x * 4;
}

bool inside(const GlyphBox& box, int x, int y) { return x >= 0 && y >= 0 && x < box.width && y < box.height; }

// Full-width rows of underline and strike-out, `shift` rows down; rows outside
// the box on either side are skipped.
template <class Row>
void forLineRows(const GlyphStyle& style, int shift, int height, Row&& row) {
    // Rows run from shift + position for size rows. Example: shift 1, position 14, size 2 in a
    // 16-row box give first 15 and end min(16, 17) = 16, so only row 15 is drawn.
    const auto lines = [&](bool on, int position, int size) {
        if (!on || size <= 0) return;
        // The metrics of a rendered font file are arbitrary numbers, so the
        // rows are clipped before the loop rather than tested one by one.
        const long long first = std::max<long long>(0, 0LL + shift + position);
        const long long end = std::min<long long>(height, 0LL + shift + position + size);
        for (long long y = first; y < end; ++y) row(static_cast<int>(y));
    };
    lines(style.underline, style.underlinePosition, style.underlineSize);
    lines(style.strikeout, style.strikeoutPosition, style.strikeoutSize);
}

void drawShadow(const GlyphImage& glyph, const GlyphStyle& style, std::uint32_t colour, const GlyphBox& box) {
    // Offset 3 with an outline, 1 without. The shadow is the first layer, so it writes rather than
    // blends.
    const int s = style.outline ? 3 : 1;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) {
            const int bx = glyph.offsetX + s + x, by = glyph.offsetY + s + y;
            if (inside(box, bx, by)) write(pixelAt(box, bx, by), colour, coverageAt(glyph, x, y));
        }
    forLineRows(style, s, box.height, [&](int y) {
        for (int x = 0; x < box.width; ++x) write(pixelAt(box, x, y), colour, 255);
    });
}

void drawOutline(const GlyphImage& glyph, const GlyphStyle& style, std::uint32_t colour, bool overShadow,
                 const GlyphBox& box) {
    // Holds one coverage byte per box pixel: the maximum over every glyph pixel whose 3×3 block,
    // starting at it, covers that box pixel.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(box.width) * box.height, 0);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) {
            const int c = coverageAt(glyph, x, y);
            if (c == 0) continue;
            // dx and dy run 0 to 2, so the dilation reaches one pixel beyond each side of the
            // glyph, which is drawn 1 pixel in.
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) {
                    const int mx = glyph.offsetX + x + dx, my = glyph.offsetY + y + dy;
                    if (!inside(box, mx, my)) continue;
                    std::uint8_t& m = mask[static_cast<std::size_t>(my) * box.width + mx];
                    m = std::max<std::uint8_t>(m, static_cast<std::uint8_t>(c));
                }
        }
    const auto fullRow = [&](int y) {
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * box.width, box.width, 255);
    };
    // Line rows at shifts 0 and 2 bracket the glyph's lines at shift 1, widening them by a row
    // above and below.
    forLineRows(style, 0, box.height, fullRow);
    forLineRows(style, 2, box.height, fullRow);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const int m = mask[static_cast<std::size_t>(y) * box.width + x];
            // Over a shadow the outline blends; otherwise it overwrites, zero coverage included.
            if (overShadow) blendOver(pixelAt(box, x, y), colour, m);
            else write(pixelAt(box, x, y), colour, m);
        }
}

void drawGlyph(const GlyphImage& glyph, const GlyphStyle& style, std::uint32_t colour, const GlyphBox& box) {
    // Inset 1 when outlined, which centres it in the dilation.
    const int g = style.outline ? 1 : 0;
    const bool over = style.shadow || style.outline;
    for (int y = 0; y < glyph.height; ++y) {
        const int by = glyph.offsetY + g + y;
        if (by < 0 || by >= box.height) continue;
        const std::uint8_t* source = glyph.bitmap + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            const int bx = glyph.offsetX + g + x;
            if (bx < 0 || bx >= box.width) continue;
            std::uint8_t* target = pixelAt(box, bx, by);
            if (glyph.bytesPerPixel == 4) {
                const std::uint8_t* pixel = source + x * 4;
                // Colour glyphs keep their own colours; the text colour serves only coverage
                // glyphs and the lines.
                if (over) blendOver(target, colourOf(pixel), pixel[3]);
                else std::copy_n(pixel, 4, target);
            } else if (over) {
                blendOver(target, colour, source[x]);
            } else {
                write(target, colour, source[x]);
            }
        }
    }
    // Lines are drawn last, fully opaque in the text colour, across the whole box width.
    forLineRows(style, g, box.height, [&](int y) {
        for (int x = 0; x < box.width; ++x) write(pixelAt(box, x, y), colour, 255);
    });
}

}  // namespace

// Shadow adds 1 and outline 2, so both together add 3.
int glyphBoxExtra(const GlyphStyle& style) { return (style.shadow ? 1 : 0) + (style.outline ? 2 : 0); }

void blendOver(std::uint8_t* pixel, std::uint32_t colour, int coverage) {
    const int s = coverage;
    const int t = 255 - s;
    const int destinationAlpha = pixel[3];
    // Alpha is s + destination * (255 - s) / 256, truncated; coverage 255 always gives 255.
    const int alpha = s + (destinationAlpha * t >> 8);
    pixel[3] = static_cast<std::uint8_t>(alpha);
    // Zero alpha leaves the colour bytes as they were.
    if (alpha == 0) return;
    const float scale = static_cast<float>(alpha) / 255.0f;
    for (int channel = 0; channel < 3; ++channel) {
        const int source = static_cast<int>((colour >> (8 * channel)) & 0xFF);
        // Example: on an empty pixel with coverage 255 and channel 255, numerator = 255 * 255 /
        // 256 = 254 and scale is 1, so the channel ends at 254.
        const int numerator = (((pixel[channel] * destinationAlpha) >> 8) * t >> 8) + source * s / 256;
        const int value = static_cast<int>(static_cast<float>(numerator) / scale);
        pixel[channel] = static_cast<std::uint8_t>(std::min(value, 255));
    }
}

void composeGlyph(const GlyphImage& glyph, const GlyphStyle& style, const GlyphColours& colours, const GlyphBox& box) {
    const bool hasImage = glyph.bitmap && glyph.width > 0 && glyph.height > 0 &&
                          (glyph.bytesPerPixel == 1 || glyph.bytesPerPixel == 4);
    GlyphImage image = glyph;
    // Without a usable image only the lines are drawn, and the bitmap is never read.
    if (!hasImage) image.width = image.height = 0;
    if (style.shadow) drawShadow(image, style, colours.shadow, box);
    if (style.outline) drawOutline(image, style, colours.outline, style.shadow, box);
    drawGlyph(image, style, colours.text, box);
}

}  // namespace selvane
