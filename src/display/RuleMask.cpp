/*
 * Turns a greyscale rule image into per-pixel coverage for a transition step, and repeats a small
 * rule across a larger surface. computeRuleMask builds one 256-entry lookup from ruleCoverage and
 * maps every rule byte through it into the plane; both functions lock their surfaces before
 * reading lines.
 */
#include "display/RuleMask.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "render/ISurface.h"

namespace selvane {

bool computeRuleMask(ISurface& rule, int vague, int step, ISurface& plane) {
    const int width = rule.getWidth(), height = rule.getHeight();
    if (plane.getWidth() != width || plane.getHeight() != height || rule.getFormat() != SurfaceFormatPlane) return true;
    // One table per frame instead of a compare and a multiplication per pixel.
    std::array<std::uint8_t, 256> table;
    for (int u = 0; u < 256; ++u) table[u] = ruleCoverage(u, vague, step);
    rule.lock();
    plane.lock();
    // A 4-byte plane receives only its alpha byte: pixel 2 is written at byte 11 and the other
    // channels stay untouched.
    const int stride = plane.getBytesPerPixel(), offset = stride == 4 ? 3 : 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = rule.getLine(y);
        std::uint8_t* out = plane.getLine(y);
        if (!in || !out) return true;
        for (int x = 0; x < width; ++x) out[x * stride + offset] = table[in[x]];
    }
    return false;
}

void tileRule(ISurface& rule, ISurface& target) {
    const int sourceWidth = rule.getWidth(), sourceHeight = rule.getHeight();
    if (sourceWidth <= 0 || sourceHeight <= 0) return;
    rule.lock();
    target.lock();
    for (int y = 0; y < target.getHeight(); ++y) {
        // Rows wrap by modulo and columns by chunks: a 4-wide rule on a 10-wide target copies 4, 4
        // and 2 bytes per row.
        const std::uint8_t* in = rule.getLine(y % sourceHeight);
        std::uint8_t* out = target.getLine(y);
        if (!in || !out) return;
        for (int x = 0; x < target.getWidth(); x += sourceWidth)
            std::memcpy(out + x, in, static_cast<std::size_t>(std::min(sourceWidth, target.getWidth() - x)));
    }
}

}  // namespace selvane
