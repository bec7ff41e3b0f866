// The vector blit, written once over a small set of lane operations and
// included by the SSE2 and the AVX2 translation units. Everything here has
// internal linkage so that the two instruction sets never share a symbol.
//
// Pixels are widened to 16-bit lanes (B, G, R, A per pixel). Every product of
// the formulas is at most 255 × 255 or 255 × ±255, so an unsigned product
// shifted right by 8 is one low multiply, and a signed one is rebuilt from the
// low and high halves of the 32-bit product; both give exactly the bits of
// the reference's arithmetic shift.

namespace {

template <class V>
struct BlendVector {
    using R = typename V::Reg;

    static R mulShr8(R a, R b) { return V::srli16(V::mullo16(a, b), 8); }
    static R mulShr8Signed(R a, R b) {
        return V::or_(V::slli16(V::mulhi16(a, b), 8), V::srli16(V::mullo16(a, b), 8));
    }

    // One half (16-bit lanes) of a register of pixels.
    static R half(const selvane::gdi::BlendParams& p, R s, R d, R alpha, R v255) {
        const bool useAlpha = p.alpha < 255;
        const bool useSourceAlpha = p.sourceFormat == 2 && p.mode != selvane::gdi::BlendColorKey;
        const R sa = V::broadcastAlpha(s);
        switch (p.mode) {
        case selvane::gdi::BlendAdd:
        case selvane::gdi::BlendScreen: {
            R t = s;
            if (useAlpha) t = mulShr8(alpha, t);
            if (useSourceAlpha) t = mulShr8(sa, t);
            if (p.mode == selvane::gdi::BlendAdd) return V::add16(d, t);
            return V::sub16(V::add16(d, t), mulShr8(d, t));
        }
        case selvane::gdi::BlendMultiply: {
            R u = V::sub16(v255, s);
            if (useAlpha) u = mulShr8(alpha, u);
            if (useSourceAlpha) u = mulShr8(sa, u);
            return mulShr8(d, V::sub16(v255, u));
        }
        default: {
            R x = V::sub16(s, d);
            if (useAlpha) x = mulShr8Signed(alpha, x);
            if (useSourceAlpha) x = mulShr8Signed(sa, x);
            return V::add16(d, x);
        }
        }
    }

    static void row(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target, int count) {
        using namespace selvane::gdi;
        if (p.targetFormat != 1) {
            blendRowScalar(p, source, target, count);
            return;
        }
        int i = 0;
        const bool copyAll = p.mode == BlendNormal && p.sourceFormat == 1 && p.alpha == 255;
        const bool keyed = p.mode == BlendColorKey;
        const bool skipClear = p.sourceFormat == 2 && !keyed;
        const R zero = V::zero();
        const R alpha = V::set16(static_cast<short>(p.alpha));
        const R v255 = V::set16(255);
        const R alphaBits = V::set32(static_cast<int>(0xFF000000u));
        const R colourBits = V::set32(0x00FFFFFF);
        const R key = V::set32(static_cast<int>(p.colorKey & 0x00FFFFFFu));
        if (copyAll) {
            for (; i + V::kPixels <= count; i += V::kPixels) V::store(target + i, V::load(source + i));
        } else {
            for (; i + V::kPixels <= count; i += V::kPixels) {
                const R s = V::load(source + i);
                const R d = V::load(target + i);
                R out;
                if (keyed && p.alpha == 255) {
                    out = s;
                } else {
                    const R lo = half(p, V::unpacklo8(s, zero), V::unpacklo8(d, zero), alpha, v255);
                    const R hi = half(p, V::unpackhi8(s, zero), V::unpackhi8(d, zero), alpha, v255);
                    out = V::packus16(lo, hi);
                }
                out = V::or_(V::and_(out, colourBits), V::and_(d, alphaBits));
                if (skipClear) {
                    const R clear = V::cmpeq32(V::and_(s, alphaBits), zero);
                    out = V::or_(V::and_(clear, d), V::andnot(clear, out));
                }
                if (keyed) {
                    const R hit = V::cmpeq32(V::and_(s, colourBits), key);
                    out = V::or_(V::and_(hit, d), V::andnot(hit, out));
                }
                V::store(target + i, out);
            }
        }
        for (; i < count; ++i) target[i] = blendPixel(p, source[i], target[i]);
    }
};

}  // namespace
