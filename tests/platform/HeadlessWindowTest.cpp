/*
 * Checks the headless window: it takes its desktop size from the options, centres and resizes as a
 * desktop window would, queues state events, and applies injected input to its device state only
 * when the input is polled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/IPlatformWindow.h"

namespace selvane {
namespace {

// Polls until the queue is empty; polling is also what applies queued input to devices().
std::vector<PlatformEvent> drain(IPlatformWindow& window) {
    std::vector<PlatformEvent> events;
    PlatformEvent event;
    while (window.pollEvent(event)) events.push_back(event);
    return events;
}

TEST(HeadlessWindow, BehavesLikeADesktopForSizeAndState) {
    auto window = createPlatformWindow({.headless = true, .headlessDesktop = {1280, 720}});
    EXPECT_EQ(window->desktopSize(), (PlatformSize{1280, 720}));
    // open returns false on success; centring 640 by 480 on 1280 by 720 gives (320, 120).
    ASSERT_FALSE(window->open({kCentredPosition, kCentredPosition, 640, 480}, {}, "t"));
    EXPECT_EQ(window->outerRect(), (PlatformRect{320, 120, 640, 480}));
    EXPECT_EQ(window->nativeHandle(), nullptr);

    window->setFullscreen(true);
    EXPECT_EQ(window->clientSize(), (PlatformSize{1280, 720}));
    auto events = drain(*window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEventType::Resized);
    window->setFullscreen(false);
    EXPECT_EQ(window->clientSize(), (PlatformSize{640, 480}));
    drain(*window);

    window->maximize();
    events = drain(*window);
    // Maximizing queues two events, the first of them Maximized.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, PlatformEventType::Maximized);
    window->restore();
    EXPECT_EQ(window->clientSize(), (PlatformSize{640, 480}));
    EXPECT_FALSE(window->isMaximized());
}

TEST(HeadlessWindow, InjectedEventsFeedTheDeviceState) {
    auto window = createPlatformWindow({.headless = true});
    ASSERT_FALSE(window->open({0, 0, 640, 480}, {}, ""));
    EXPECT_TRUE(window->devices().isForeground());
    window->injectEvent({.type = PlatformEventType::KeyDown, .code = 32, .source = 7});
    // x=700 is past the 640-wide client area.
    window->injectEvent({.type = PlatformEventType::MouseMove, .x = 700, .y = 10});
    EXPECT_FALSE(window->devices().isKeyDown(32));  // not before the pump
    drain(*window);
    EXPECT_TRUE(window->devices().isKeyDown(32));
    EXPECT_FALSE(window->devices().isMouseInside());
}

TEST(HeadlessWindow, RefusesAnEmptyClientArea) {
    auto window = createPlatformWindow({.headless = true});
    // A zero width is refused: open returns true and the window stays closed.
    EXPECT_TRUE(window->open({0, 0, 0, 480}, {}, ""));
    EXPECT_FALSE(window->isOpen());
}

}  // namespace
}  // namespace selvane
