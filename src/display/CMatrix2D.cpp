/*
 * Composes affine maps by right-multiplying a step onto the current matrix, so each translate,
 * rotate or scale acts in the local coordinates set up by the steps before it. Each step ends in
 * snap(), which clears rounding noise so that exact checks elsewhere, such as isPixelAligned's
 * comparisons with zero, hold after rotations by multiples of 90°. inverse returns true on
 * failure, matching the header.
 */
#include "display/CMatrix2D.h"

#include <cmath>

namespace selvane {
namespace {

float snapped(float v) { return std::fabs(v) < CMatrix2D::kEpsilon ? 0.0f : v; }
bool differs(float x, float y) { return std::fabs(x - y) >= CMatrix2D::kEpsilon; }

}  // namespace

void CMatrix2D::snap() {
    a = snapped(a), b = snapped(b), c = snapped(c), d = snapped(d), e = snapped(e), f = snapped(f);
}

// Right-multiplying by a translation moves the origin along the current axes: with a = 2 and the
// rest identity, translate(3, 0) adds 6 to c.
void CMatrix2D::translate(float x, float y) {
    c += a * x + b * y;
    f += d * x + e * y;
    snap();
}

// Right-multiplies by the rotation [cs −sn; sn cs]. For 90° the float cosine is about −4e-8, which
// snap() turns into 0, so the identity becomes a = 0, b = −1, d = 1, e = 0 exactly.
void CMatrix2D::rotate(float degrees) {
    const float theta = degrees / 180.0f * 3.1415927f;
    const float cs = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float sn = static_cast<float>(std::sin(static_cast<double>(theta)));
    const float na = a * cs + b * sn, nb = b * cs - a * sn;
    const float nd = d * cs + e * sn, ne = e * cs - d * sn;
    a = na, b = nb, d = nd, e = ne;
    snap();
}

// Scales the columns: the x column (a, d) by x and the y column (b, e) by y, which is this ×
// diag(x, y).
void CMatrix2D::scale(float x, float y) {
    a *= x, d *= x, b *= y, e *= y;
    snap();
}

bool CMatrix2D::inverse(CMatrix2D& out) const {
    // The determinant is taken in double to avoid float cancellation; a zero or non-finite value
    // leaves out untouched.
    const double det = static_cast<double>(a) * e - static_cast<double>(b) * d;
    if (det == 0 || !std::isfinite(det)) return true;
    const double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
    out = CMatrix2D(static_cast<float>(ia), static_cast<float>(ib), static_cast<float>(-(ia * c + ib * f)),
                    static_cast<float>(id), static_cast<float>(ie), static_cast<float>(-(id * c + ie * f)));
    return false;
}

int CMatrix2D::difference(const CMatrix2D& o) const {
    // The linear part is checked first, so a matrix whose linear part and translation both changed
    // reports 2.
    if (differs(a, o.a) || differs(b, o.b) || differs(d, o.d) || differs(e, o.e)) return 2;
    if (differs(c, o.c) || differs(f, o.f)) return 1;
    return 0;
}

CMatrix2D CMatrix2D::operator*(const CMatrix2D& o) const {
    return {a * o.a + b * o.d, a * o.b + b * o.e, a * o.c + b * o.f + c,
            d * o.a + e * o.d, d * o.b + e * o.e, d * o.c + e * o.f + f};
}

bool CMatrix2D::isPixelAligned() const {
    const auto whole = [](float v) { return std::abs(v - std::round(v)) < 1e-3f; };
    // Exact comparisons with zero work only because snap() has already cleared near-zero elements.
    const bool straight = (b == 0 && d == 0 && a != 0 && e != 0) || (a == 0 && e == 0 && b != 0 && d != 0);
    return straight && whole(a) && whole(b) && whole(d) && whole(e) && whole(c) && whole(f);
}

}  // namespace selvane
