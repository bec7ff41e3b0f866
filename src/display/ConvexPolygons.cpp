/*
 * Tests two convex polygons for overlap with the separating axis test. It tries each edge normal
 * of the first polygon, then each of the second, projecting both corner sets onto the normal and
 * comparing their spans.
 */
#include "display/ConvexPolygons.h"

#include <algorithm>
#include <cstddef>

namespace selvane {

namespace {

// True when an edge normal of `shape` separates the two shapes.
bool separatedByEdgeOf(const Polygon& shape, const Polygon& other) {
    const std::size_t n = shape.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TPoint<float>& p = shape[i];
        const TPoint<float>& q = shape[(i + 1) % n];
        // (dy, −dx) is perpendicular to the edge from p to q. Its length does not matter, because
        // both shapes are projected onto the same vector.
        const float nx = q.y() - p.y(), ny = p.x() - q.x();
        // A repeated corner has no edge, hence no axis.
        if (nx == 0 && ny == 0) continue;
        float minA = 0, maxA = 0, minB = 0, maxB = 0;
        for (std::size_t k = 0; k < shape.size(); ++k) {
            const float d = shape[k].x() * nx + shape[k].y() * ny;
            minA = k == 0 ? d : std::min(minA, d);
            maxA = k == 0 ? d : std::max(maxA, d);
        }
        for (std::size_t k = 0; k < other.size(); ++k) {
            const float d = other[k].x() * nx + other[k].y() * ny;
            minB = k == 0 ? d : std::min(minB, d);
            maxB = k == 0 ? d : std::max(maxB, d);
        }
        // The comparisons are strict. Squares spanning x 0..1 and 1..2 both reach 1 on the x axis,
        // so touching shapes are not separated.
        if (maxA < minB || maxB < minA) return true;
    }
    return false;
}

}  // namespace

bool convexPolygonsIntersect(const Polygon& a, const Polygon& b) {
    if (a.empty() || b.empty()) return false;
    // Both polygons' normals are needed, since one shape's edges alone may show no gap.
    return !separatedByEdgeOf(a, b) && !separatedByEdgeOf(b, a);
}

}  // namespace selvane
