#include <gtest/gtest.h>

#include "app/WindowGeometry.h"

namespace selvane {
namespace {

TEST(WindowGeometry, ShrinksToTheLargestCentredRectangleOfTheSameAspect) {
    struct Case {
        int width, height;
        PlatformSize desktop, extras;
        PlatformRect expected;
    };
    const Case cases[] = {
        // Too tall: full height, centred horizontally.
        {1280, 960, {1366, 768}, {0, 0}, {(1366 - 1024) / 2, 0, 1024, 768}},
        // Too wide: full width, centred vertically; 1366 / (16/9) = 768.375 -> 768.
        {1920, 1080, {1366, 900}, {0, 0}, {0, (900 - 768) / 2, 1366, 768}},
        // Frame extras come off the available area: 1280 - 16 = 1264 wide, 1264 * 3/4 = 948 high.
        {1600, 1200, {1280, 1024}, {16, 8}, {0, (1024 - 948) / 2, 1264, 948}},
        // Rounding is floor(v + 0.5): 700 * 4/3 = 933.33 -> 933; 1000/700 > 4/3.
        {800, 600, {1000, 700}, {0, 0}, {(1000 - 933) / 2, 0, 933, 700}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shrinkToDesktop(c.width, c.height, c.desktop, c.extras), c.expected) << c.width << "x" << c.height;
    }
}

TEST(WindowGeometry, AspectResizeFollowsTheSideThatMoved) {
    const float aspect = 4.0f / 3.0f;
    struct Case {
        PlatformSize previous, proposed;
        bool lastHeightDriven;
        AspectResize expected;
    };
    const Case cases[] = {
        {{800, 600}, {1000, 600}, false, {1000, 750, false}},  // width dragged
        {{800, 600}, {800, 300}, false, {400, 300, true}},     // height dragged
        {{800, 600}, {900, 700}, true, {933, 700, true}},      // corner after a height drive
        {{800, 600}, {900, 600}, true, {900, 675, false}},     // height unchanged: width drives again
        {{800, 600}, {1, 600}, false, {1, 1, false}},          // never an empty side
    };
    for (const Case& c : cases) {
        const AspectResize result = keepAspect(c.previous, c.proposed, aspect, c.lastHeightDriven);
        EXPECT_EQ(result.width, c.expected.width) << c.proposed.width << "x" << c.proposed.height;
        EXPECT_EQ(result.height, c.expected.height) << c.proposed.width << "x" << c.proposed.height;
        EXPECT_EQ(result.heightDriven, c.expected.heightDriven);
    }
}

}  // namespace
}  // namespace selvane

#include "app/CGameWindow.h"

namespace selvane {
namespace {

// The headless desktop, like most real ones, reports the frame only once the
// window is open; the window must still end up fitting with its frame.
TEST(GameWindow, AWindowThatFitsOnlyWithoutItsFrameIsShrunkOnceTheFrameIsKnown) {
    CGameWindow window(createPlatformWindow({.headless = true, .headlessDesktop = {1280, 720}, .headlessFrame = {8, 32}}));
    ASSERT_FALSE(window.create(kCentredPosition, kCentredPosition, 1280, 720, "game", {}));
    const PlatformSize client = window.platform().clientSize();
    EXPECT_EQ(client.height, 720 - 32);
    EXPECT_EQ(client.width, 1223);  // 688 x 16/9, rounded

    CGameWindow frameless(createPlatformWindow({.headless = true, .headlessDesktop = {1280, 720}, .headlessFrame = {8, 32}}));
    PlatformWindowStyle style;
    style.frameless = true;
    ASSERT_FALSE(frameless.create(kCentredPosition, kCentredPosition, 1280, 720, "game", style));
    EXPECT_EQ(frameless.platform().clientSize(), (PlatformSize{1280, 720}));
}

}  // namespace
}  // namespace selvane
