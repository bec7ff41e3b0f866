/*
 * Exercises CMouseCursor through applyMouseTag against a headless platform window. An autohide
 * delay or a hide flag changes visibility. Left and top together move the pointer by pushing a
 * MouseMove event into the window's queue, which drain reads back. The last argument to the tag is
 * a time in milliseconds that the autohide delay counts from.
 */
#include <gtest/gtest.h>

#include "input/CMouseCursor.h"
#include "InputFixture.h"

namespace selvane {
namespace {

class MouseCursorTest : public ::testing::Test {
protected:
    // open returns false on success.
    void SetUp() override { ASSERT_FALSE(window->open({0, 0, 640, 480}, {}, "")); }
    std::vector<PlatformEvent> drain() {
        std::vector<PlatformEvent> events;
        PlatformEvent event;
        while (window->pollEvent(event)) events.push_back(event);
        return events;
    }
    // Declaration order matters here: window must exist before cursor binds to it, and devices
    // must exist before input.
    std::unique_ptr<IPlatformWindow> window = createPlatformWindow({.headless = true});
    CMouseCursor cursor{*window};
    DeviceState devices;
    CSelvaneInput input{devices};
};

TEST_F(MouseCursorTest, AutoHideHidesAfterTheDelayAndAMoveShowsAgain) {
    const std::string delay = "1000";
    applyMouseTag(cursor, input, {.autohide = &delay}, 100);
    cursor.update(1099);
    EXPECT_TRUE(cursor.isVisible());
    // The cursor hides once 1000 ms have passed since the tag at 100. At 1099 only 999 ms had
    // passed.
    cursor.update(1100);
    EXPECT_FALSE(cursor.isVisible());
    // A move shows the cursor and restarts the delay, so 2199 is still 999 ms after the move.
    cursor.onMouseMove(1200);
    EXPECT_TRUE(cursor.isVisible());
    cursor.update(2199);
    EXPECT_TRUE(cursor.isVisible());

    const std::string off = "0";
    applyMouseTag(cursor, input, {.autohide = &off}, 5000);
    // A delay of 0 turns autohiding off, so even a very late update keeps the cursor shown.
    cursor.update(999999);
    EXPECT_TRUE(cursor.isVisible());
}

TEST_F(MouseCursorTest, HideLastsUntilTheMouseMoves) {
    const std::string yes = "1", no = "0";
    applyMouseTag(cursor, input, {.hide = &yes}, 0);
    EXPECT_FALSE(cursor.isVisible());
    applyMouseTag(cursor, input, {.hide = &no}, 0);
    EXPECT_TRUE(cursor.isVisible());
    applyMouseTag(cursor, input, {.hide = &yes}, 0);
    cursor.onMouseMove(10);
    EXPECT_TRUE(cursor.isVisible());
}

TEST_F(MouseCursorTest, MovingNeedsBothCoordinatesAndUsesTheGameScale) {
    input.setMouseScale(0.5f);  // game = client / 2
    input.setMouseOffset(10, 0);
    const std::string left = "100", top = "50";
    applyMouseTag(cursor, input, {.left = &left}, 0);
    // With only left given, nothing is moved and no event is queued.
    EXPECT_TRUE(drain().empty());
    applyMouseTag(cursor, input, {.left = &left, .top = &top}, 0);
    const auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEventType::MouseMove);
    // Game 100 / scale 0.5 + offset 10 = 210, and 50 / 0.5 + 0 = 100.
    EXPECT_EQ(events[0].x, 210);
    EXPECT_EQ(events[0].y, 100);
}

}  // namespace
}  // namespace selvane
