// The vector blit, written once over a small set of lane operations and
// included by the SSE2 and the AVX2 translation units. Everything here has
// internal linkage so that the two instruction sets never share a symbol.
//
// Every formula is the reference's, step for step: integer steps in 16-bit
// or 32-bit lanes where each product fits, float steps (on alpha targets)
// as the same single-precision operations in the same order, so that the
// results are the same bits.

namespace {

template <class V>
struct BlendVector {
    using R = typename V::Reg;

    // The opaque-target formulas. Pixels are split into their even bytes
    // (B, R) and odd bytes (G, A) in 16-bit lanes, which costs a mask and a
    // shift instead of unpacking and packing. Weights (layer alpha, source
    // alpha) sit in the same lanes; the source alpha's weight for the alpha
    // lane is 0.
    //
    // Normal: d + (w(s − d) >> 8) needs the floor of a signed product: with
    // x = s − d (|x| ≤ 255) shifted left by 7 and the weight doubled, the
    // high half of the 16 × 16 product is exactly (x·w·256) >> 16. A weight
    // of 0 in the alpha lane keeps the target's alpha, and a source alpha of
    // 0 gives d, which is what the reference's skip gives too. A colour-key
    // layer uses the same formula without the source alpha.
    template <bool UseAlpha, bool UseSourceAlpha, bool Keyed>
    static int normalLoop(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                          int count) {
        const bool skipUncovered = p.coverage && p.sourceFormat == 1;
        const R zero = V::zero();
        const R evenBytes = V::set32(0x00FF00FF);
        const R alphaBits = V::set32(static_cast<int>(0xFF000000u));
        const R colourBits = V::set32(0x00FFFFFF);
        const R key = V::set32(static_cast<int>(p.colorKey & 0x00FFFFFFu));
        const int alpha2 = 2 * p.alpha;
        const R alphaEven = V::set32(alpha2 | (alpha2 << 16));
        const R alphaOdd = V::set32(alpha2);
        int i = 0;
        for (; i + V::kPixels <= count; i += V::kPixels) {
            const R s = V::load(source + i);
            if constexpr (UseSourceAlpha) {
                // A run of clear source pixels leaves the target untouched.
                if (V::allZero(V::and_(s, alphaBits))) continue;
            }
            const R d = V::load(target + i);
            R out;
            if constexpr (!UseAlpha && !UseSourceAlpha) {
                out = V::or_(V::and_(s, colourBits), V::and_(d, alphaBits));
            } else {
                const R dEven = V::and_(d, evenBytes), dOdd = V::srli16(d, 8);
                R xEven = V::sub16(V::and_(s, evenBytes), dEven);
                R xOdd = V::sub16(V::srli16(s, 8), dOdd);
                if constexpr (UseAlpha) {
                    xEven = V::mulhi16(V::slli16(xEven, 7), alphaEven);
                    xOdd = V::mulhi16(V::slli16(xOdd, 7), alphaOdd);
                }
                if constexpr (UseSourceAlpha) {
                    const R weight = V::slli32(V::srli32(s, 24), 1);
                    xEven = V::mulhi16(V::slli16(xEven, 7), V::or_(weight, V::slli32(weight, 16)));
                    xOdd = V::mulhi16(V::slli16(xOdd, 7), weight);
                }
                out = V::or_(V::add16(dEven, xEven), V::slli16(V::add16(dOdd, xOdd), 8));
            }
            if (skipUncovered) out = select(V::cmpeq32(V::and_(s, alphaBits), zero), d, out);
            if constexpr (Keyed) out = select(V::cmpeq32(V::and_(s, colourBits), key), d, out);
            V::store(target + i, out);
        }
        return i;
    }

