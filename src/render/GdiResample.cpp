#include "render/GdiResample.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace selvane::gdi {
namespace {

constexpr std::int64_t kHalfPixel = 1 << 15;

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

// The weights of bilinearWeights, four 16-bit lanes at once, as (w11, w01,
// w10, w00): each is a row factor (256 − fy or fy + 1) times a column factor
// (255 − fx or fx), shifted right by 8, plus 1.
__m128i weightsSse2(int fx, int fy) {
    const __m128i f = _mm_cvtsi32_si128(fx | (fy << 16));
    const __m128i fxs = _mm_shufflelo_epi16(f, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i fys = _mm_shufflelo_epi16(f, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i columns = _mm_add_epi16(_mm_mullo_epi16(fxs, _mm_setr_epi16(1, -1, 1, -1, 0, 0, 0, 0)),
                                          _mm_setr_epi16(0, 255, 0, 255, 0, 0, 0, 0));
    const __m128i rows = _mm_add_epi16(_mm_mullo_epi16(fys, _mm_setr_epi16(1, 1, -1, -1, 0, 0, 0, 0)),
                                       _mm_setr_epi16(1, 1, 256, 256, 0, 0, 0, 0));
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(columns, rows), 8), _mm_set1_epi16(1));
}

// The bilinear sum of four pixels in 16-bit lanes: each product is at most
// 255 × 256, so a low multiply and a logical shift give the reference's
// (p·w >> 8) exactly, and the final pack saturates at 255 as the reference
// clamps.
std::uint32_t bilinearSse2(const std::uint8_t* top, const std::uint8_t* below, __m128i w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
    const __m128i lower = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(below)), zero);
    const __m128i doubled = _mm_unpacklo_epi16(w, w);
    const __m128i wu = _mm_shuffle_epi32(doubled, _MM_SHUFFLE(2, 2, 3, 3));  // w00 ×4, w10 ×4
    const __m128i wl = _mm_shuffle_epi32(doubled, _MM_SHUFFLE(0, 0, 1, 1));  // w01 ×4, w11 ×4
    __m128i sum = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(upper, wu), 8), _mm_srli_epi16(_mm_mullo_epi16(lower, wl), 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
}

// The bilinear mask value with the same weights, clamped to 255.
int bilinearMaskSse2(const std::uint8_t* top, const std::uint8_t* below, __m128i w) {
    std::uint16_t upper, lower;
    std::memcpy(&upper, top, 2);
    std::memcpy(&lower, below, 2);
    // Lanes (m00, m10, m01, m11) against the weights turned round to match.
    const std::uint32_t bytes = upper | (static_cast<std::uint32_t>(lower) << 16);
    const __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), _mm_setzero_si128());
    const __m128i products = _mm_srli_epi16(_mm_mullo_epi16(m, _mm_shufflelo_epi16(w, _MM_SHUFFLE(0, 1, 2, 3))), 8);
    __m128i sum = _mm_madd_epi16(products, _mm_set1_epi16(1));
    sum = _mm_add_epi32(sum, _mm_srli_si128(sum, 4));
    const int value = _mm_cvtsi128_si32(sum);
    return value > 255 ? 255 : value;
}

// Alpha × (mask + 1) >> 8 for four pixels and their four mask bytes; the
// product is at most 255 × 256, so 16-bit lanes hold it.
__m128i maskFourSse2(__m128i pixels, const std::uint8_t* mask, bool opaque) {
    std::uint32_t bytes;
    std::memcpy(&bytes, mask, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero), zero);
    const __m128i alpha = opaque ? _mm_set1_epi32(255) : _mm_srli_epi32(pixels, 24);
    const __m128i masked = _mm_srli_epi32(_mm_mullo_epi16(alpha, _mm_add_epi32(m, _mm_set1_epi32(1))), 8);
    return _mm_or_si128(_mm_and_si128(pixels, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(masked, 24));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Narrows [first, last) to the steps i with low ≤ p + i·step < high.
void keepInside(std::int64_t p, std::int64_t step, std::int64_t low, std::int64_t high, std::int64_t& first,
                std::int64_t& last) {
    if (step == 0) {
        if (p < low || p >= high) first = last = 0;
        return;
    }
    std::int64_t from, to;  // inclusive bounds on i
    if (step > 0) {
        from = floorDiv(low - p + step - 1, step);
        to = floorDiv(high - 1 - p, step);
    } else {
        from = floorDiv(p - high, -step) + 1;
        to = floorDiv(p - low, -step);
    }
    first = std::max(first, from);
    last = std::min(last, to + 1);
    if (last <= first) first = last = 0;
}

// The interior of the row: every pixel whose sample lies inside the region
// (for bilinear samples, taken back by half a pixel, with its right and lower
// neighbours inside too), so that the loops over it need no bounds checks. It
// is one run because the positions move along a line.
void interior(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv, int count,
              int& first, int& last) {
    const std::int64_t shift = s.bilinear ? kHalfPixel : 0;
    const std::int64_t reach = s.bilinear ? 0 : 1;
    std::int64_t from = 0, to = count;
    keepInside(u - shift, du, static_cast<std::int64_t>(s.left) << 16, (static_cast<std::int64_t>(s.right) + reach) << 16,
               from, to);
    keepInside(v - shift, dv, static_cast<std::int64_t>(s.top) << 16, (static_cast<std::int64_t>(s.bottom) + reach) << 16,
               from, to);
    first = static_cast<int>(from);
    last = static_cast<int>(to);
}

void bilinearRun(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                 std::uint32_t* out, int count) {
    const std::uint32_t opaqueBits = s.opaque ? 0xFF000000u : 0u;
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        const std::int64_t sx = u >> 16, sy = v >> 16;
        const __m128i w = weightsSse2(static_cast<int>((u >> 8) & 0xFF), static_cast<int>((v >> 8) & 0xFF));
        const std::uint8_t* top = s.pixels + sy * s.pitch + sx * 4;
        const std::uint32_t pixel = bilinearSse2(top, top + s.pitch, w);
        if (!s.mask) {
            out[i] = pixel | opaqueBits;
            continue;
        }
        const std::uint8_t* maskTop = s.mask + sy * s.maskPitch + sx;
        out[i] = withMask(s, pixel, bilinearMaskSse2(maskTop, maskTop + s.maskPitch, w));
    }
}

