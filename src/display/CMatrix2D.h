#pragma once

#include "display/TRect.h"

namespace selvane {

// The affine map x′ = a·x + b·y + c, y′ = d·x + e·y + f. Every step of a
// composition snaps elements below 2⁻²³ in magnitude to zero, so that a
// rotation by a multiple of 90° leaves an exact matrix and whole-pixel layers
// stay on the direct-blit path.
class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920929e-7f;

    float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

    CMatrix2D() = default;
    CMatrix2D(float a_, float b_, float c_, float d_, float e_, float f_) : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}

    void translate(float x, float y);
    // Degrees, clockwise on screen.
    void rotate(float degrees);
    void scale(float x, float y);
    void snap();

    TPoint<float> apply(float x, float y) const { return {a * x + b * y + c, d * x + e * y + f}; }
    // True when the matrix cannot be inverted (out is then unchanged).
    bool inverse(CMatrix2D& out) const;
    bool isLinearIdentity() const { return a == 1 && b == 0 && d == 0 && e == 1; }
    // True when the map sends whole pixels onto whole pixels: turns by
    // multiples of 90°, mirrors and whole-number scales, with the corners on
    // pixel borders.
    bool isPixelAligned() const;
    // 0: equal; 1: only the translation differs; 2: the linear part differs
    // (by at least 2⁻²³ in some element).
    int difference(const CMatrix2D& other) const;
    // this × other (other applied first).
    CMatrix2D operator*(const CMatrix2D& other) const;
    bool operator==(const CMatrix2D& o) const = default;
};

}  // namespace selvane