    // Add, multiply and screen: every product is unsigned (at most 255 × 255),
    // so the layer and source alpha steps are a low multiply and a logical
    // shift, with undoubled weights.
    template <int Mode, bool UseAlpha, bool UseSourceAlpha>
    static int modeLoop(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                        int count) {
        using namespace selvane::gdi;
        const bool skipUncovered = p.coverage && p.sourceFormat == 1;
        // Add and screen give d for a clear source pixel by themselves;
        // multiply would darken it, so it is left out explicitly.
        const bool skipClear = skipUncovered || (UseSourceAlpha && Mode == BlendMultiply);
        const R zero = V::zero();
        const R evenBytes = V::set32(0x00FF00FF);
        const R alphaBits = V::set32(static_cast<int>(0xFF000000u));
        const R colourBits = V::set32(0x00FFFFFF);
        const R v255 = V::set16(255);
        const R alphaEven = V::set32(p.alpha | (p.alpha << 16));
        const R alphaOdd = V::set32(p.alpha);
        int i = 0;
        for (; i + V::kPixels <= count; i += V::kPixels) {
            const R s = V::load(source + i);
            if constexpr (UseSourceAlpha) {
                if (V::allZero(V::and_(s, alphaBits))) continue;
            }
            const R d = V::load(target + i);
            const R weightOdd = V::srli32(s, 24);
            const R weightEven = V::or_(weightOdd, V::slli32(weightOdd, 16));
            auto scale = [&](R x, R alpha, R weight) {
                if constexpr (UseAlpha) x = V::srli16(V::mullo16(x, alpha), 8);
                if constexpr (UseSourceAlpha) x = V::srli16(V::mullo16(x, weight), 8);
                return x;
            };
            const R sEven = V::and_(s, evenBytes), sOdd = V::srli16(s, 8);
            R out;
            if constexpr (Mode == BlendAdd) {
                R t = s;
                if constexpr (UseAlpha || UseSourceAlpha)
                    t = V::or_(scale(sEven, alphaEven, weightEven), V::slli16(scale(sOdd, alphaOdd, weightOdd), 8));
                out = V::addsu8(d, t);
            } else {
                const R dEven = V::and_(d, evenBytes), dOdd = V::srli16(d, 8);
                R rEven, rOdd;
                if constexpr (Mode == BlendScreen) {
                    const R tEven = scale(sEven, alphaEven, weightEven), tOdd = scale(sOdd, alphaOdd, weightOdd);
                    rEven = V::min16(V::sub16(V::add16(dEven, tEven), V::srli16(V::mullo16(dEven, tEven), 8)), v255);
                    rOdd = V::min16(V::sub16(V::add16(dOdd, tOdd), V::srli16(V::mullo16(dOdd, tOdd), 8)), v255);
                } else {
                    const R uEven = scale(V::sub16(v255, sEven), alphaEven, weightEven);
                    const R uOdd = scale(V::sub16(v255, sOdd), alphaOdd, weightOdd);
                    rEven = V::srli16(V::mullo16(dEven, V::sub16(v255, uEven)), 8);
                    rOdd = V::srli16(V::mullo16(dOdd, V::sub16(v255, uOdd)), 8);
                }
                out = V::or_(rEven, V::slli16(rOdd, 8));
            }
            out = V::or_(V::and_(out, colourBits), V::and_(d, alphaBits));
            if (skipClear) out = select(V::cmpeq32(V::and_(s, alphaBits), zero), d, out);
            V::store(target + i, out);
        }
        return i;
    }

    template <int Mode>
    static int modeLoopFor(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                           int count) {
        const bool useAlpha = p.alpha < 255;
        if (p.sourceFormat == 2) {
            return useAlpha ? modeLoop<Mode, true, true>(p, source, target, count)
                            : modeLoop<Mode, false, true>(p, source, target, count);
        }
        return useAlpha ? modeLoop<Mode, true, false>(p, source, target, count)
                        : modeLoop<Mode, false, false>(p, source, target, count);
    }

    static R select(R mask, R yes, R no) { return V::or_(V::and_(mask, yes), V::andnot(mask, no)); }
    static R min255(R v) {
        const R limit = V::set32(255);
        return select(V::cmpgt32(v, limit), limit, v);
    }

    // Straight-alpha targets, normal mode at full layer alpha: an opaque source
    // is copied with alpha 255; a straight-alpha source's composite is
    // computed in single precision exactly as the reference does it (separate
    // multiplies and adds, IEEE division, truncation).
    static int alphaTargetNormal(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                                 int count) {
        using namespace selvane::gdi;
        const R zero = V::zero();
        const R alphaBits = V::set32(static_cast<int>(0xFF000000u));
        const R byte = V::set32(0xFF);
        int i = 0;
        if (p.sourceFormat == 1) {
            for (; i + V::kPixels <= count; i += V::kPixels) {
                const R s = V::load(source + i);
                R out = V::or_(s, alphaBits);
                if (p.coverage) out = select(V::cmpeq32(V::and_(s, alphaBits), zero), V::load(target + i), out);
                V::store(target + i, out);
            }
            return i;
        }
        const auto f255 = V::setf(255.0f);
        const auto half = V::setf(0.5f);
        for (; i + V::kPixels <= count; i += V::kPixels) {
            const R s = V::load(source + i);
            // Clear pixels leave the target. Opaque ones come out as the
            // source: the weights are exactly 1 and 0 and the scale exactly 1.
            if (V::allZero(V::and_(s, alphaBits))) continue;
            if (V::allZero(V::andnot(s, alphaBits))) {
                V::store(target + i, s);
                continue;
            }
            const R d = V::load(target + i);
            const R sa = V::srli32(s, 24);
            const R da = V::srli32(d, 24);
            const auto saf = V::toFloat(sa);
            const auto k = V::divf(V::toFloat(V::sub32(V::set32(255), sa)), f255);
            const auto m = V::addf(V::mulf(V::toFloat(da), k), saf);
            const auto sw = V::divf(saf, f255);
            const auto dw = V::mulf(V::divf(V::toFloat(da), f255), k);
            const auto scale = V::divf(m, f255);
            R out = V::slli32(min255(V::truncate(m)), 24);
            for (int shift = 0; shift < 24; shift += 8) {
                const auto sc = V::toFloat(V::and_(V::srli32(s, shift), byte));
                const auto dc = V::toFloat(V::and_(V::srli32(d, shift), byte));
                const R c = min255(V::truncate(V::divf(V::addf(V::mulf(sw, sc), V::mulf(dw, dc)), scale)));
                out = V::or_(out, V::slli32(c, shift));
            }
            // m below 0.5 keeps the colour and clears the alpha; a clear source
            // pixel leaves the target.
            out = select(V::ltf(m, half), V::and_(d, V::set32(0x00FFFFFF)), out);
            out = select(V::cmpeq32(sa, zero), d, out);
            V::store(target + i, out);
        }
        return i;
    }