void nearestRun(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                std::uint32_t* out, int count) {
    const std::int64_t sx = u >> 16, sy = v >> 16;
    if (du == 65536 && dv == 0) {
        // A whole-pixel layer with a clip or mask: one stretch of a source
        // row (and of its mask), four pixels at a time.
        const std::uint8_t* from = s.pixels + sy * s.pitch + sx * 4;
        const std::uint8_t* mask = s.mask ? s.mask + sy * s.maskPitch + sx : nullptr;
        const __m128i opaqueBits = _mm_set1_epi32(s.opaque ? static_cast<int>(0xFF000000u) : 0);
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mask ? maskFourSse2(p, mask + i, s.opaque)
                                                                       : _mm_or_si128(p, opaqueBits));
        }
        for (; i < count; ++i) {
            const std::uint32_t p = pixelAt(s, sx + i, sy);
            out[i] = mask ? withMask(s, p, mask[i]) : p | (s.opaque ? 0xFF000000u : 0u);
        }
        return;
    }
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        const std::uint32_t p = pixelAt(s, u >> 16, v >> 16);
        out[i] = s.mask ? withMask(s, p, maskAt(s, u >> 16, v >> 16)) : p | (s.opaque ? 0xFF000000u : 0u);
    }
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
        std::uint32_t pixel;
        int maskValue = 0;
        if (s.bilinear) {
            // Source pixel k's centre lies at k + ½: the sample point is taken
            // back by half a pixel and held inside the region, so that a
            // pixel centre mapped exactly onto another reads that one pixel,
            // and an edge pixel extends to the region's border.
            const std::int64_t bu = std::clamp(u - kHalfPixel, std::int64_t(s.left) << 16, std::int64_t(s.right) << 16);
            const std::int64_t bv = std::clamp(v - kHalfPixel, std::int64_t(s.top) << 16, std::int64_t(s.bottom) << 16);
            const std::int64_t x0 = bu >> 16, y0 = bv >> 16;
            const std::int64_t x1 = std::min<std::int64_t>(x0 + 1, s.right), y1 = std::min<std::int64_t>(y0 + 1, s.bottom);
            const BilinearWeights w = bilinearWeights(static_cast<int>((bu >> 8) & 0xFF), static_cast<int>((bv >> 8) & 0xFF));
            pixel = weighted(pixelAt(s, x0, y0), pixelAt(s, x1, y0), pixelAt(s, x0, y1), pixelAt(s, x1, y1), w);
            if (s.mask) {
                const int m = ((maskAt(s, x0, y0) * w.w00) >> 8) + ((maskAt(s, x1, y0) * w.w10) >> 8) +
                              ((maskAt(s, x0, y1) * w.w01) >> 8) + ((maskAt(s, x1, y1) * w.w11) >> 8);
                maskValue = m > 255 ? 255 : m;
            }
        } else {
            pixel = pixelAt(s, sx, sy);
            if (s.mask) maskValue = maskAt(s, sx, sy);
        }
        if (s.mask) pixel = withMask(s, pixel, maskValue);
        else if (s.opaque) pixel |= 0xFF000000u;
        out[i] = pixel;
    }
}

void resampleRow(const ResampleSource& s, std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv,
                 std::uint32_t* out, int count) {
    // The edges (outside the region, or a bilinear sample whose neighbours
    // fall outside) take the reference loop; the interior runs unchecked.
    int first = 0, last = 0;
    interior(s, u, v, du, dv, count, first, last);
    if (first >= last) return resampleRowScalar(s, u, v, du, dv, out, count);
    resampleRowScalar(s, u, v, du, dv, out, first);
    const std::int64_t ui = u + first * du, vi = v + first * dv;
    if (s.bilinear) bilinearRun(s, ui - kHalfPixel, vi - kHalfPixel, du, dv, out + first, last - first);
    else nearestRun(s, ui, vi, du, dv, out + first, last - first);
    resampleRowScalar(s, u + last * du, v + last * dv, du, dv, out + last, count - last);
}

}  // namespace selvane::gdi
