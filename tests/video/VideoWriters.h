#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace selvane::test {

using Bytes = std::vector<std::uint8_t>;

// An .mja file: the magic, flags (bit 0: alpha JPEGs follow each colour
// JPEG), the rate, then each frame's sized JPEGs.
struct MjaFrame {
    Bytes colour;
    Bytes alpha;  // written only when the flag is set
};
Bytes writeMja(std::uint32_t fps, const std::vector<MjaFrame>& frames, bool withAlpha, std::uint8_t flags = 0);

// A JPEG frame of one flat colour (r, g, b), or a flat grey plane.
Bytes flatJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
Bytes flatGreyJpeg(int width, int height, std::uint8_t value);

// An Ogg/Theora file of flat frames: frame i has luma `lumas[i]` and neutral
// chroma. The coded frame is the picture rounded up to 16 and shifted by the
// picture offset, which the encoder fills with black.
struct TheoraRecipe {
    int width = 16, height = 16;
    int picX = 0, picY = 0;
    std::uint32_t fpsNumerator = 25, fpsDenominator = 1;
    int pixelFormat = 0;   // TH_PF_420, TH_PF_422, TH_PF_444
    int keyframeEvery = 64;
    std::vector<std::uint8_t> lumas;
    std::uint8_t chromaBlue = 128, chromaRed = 128;
    // Instead of flat luma: a diagonal ramp that moves each frame, for
    // measuring a decoder on pictures with detail and motion.
    bool movingRamp = false;
};
Bytes writeTheora(const TheoraRecipe& recipe);

}  // namespace selvane::test