    // The other straight-alpha target formulas, one 32-bit lane per pixel and
    // one channel at a time, in the reference's order of operations. Every
    // operand is 0..255 and every product below 65536, so a 16-bit low
    // multiply of the lane's low halves is the exact product.
    enum Weight { OpaqueFull, SourceFull, LayerOnly, LayerAndSource };
    static R mulShr8Lane(R a, R b) { return V::srli32(V::mullo16(a, b), 8); }

    template <int Mode, int Kind>
    static int alphaTargetLoop(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                               int count) {
        using namespace selvane::gdi;
        constexpr bool keyed = Mode == BlendColorKey;
        // A colour-key layer draws its other pixels with the normal formulas.
        constexpr int formula = keyed ? BlendNormal : Mode;
        const bool skipUncovered = p.coverage && p.sourceFormat == 1;
        const R zero = V::zero();
        const R byte = V::set32(0xFF);
        const R v255 = V::set32(255);
        const R alphaBits = V::set32(static_cast<int>(0xFF000000u));
        const R colourBits = V::set32(0x00FFFFFF);
        const R key = V::set32(static_cast<int>(p.colorKey & 0x00FFFFFFu));
        const R alpha = V::set32(p.alpha);
        const auto f255 = V::setf(255.0f);
        int i = 0;
        for (; i + V::kPixels <= count; i += V::kPixels) {
            const R s = V::load(source + i);
            const R d = V::load(target + i);
            const R sa = V::srli32(s, 24);
            const R da = V::srli32(d, 24);
            R out;
            R leave = zero;
            if (skipUncovered) leave = V::cmpeq32(sa, zero);
            if constexpr (keyed) leave = V::or_(leave, V::cmpeq32(V::and_(s, colourBits), key));
            if constexpr (Kind == OpaqueFull) {
                if constexpr (formula == BlendNormal) {
                    out = V::or_(s, alphaBits);
                } else {
                    const R notDa = V::sub32(v255, da);
                    out = alphaBits;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const R sc = V::and_(V::srli32(s, shift), byte);
                        const R dc = V::and_(V::srli32(d, shift), byte);
                        R c;
                        if constexpr (formula == BlendAdd) {
                            c = V::add32(mulShr8Lane(da, min255(V::add32(sc, dc))), mulShr8Lane(sc, notDa));
                        } else if constexpr (formula == BlendScreen) {
                            const R dd = mulShr8Lane(dc, da);
                            c = V::add32(dd, mulShr8Lane(sc, V::sub32(v255, dd)));
                        } else {
                            c = V::add32(mulShr8Lane(mulShr8Lane(dc, da), sc), mulShr8Lane(sc, notDa));
                        }
                        out = V::or_(out, V::slli32(min255(c), shift));
                    }
                }
            } else {
                R f;
                if constexpr (Kind == SourceFull) f = sa;
                else if constexpr (Kind == LayerOnly) f = alpha;
                else f = mulShr8Lane(alpha, sa);
                leave = V::or_(leave, V::cmpeq32(f, zero));
                const R notF = V::sub32(v255, f);
                const R notDa = V::sub32(v255, da);
                const R outA = V::add32(mulShr8Lane(da, notF), f);
                const auto scale = V::divf(V::toFloat(outA), f255);
                out = V::slli32(outA, 24);
                for (int shift = 0; shift < 24; shift += 8) {
                    const R sc = V::and_(V::srli32(s, shift), byte);
                    const R dc = V::and_(V::srli32(d, shift), byte);
                    const R dd = mulShr8Lane(dc, da);
                    R numerator;
                    if constexpr (formula == BlendAdd) {
                        numerator = V::add32(
                            V::add32(mulShr8Lane(f, mulShr8Lane(da, min255(V::add32(sc, dc)))),
                                     mulShr8Lane(mulShr8Lane(f, sc), notDa)),
                            mulShr8Lane(dd, notF));
                    } else if constexpr (formula == BlendScreen) {
                        numerator = V::add32(mulShr8Lane(mulShr8Lane(f, sc), V::sub32(v255, dd)), dd);
                    } else if constexpr (formula == BlendMultiply) {
                        const R t = mulShr8Lane(f, sc);
                        numerator = V::add32(V::add32(mulShr8Lane(dd, t), mulShr8Lane(dd, notF)), mulShr8Lane(t, notDa));
                    } else {
                        numerator = V::add32(mulShr8Lane(dd, notF), mulShr8Lane(f, sc));
                    }
                    const R c = min255(V::truncate(V::divf(V::toFloat(numerator), scale)));
                    out = V::or_(out, V::slli32(c, shift));
                }
            }
            V::store(target + i, select(leave, d, out));
        }
        return i;
    }

