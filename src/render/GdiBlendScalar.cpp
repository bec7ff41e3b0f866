/*
 * Holds the reference blend formulas, applied one pixel at a time. blendPixel first settles the
 * cases that leave or copy a pixel. A straight-alpha target then goes to blendOntoAlpha. An opaque
 * target goes channel by channel through opaqueChannel, which keeps the target's alpha byte.
 * blendRowScalar applies this along a row, and blendRowFunction picks the AVX2 or SSE2 row variant
 * once.
 */
#include "render/GdiBlend.h"

#include <algorithm>

namespace selvane::gdi {
namespace {

int sat(int v) { return std::clamp(v, 0, 255); }
int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// The effective source weight of the alpha-target formulas.
int effectiveAlpha(const BlendParams& p, int sa) {
    if (p.sourceFormat == 1) return p.alpha;
    if (p.alpha == 255) return sa;
    // Opacity 128 with source alpha 200 gives a weight of (128 × 200) >> 8 = 100.
    return (p.alpha * sa) >> 8;
}

// The opaque-target table. Every mode is a chain of the same steps: the
// source term is scaled by the layer alpha when it is below 255 and then by
// the source alpha for straight-alpha sources, each step an arithmetic >> 8.
int opaqueChannel(const BlendParams& p, int s, int d, int sa) {
    const bool useAlpha = p.alpha < 255;
    const bool useSourceAlpha = p.sourceFormat == 2 && p.mode != BlendColorKey;
    auto scale = [&](int x) {
        // A negative term shifts arithmetically. Normal mode at opacity 128, with source 0 over
        // target 200, gives 200 + ((128 × -200) >> 8) = 100.
        if (useAlpha) x = (p.alpha * x) >> 8;
        if (useSourceAlpha) x = (sa * x) >> 8;
        return x;
    };
    switch (p.mode) {
    case BlendAdd:
        return sat(d + scale(s));
    case BlendMultiply:
        // At full opacity with a format 1 source, source 128 over target 200 gives 255 - 127 =
        // 128, then (200 × 128) >> 8 = 100.
        return (d * (255 - scale(255 - s))) >> 8;
    case BlendScreen: {
        const int t = scale(s);
        return sat(d + t - ((d * t) >> 8));
    }
    default:  // normal and the non-key pixels of a colour-key layer
        return d + scale(s - d);
    }
}

// The straight-alpha target: the composite is divided by the output alpha in
// single precision and truncated, as the reference renderer always did.
int alphaChannel(const BlendParams& p, int s, int d, int da, int f, int outA) {
    const float scale = static_cast<float>(outA) / 255.0f;
    // The target colour weighted by its alpha and truncated: d 200 at alpha 128 gives 100.
    const int dd = d * da / 256;
    int numerator;
    switch (p.mode) {
    case BlendAdd:
        numerator = ((f * ((da * sat(s + d)) >> 8)) >> 8) + ((((f * s) >> 8) * (255 - da)) >> 8) + ((dd * (255 - f)) >> 8);
        break;
    case BlendScreen: {
        const int t = (f * s) >> 8;
        numerator = ((t * (255 - dd)) >> 8) + dd;
        break;
    }
    case BlendMultiply: {
        const int t = (f * s) >> 8;
        numerator = ((dd * t) >> 8) + ((dd * (255 - f)) >> 8) + ((t * (255 - da)) >> 8);
        break;
    }
    default:
        numerator = ((dd * (255 - f)) >> 8) + ((f * s) >> 8);
        break;
    }
    // A format 1 source of 100 at opacity 128 over a target with alpha 0 gives a numerator of (128
    // × 100) >> 8 = 50 and outA 128. Then 50 ÷ (128 ÷ 255) = 99.6, which truncates to 99.
    return std::min(255, static_cast<int>(static_cast<float>(numerator) / scale));
}

std::uint32_t blendOntoAlpha(const BlendParams& p, std::uint32_t src, std::uint32_t dst) {
    const int sa = channel(src, 24);
    const int da = channel(dst, 24);
    const bool key = p.mode == BlendColorKey;
    // A colour-key layer draws its other pixels as an opaque source.
    const int f = key ? p.alpha : effectiveAlpha(p, sa);
    // A fully transparent source pixel leaves the target as it was (the
    // formulas below would otherwise darken its alpha).
    if (f == 0) return dst;
    const bool opaqueSource = p.sourceFormat == 1 || key;
    std::uint32_t out = 0;
    // An opaque source at full opacity covers the pixel, so the output alpha is always 255.
    if (opaqueSource && p.alpha == 255) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int s = channel(src, shift);
            const int d = channel(dst, shift);
            const int dd = d * da / 256;
            int c;
            switch (key ? BlendNormal : p.mode) {
            case BlendAdd: c = ((da * sat(s + d)) >> 8) + ((s * (255 - da)) >> 8); break;
            case BlendScreen: c = sat(dd + ((s * (255 - dd)) >> 8)); break;
            case BlendMultiply: c = dd * s / 256 + ((s * (255 - da)) >> 8); break;
            default: c = s; break;
            }
            out |= static_cast<std::uint32_t>(std::min(c, 255)) << shift;
        }
        return out | 0xFF000000u;
    }
    if (p.mode == BlendNormal && p.sourceFormat == 2 && p.alpha == 255) {
        const float k = static_cast<float>(255 - sa) / 255.0f;
        // m is the output alpha. Source alpha 128 over target alpha 255 gives 255 × 127 ÷ 255 +
        // 128 = 255, and each channel is then about half source, half target.
        const float m = static_cast<float>(da) * k + static_cast<float>(sa);
        if (m < 0.5f) return dst & 0x00FFFFFFu;
        const float sw = static_cast<float>(sa) / 255.0f;
        const float dw = static_cast<float>(da) / 255.0f * k;
        const float scale = m / 255.0f;
        for (int shift = 0; shift < 24; shift += 8) {
            const float value = (sw * static_cast<float>(channel(src, shift)) +
                                 dw * static_cast<float>(channel(dst, shift))) / scale;
            out |= static_cast<std::uint32_t>(std::min(static_cast<int>(value), 255)) << shift;
        }
        return out | (static_cast<std::uint32_t>(std::min(static_cast<int>(m), 255)) << 24);
    }
    // Target alpha 200 under weight 100 gives ((200 × 155) >> 8) + 100 = 121 + 100 = 221.
    const int outA = ((da * (255 - f)) >> 8) + f;
    BlendParams normal = p;
    if (key) normal.mode = BlendNormal;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<std::uint32_t>(alphaChannel(normal, channel(src, shift), channel(dst, shift), da, f, outA))
               << shift;
    return out | (static_cast<std::uint32_t>(outA) << 24);
}

}  // namespace

