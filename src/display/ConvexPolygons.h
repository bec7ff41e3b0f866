#pragma once

#include "display/IDisplayObject.h"

namespace selvane {

// Whether two convex polygons (corners in order, either winding) share at
// least one point; touching edges count. An empty polygon meets nothing.
// Separating axes: two convex shapes are apart exactly when one edge normal
// of either shape puts them on two sides.
bool convexPolygonsIntersect(const Polygon& a, const Polygon& b);

}  // namespace selvane
