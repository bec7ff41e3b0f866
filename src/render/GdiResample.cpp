#include "render/GdiResample.h"

#include <cstring>

#include <emmintrin.h>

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

// The bilinear sum of four pixels in 16-bit lanes: each product is at most
// 255 × 256, so a low multiply and a logical shift give the reference's
// (p·w >> 8) exactly, and the final pack saturates at 255 as the reference
// clamps.
std::uint32_t weightedSse2(const std::uint8_t* top, const std::uint8_t* below, const BilinearWeights& w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(below)), zero);
    auto pair = [](int left, int right) {
        const __m128i both = _mm_cvtsi32_si128(left | (right << 16));
        const __m128i doubled = _mm_unpacklo_epi16(both, both);
        return _mm_unpacklo_epi32(doubled, doubled);  // left ×4, right ×4
    };
    const __m128i wu = pair(w.w00, w.w10);
    const __m128i wl = pair(w.w01, w.w11);
    __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(upper, wu), 8), _mm_srli_epi16(_mm_mullo_epi16(lower, wl), 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
}

}  // namespace

void resampleRowScalar(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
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
        if (s.mask) pixel = withMask(s, pixel, maskValue);
        else if (s.opaque) pixel |= 0xFF000000u;
        out[i] = pixel;
    }
}

void resampleRow(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                 std::uint32_t* out, int count) {
    // Masked sampling and nearest sampling stay on the reference loop; the
    // vector path covers the bilinear interior, where all four pixels lie
    // inside the region.
    if (s.mask || !s.bilinear) return resampleRowScalar(s, u, v, du, dv, out, count);
    const std::uint32_t opaqueBits = s.opaque ? 0xFF000000u : 0u;
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        const std::int64_t sx = u >> 16;
        const std::int64_t sy = v >> 16;
        if (sx >= s.left && sx < s.right && sy >= s.top && sy < s.bottom) {
            const std::uint8_t* top = s.pixels + sy * s.pitch + sx * 4;
            out[i] = weightedSse2(top, top + s.pitch,
                                  bilinearWeights(static_cast<int>((u >> 8) & 0xFF), static_cast<int>((v >> 8) & 0xFF))) |
                     opaqueBits;
        } else {
            resampleRowScalar(s, u, v, du, dv, out + i, 1);
        }
    }
}

}  // namespace selvane::gdi
