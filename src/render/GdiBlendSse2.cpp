/*
 * Binds SSE2 to the blend template. Sse2 is a stateless set of intrinsic wrappers under the fixed
 * names that BlendVector expects. BlendVector<Sse2> is instantiated from the included .inl, and
 * blendRowSse2 exposes its row function.
 */
#include "render/GdiBlend.h"

#include <emmintrin.h>

namespace {

struct Sse2 {
    using Reg = __m128i;
    // One 128-bit register holds four 32-bit pixels.
    static constexpr int kPixels = 4;
    // Loads and stores are unaligned, so rows need no 16-byte alignment.
    static Reg load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(std::uint32_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static Reg zero() { return _mm_setzero_si128(); }
    static Reg set16(short v) { return _mm_set1_epi16(v); }
    static Reg set32(int v) { return _mm_set1_epi32(v); }
    static Reg mullo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    // This keeps the signed high half of each 16-bit product; min16 below also compares signed
    // lanes.
    static Reg mulhi16(Reg a, Reg b) { return _mm_mulhi_epi16(a, b); }
    static Reg srli16(Reg a, int n) { return _mm_srli_epi16(a, n); }
    static Reg slli16(Reg a, int n) { return _mm_slli_epi16(a, n); }
    static Reg add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    // This is an unsigned saturating byte add: 200 + 100 gives 255, not 44.
    static Reg addsu8(Reg a, Reg b) { return _mm_adds_epu8(a, b); }
    static Reg min16(Reg a, Reg b) { return _mm_min_epi16(a, b); }
    static Reg sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
    static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
    static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
    // Computes ~mask & b, in the intrinsic's own operand order.
    static Reg andnot(Reg mask, Reg b) { return _mm_andnot_si128(mask, b); }
    static Reg cmpeq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
    // The byte-wise compare with zero sets one movemask bit per zero byte, so 0xFFFF means all 16
    // bytes are zero.
    static bool allZero(Reg a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF; }
    using FReg = __m128;
    static Reg srli32(Reg a, int n) { return _mm_srli_epi32(a, n); }
    static Reg add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
    static Reg sub32(Reg a, Reg b) { return _mm_sub_epi32(a, b); }
    static Reg slli32(Reg a, int n) { return _mm_slli_epi32(a, n); }
    static Reg cmpgt32(Reg a, Reg b) { return _mm_cmpgt_epi32(a, b); }
    static FReg toFloat(Reg a) { return _mm_cvtepi32_ps(a); }
    // Truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    static Reg truncate(FReg a) { return _mm_cvttps_epi32(a); }
    static FReg setf(float v) { return _mm_set1_ps(v); }
    static FReg mulf(FReg a, FReg b) { return _mm_mul_ps(a, b); }
    static FReg addf(FReg a, FReg b) { return _mm_add_ps(a, b); }
    static FReg divf(FReg a, FReg b) { return _mm_div_ps(a, b); }
    // Lanes where a < b become all ones, recast to an integer register for use with and_, or_ and
    // andnot.
    static Reg ltf(FReg a, FReg b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
};

}  // namespace

#include "render/GdiBlendVector.inl"

namespace selvane::gdi {

void blendRowSse2(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target, int count) {
    BlendVector<Sse2>::row(params, source, target, count);
}

}  // namespace selvane::gdi