    template <int Mode>
    static int alphaTargetFor(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                              int count) {
        using namespace selvane::gdi;
        const bool opaqueSource = p.sourceFormat == 1 || Mode == BlendColorKey;
        if (p.alpha == 255) {
            return opaqueSource ? alphaTargetLoop<Mode, OpaqueFull>(p, source, target, count)
                                : alphaTargetLoop<Mode, SourceFull>(p, source, target, count);
        }
        return opaqueSource ? alphaTargetLoop<Mode, LayerOnly>(p, source, target, count)
                            : alphaTargetLoop<Mode, LayerAndSource>(p, source, target, count);
    }

    static int alphaTarget(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target,
                           int count) {
        using namespace selvane::gdi;
        switch (p.mode) {
        case BlendAdd: return alphaTargetFor<BlendAdd>(p, source, target, count);
        case BlendMultiply: return alphaTargetFor<BlendMultiply>(p, source, target, count);
        case BlendColorKey: return alphaTargetFor<BlendColorKey>(p, source, target, count);
        case BlendScreen: return alphaTargetFor<BlendScreen>(p, source, target, count);
        default:
            if (p.alpha == 255) return alphaTargetNormal(p, source, target, count);
            return alphaTargetFor<BlendNormal>(p, source, target, count);
        }
    }

    static void row(const selvane::gdi::BlendParams& p, const std::uint32_t* source, std::uint32_t* target, int count) {
        using namespace selvane::gdi;
        if (p.targetFormat != 1) {
            const int done = p.targetFormat == 2 ? alphaTarget(p, source, target, count) : 0;
            blendRowScalar(p, source + done, target + done, count - done);
            return;
        }
        int i = 0;
        if (p.mode == BlendNormal && p.sourceFormat == 1 && p.alpha == 255 && !p.coverage) {
            for (; i + V::kPixels <= count; i += V::kPixels) V::store(target + i, V::load(source + i));
        } else if (p.mode == BlendNormal && p.sourceFormat == 1 && p.alpha == 255) {
            const R alphaBits = V::set32(static_cast<int>(0xFF000000u));
            for (; i + V::kPixels <= count; i += V::kPixels) {
                const R s = V::load(source + i);
                const R clear = V::cmpeq32(V::and_(s, alphaBits), V::zero());
                V::store(target + i, V::or_(V::and_(clear, V::load(target + i)), V::andnot(clear, s)));
            }
        } else if (p.mode == BlendNormal) {
            if (p.sourceFormat == 2) {
                i = p.alpha < 255 ? normalLoop<true, true, false>(p, source, target, count)
                                  : normalLoop<false, true, false>(p, source, target, count);
            } else {
                i = normalLoop<true, false, false>(p, source, target, count);
            }
        } else if (p.mode == BlendColorKey) {
            i = p.alpha < 255 ? normalLoop<true, false, true>(p, source, target, count)
                              : normalLoop<false, false, true>(p, source, target, count);
        } else {
            switch (p.mode) {
            case BlendAdd: i = modeLoopFor<BlendAdd>(p, source, target, count); break;
            case BlendMultiply: i = modeLoopFor<BlendMultiply>(p, source, target, count); break;
            case BlendScreen: i = modeLoopFor<BlendScreen>(p, source, target, count); break;
            default: break;  // unknown modes: the reference loop below
            }
        }
        for (; i < count; ++i) target[i] = blendPixel(p, source[i], target[i]);
    }
};

}  // namespace
