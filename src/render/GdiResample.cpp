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
std::uint32_t bilinearSse2(const std::uint8_t* top, const std::uint8_t* below, int fx, int fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(below)), zero);
    // The weights of bilinearWeights, four lanes at once: each is a row
    // factor (256 − fy or fy + 1) times a column factor (255 − fx or fx),
    // shifted right by 8, plus 1.
    const __m128i f = _mm_cvtsi32_si128(fx | (fy << 16));
    const __m128i fxs = _mm_shufflelo_epi16(f, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i fys = _mm_shufflelo_epi16(f, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i columns = _mm_add_epi16(_mm_mullo_epi16(fxs, _mm_setr_epi16(1, -1, 1, -1, 0, 0, 0, 0)),
                                          _mm_setr_epi16(0, 255, 0, 255, 0, 0, 0, 0));
    const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(fys, _mm_setr_epi16(1, 1, -1, -1, 0, 0, 0, 0)),
                                       _mm_setr_epi16(1, 1, 256, 256, 0, 0, 0, 0));
    // Lanes come out as (w11, w01, w10, w00).
    const __m128i w = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(columns, rows), 8), _mm_set1_epi16(1));
    const __m128i doubled = _mm_unpacklo_epi16(w, w);
    const __m128i wu = _mm_shuffle_epi32(doubled, _MM_SHUFFLE(2, 2, 3, 3));  // w00 ×4, w10 ×4
    const __m128i wl = _mm_shuffle_epi32(doubled, _MM_SHUFFLE(0, 0, 1, 1));  // w01 ×4, w11 ×4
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
            out[i] = bilinearSse2(top, top + s.pitch, static_cast<int>((u >> 8) & 0xFF), static_cast<int>((v >> 8) & 0xFF)) |
                     opaqueBits;
        } else {
            resampleRowScalar(s, u, v, du, dv, out + i, 1);
        }
    }
}

}  // namespace selvane::gdi
