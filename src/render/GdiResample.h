#pragma once

#include <cstdint>

namespace selvane::gdi {

// Where a prepared layer samples from: a 32-bit surface, the region of it the
// layer shows (inclusive, in surface pixels) and an optional 8-bit mask read
// at the same coordinates.
struct ResampleSource {
    const std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
    // Format-1 sources carry no alpha: sampled pixels get alpha 255 (so that
    // the alpha byte of the result tells covered pixels from the transparent
    // black outside the region), and a mask multiplies 255.
    bool opaque = false;
    const std::uint8_t* mask = nullptr;
    int maskPitch = 0;
    bool bilinear = false;
};

// Bilinear weights from the fraction bytes of a 16.16 position. They sum to
// 256 or 257, which the reference renderer always used.
struct BilinearWeights {
    int w00, w10, w01, w11;
};
inline BilinearWeights bilinearWeights(int fx, int fy) {
    return {(((256 - fy) * (255 - fx)) >> 8) + 1, (((256 - fy) * fx) >> 8) + 1, (((fy + 1) * (255 - fx)) >> 8) + 1,
            ((fx * (fy + 1)) >> 8) + 1};
}

// Fills count pixels of one row of a cached surface. (u, v) is the 16.16
// source position the first pixel's centre maps to and (du, dv) the step to
// the next; a position outside the region gives transparent black. A bilinear
// sample blends the four source pixels whose centres surround the position
// (edge pixels repeat up to the region's border), so a position that falls on
// a pixel centre reads exactly that pixel.
void resampleRow(const ResampleSource& source, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                 std::uint32_t* out, int count);
// The reference loop, one pixel at a time; resampleRow gives the same bits.
void resampleRowScalar(const ResampleSource& source, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                       std::uint32_t* out, int count);

}  // namespace selvane::gdi
