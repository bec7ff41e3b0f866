#include <gtest/gtest.h>

#include "video/VideoFit.h"

namespace selvane {
namespace {

TEST(VideoFit, TheVideoKeepsItsAspectCentredWithBlackBorders) {
    struct Case { int w, h, W, H; VideoRect expected; };
    const Case cases[] = {
        {1920, 1080, 800, 600, {0, 75, 800, 525}},     // 16:9 in 4:3: bars above and below
        {640, 480, 1280, 720, {160, 0, 1120, 720}},    // 4:3 in 16:9: bars left and right
        {320, 240, 800, 600, {0, 0, 800, 600}},        // same aspect: the whole area
        {100, 0, 800, 600, {}},                         // no picture
        {100, 100, 0, 600, {}},                         // no area
    };
    for (const Case& c : cases) EXPECT_EQ(fitVideo(c.w, c.h, c.W, c.H), c.expected) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace selvane
