#pragma once

#include <cstdint>

namespace selvane::gdi {

// Layer modes as the blit sees them.
enum BlendMode : int { BlendNormal = 0, BlendAdd = 1, BlendMultiply = 2, BlendColorKey = 3, BlendScreen = 4 };

// One row of a layer blit. Pixels are 0xAARRGGBB words; the source format is
// 1 (alpha byte ignored) or 2 (straight alpha), the target format 1 (opaque:
// its alpha byte is kept unless a formula says otherwise) or 2 (straight
// alpha composite). alpha is the layer's 0..255 opacity, colorKey the low 24
// bits that a colour-key layer leaves out.
struct BlendParams {
    int mode = BlendNormal;
    int sourceFormat = 2;
    int targetFormat = 1;
    int alpha = 255;
    std::uint32_t colorKey = 0;
    // A resampled opaque source: its alpha byte is coverage (255 inside the
    // image, 0 where the transformed image does not reach). Uncovered pixels
    // leave the target; covered ones use the opaque-source formulas.
    bool coverage = false;
};

using BlendRowFunction = void (*)(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target,
                                  int count);

// The reference formulas, one pixel at a time. Every other variant must give
// the same bits.
void blendRowScalar(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target, int count);
// Vector variants of every formula; only the pixels of a row's tail that do
// not fill a register go through blendPixel.
void blendRowSse2(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target, int count);
void blendRowAvx2(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target, int count);

bool cpuHasAvx2();
// The fastest variant this processor runs (chosen once).
BlendRowFunction blendRowFunction();

// One pixel of the reference, for the vector variants' row tails.
std::uint32_t blendPixel(const BlendParams& params, std::uint32_t source, std::uint32_t target);

}  // namespace selvane::gdi