std::uint32_t blendPixel(const BlendParams& p, std::uint32_t src, std::uint32_t dst) {
    // Uncovered pixels of a resampled opaque source are passed over before any mode is looked at.
    if (p.coverage && p.sourceFormat == 1 && (src >> 24) == 0) return dst;
    // Only the low 24 bits are compared, so a key pixel is skipped whatever its alpha byte.
    if (p.mode == BlendColorKey && (src & 0x00FFFFFFu) == (p.colorKey & 0x00FFFFFFu)) return dst;
    if (p.targetFormat == 2) return blendOntoAlpha(p, src, dst);
    const int sa = channel(src, 24);
    if (p.sourceFormat == 2 && p.mode != BlendColorKey && sa == 0) return dst;
    // The source word is copied whole, its alpha byte included.
    if (p.mode == BlendNormal && p.sourceFormat == 1 && p.alpha == 255) return src;
    // A full-opacity key layer writes the source colour but keeps the target's alpha byte.
    if (p.mode == BlendColorKey && p.alpha == 255) return (src & 0x00FFFFFFu) | (dst & 0xFF000000u);
    std::uint32_t out = dst & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<std::uint32_t>(opaqueChannel(p, channel(src, shift), channel(dst, shift), sa)) << shift;
    return out;
}

void blendRowScalar(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target, int count) {
    for (int i = 0; i < count; ++i) target[i] = blendPixel(params, source[i], target[i]);
}

bool cpuHasAvx2() {
    static const bool has = [] {
        // __builtin_cpu_init must run before __builtin_cpu_supports. The static local does both
        // once, and since C++11 its initialisation is thread-safe.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

BlendRowFunction blendRowFunction() {
    // Chosen on the first call and kept in a static.
    static const BlendRowFunction chosen = cpuHasAvx2() ? blendRowAvx2 : blendRowSse2;
    return chosen;
}

}  // namespace selvane::gdi
