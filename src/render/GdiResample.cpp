#include "render/GdiResample.h"

#include <cstring>

namespace selvane::gdi {
namespace {

std::uint32_t pixelAt(const ResampleSource& s, std::int64_t x, std::int64_t y) {
    std::uint32_t value;
    std::memcpy(&value, s.pixels + y * s.pitch + x * 4, 4);
    return value;
}

int maskAt(const ResampleSource& s, std::int64_t x, std::int64_t y) { return s.mask[y * s.maskPitch + x]; }

std::uint32_t withMask(const ResampleSource& s, std::uint32_t pixel, int maskValue) {
    const std::uint32_t alpha = s.opaque ? 255u : pixel >> 24;
    return (pixel & 0x00FFFFFFu) | (((alpha * static_cast<std::uint32_t>(maskValue + 1)) >> 8) << 24);
}

std::uint32_t weighted(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                       const BilinearWeights& w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = ((static_cast<int>((p00 >> shift) & 0xFF) * w.w00) >> 8) +
                      ((static_cast<int>((p10 >> shift) & 0xFF) * w.w10) >> 8) +
                      ((static_cast<int>((p01 >> shift) & 0xFF) * w.w01) >> 8) +
                      ((static_cast<int>((p11 >> shift) & 0xFF) * w.w11) >> 8);
        out |= static_cast<std::uint32_t>(c > 255 ? 255 : c) << shift;
    }
    return out;
}

}  // namespace

void resampleRow(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                 std::uint32_t* out, int count) {
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        const std::int64_t sx = u >> 16;
        const std::int64_t sy = v >> 16;
        if (sx < s.left || sx > s.right || sy < s.top || sy > s.bottom) {
            out[i] = 0;
            continue;
        }
        std::uint32_t pixel = pixelAt(s, sx, sy);
        int maskValue = s.mask ? maskAt(s, sx, sy) : 0;
        if (s.bilinear && sx + 1 <= s.right && sy + 1 <= s.bottom) {
            const BilinearWeights w = bilinearWeights(static_cast<int>((u >> 8) & 0xFF), static_cast<int>((v >> 8) & 0xFF));
            pixel = weighted(pixel, pixelAt(s, sx + 1, sy), pixelAt(s, sx, sy + 1), pixelAt(s, sx + 1, sy + 1), w);
            if (s.mask) {
                const int m = ((maskValue * w.w00) >> 8) + ((maskAt(s, sx + 1, sy) * w.w10) >> 8) +
                              ((maskAt(s, sx, sy + 1) * w.w01) >> 8) + ((maskAt(s, sx + 1, sy + 1) * w.w11) >> 8);
                maskValue = m > 255 ? 255 : m;
            }
        }
        out[i] = s.mask ? withMask(s, pixel, maskValue) : pixel;
    }
}

}  // namespace selvane::gdi
