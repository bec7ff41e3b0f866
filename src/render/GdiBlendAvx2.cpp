/*
 * Maps 256-bit AVX2 intrinsics onto the operation set that the BlendVector template uses.
 * BlendVector<Avx2>::row therefore blends eight 32-bit pixels per register, and blendRowAvx2 just
 * calls that instantiation.
 */
#include "render/GdiBlend.h"

// Every function of this file, the shared vector template included, is built
// for AVX2 (src/render/CMakeLists.txt gives the file -mavx2);
// blendRowFunction calls it only where the processor has it.

#include <immintrin.h>

namespace {

struct Avx2 {
    using Reg = __m256i;
    // A 256-bit register holds eight 32-bit pixels.
    static constexpr int kPixels = 8;
    // Unaligned loads and stores, so rows need no 32-byte alignment.
    static Reg load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(std::uint32_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static Reg zero() { return _mm256_setzero_si256(); }
    static Reg set16(short v) { return _mm256_set1_epi16(v); }
    static Reg set32(int v) { return _mm256_set1_epi32(v); }
    static Reg mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    // Keeps the high 16 bits of each signed 16-bit product.
    static Reg mulhi16(Reg a, Reg b) { return _mm256_mulhi_epi16(a, b); }
    static Reg srli16(Reg a, int n) { return _mm256_srli_epi16(a, n); }
    static Reg slli16(Reg a, int n) { return _mm256_slli_epi16(a, n); }
    static Reg add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    // Adds unsigned bytes, saturating at 255.
    static Reg addsu8(Reg a, Reg b) { return _mm256_adds_epu8(a, b); }
    static Reg min16(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
    static Reg sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
    static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
    // Computes ~mask & b, with the mask as the first operand.
    static Reg andnot(Reg mask, Reg b) { return _mm256_andnot_si256(mask, b); }
    static Reg cmpeq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
    // testz of a register with itself is set only when every bit is zero.
    static bool allZero(Reg a) { return _mm256_testz_si256(a, a) != 0; }
    using FReg = __m256;
    static Reg srli32(Reg a, int n) { return _mm256_srli_epi32(a, n); }
    static Reg add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    static Reg sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
    static Reg slli32(Reg a, int n) { return _mm256_slli_epi32(a, n); }
    // Signed 32-bit comparison; a lane becomes all ones where a > b.
    static Reg cmpgt32(Reg a, Reg b) { return _mm256_cmpgt_epi32(a, b); }
    static FReg toFloat(Reg a) { return _mm256_cvtepi32_ps(a); }
    // Conversion truncates toward zero, like the scalar reference's integer casts of floats.
    static Reg truncate(FReg a) { return _mm256_cvttps_epi32(a); }
    static FReg setf(float v) { return _mm256_set1_ps(v); }
    static FReg mulf(FReg a, FReg b) { return _mm256_mul_ps(a, b); }
    static FReg addf(FReg a, FReg b) { return _mm256_add_ps(a, b); }
    static FReg divf(FReg a, FReg b) { return _mm256_div_ps(a, b); }
    // Ordered, quiet less-than, so a NaN lane compares false. The float mask is reinterpreted as
    // an integer mask.
    static Reg ltf(FReg a, FReg b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
};

}  // namespace

#include "render/GdiBlendVector.inl"

namespace selvane::gdi {

void blendRowAvx2(const BlendParams& params, const std::uint32_t* source, std::uint32_t* target, int count) {
    BlendVector<Avx2>::row(params, source, target, count);
}

}  // namespace selvane::gdi
