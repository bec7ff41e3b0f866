/*
 * Checks convexPolygonsIntersect on rectangles, a diamond and an empty polygon, trying each pair
 * in both orders so the answer must not depend on which comes first. Touching edges count as
 * meeting; an empty polygon meets nothing.
 */
#include <string>

#include <gtest/gtest.h>

#include "display/ConvexPolygons.h"

namespace selvane {
namespace {

// Corners run (x, y), (x + w, y), (x + w, y + h), (x, y + h); the clockwise case lists its square
// the other way round so winding is shown not to matter.
Polygon rect(float x, float y, float w, float h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

struct Case {
    std::string name;
    Polygon a, b;
    bool meet;
};

TEST(ConvexPolygons, IntersectionOfRectanglesAndTurnedShapes) {
    const Polygon diamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    const Case cases[] = {
        {"overlapping", rect(0, 0, 100, 100), rect(50, 50, 100, 100), true},
        {"one inside the other", rect(0, 0, 100, 100), rect(10, 10, 5, 5), true},
        {"touching edges", rect(0, 0, 100, 100), rect(100, 0, 10, 10), true},
        {"apart in y", rect(0, 0, 100, 100), rect(0, 101, 100, 10), false},
        {"apart in x", rect(0, 0, 100, 100), rect(-20, 0, 19, 10), false},
        // The corner square is within the diamond's bounding box but apart
        // from the diamond itself: only a turned edge separates them.
        {"bounding boxes meet, shapes do not", diamond, rect(0, 0, 20, 20), false},
        {"turned shape crossing", diamond, rect(40, 40, 20, 20), true},
        {"clockwise against anticlockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, rect(5, 5, 10, 10), true},
        {"empty", {}, rect(0, 0, 10, 10), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convexPolygonsIntersect(c.a, c.b), c.meet) << c.name;
        EXPECT_EQ(convexPolygonsIntersect(c.b, c.a), c.meet) << c.name << " (swapped)";
    }
}

}  // namespace
}  // namespace selvane
