/*
 * Checks how DeviceState turns platform events into key, mouse and focus states, and the game-pad
 * helpers that turn hat switches into angles and axis values into a fixed range.
 */
#include <gtest/gtest.h>

#include "platform/DeviceState.h"
#include "platform/GamePadState.h"

namespace selvane {
namespace {

// code is the generic virtual key, sideCode the left- or right-hand one, and source the physical
// key that presses and releases are matched by.
PlatformEvent key(PlatformEventType type, int code, int source, int sideCode = 0) {
    return {.type = type, .code = code, .sideCode = sideCode, .source = source};
}

// Both shift keys share code 16 with side codes 160 and 161; releasing source 225 frees 160, while
// 16 stays down as long as source 229 holds it.
TEST(DeviceState, ShiftStaysDownWhileEitherShiftKeyIsHeld) {
    DeviceState devices;
    devices.apply(key(PlatformEventType::KeyDown, 16, 225, 160), 640, 480);
    devices.apply(key(PlatformEventType::KeyDown, 16, 229, 161), 640, 480);
    devices.apply(key(PlatformEventType::KeyUp, 16, 225), 640, 480);
    devices.endSample();
    EXPECT_TRUE(devices.isKeyDown(16));
    EXPECT_FALSE(devices.isKeyDown(160));
    EXPECT_TRUE(devices.isKeyDown(161));
    devices.apply(key(PlatformEventType::KeyUp, 16, 229), 640, 480);
    EXPECT_FALSE(devices.isKeyDown(16));
}

// Three presses from source 44 count once and a second release does not drive the count below
// zero, so a fresh press reads as down again.
TEST(DeviceState, AutoRepeatAndDuplicateReleasesDoNotUnbalanceAKey) {
    DeviceState devices;
    for (int i = 0; i < 3; ++i) devices.apply(key(PlatformEventType::KeyDown, 32, 44), 640, 480);
    devices.apply(key(PlatformEventType::KeyUp, 32, 44), 640, 480);
    devices.apply(key(PlatformEventType::KeyUp, 32, 44), 640, 480);
    devices.endSample();
    EXPECT_FALSE(devices.isKeyDown(32));
    devices.apply(key(PlatformEventType::KeyDown, 32, 44), 640, 480);
    EXPECT_TRUE(devices.isKeyDown(32));
}

// A press and release between two samples still reads as down until the next endSample.
TEST(DeviceState, ATapBetweenTwoSamplesCountsAsDownForOneSample) {
    DeviceState devices;
    devices.apply(key(PlatformEventType::MouseButtonDown, 1, kSyntheticSourceBase + 1), 640, 480);
    devices.apply(key(PlatformEventType::MouseButtonUp, 1, kSyntheticSourceBase + 1), 640, 480);
    EXPECT_TRUE(devices.isKeyDown(1));
    devices.endSample();
    EXPECT_FALSE(devices.isKeyDown(1));
}

// Losing the focus releases held keys, here left control's code 17.
TEST(DeviceState, LosingTheFocusReleasesEverythingAndLeavesTheForeground) {
    DeviceState devices;
    devices.apply(key(PlatformEventType::KeyDown, 17, 224, 162), 640, 480);
    devices.endSample();
    devices.apply({.type = PlatformEventType::FocusLost}, 640, 480);
    EXPECT_FALSE(devices.isForeground());
    EXPECT_FALSE(devices.isKeyDown(17));
    devices.apply({.type = PlatformEventType::FocusGained}, 640, 480);
    EXPECT_TRUE(devices.isForeground());
}

// In a 640 by 480 client area, x runs from 0 to 639 and y from 0 to 479; mouseX still reports the
// position outside.
TEST(DeviceState, AMoveOutsideTheClientAreaLeavesTheWindow) {
    DeviceState devices;
    struct Case {
        int x, y;
        bool inside;
    };
    for (const Case& c : {Case{0, 0, true}, Case{639, 479, true}, Case{640, 10, false}, Case{10, 480, false},
                          Case{-1, 10, false}}) {
        devices.apply({.type = PlatformEventType::MouseMove, .x = c.x, .y = c.y}, 640, 480);
        EXPECT_EQ(devices.isMouseInside(), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(devices.mouseX(), c.x);
    }
}

// Codes 300 and 0 are ignored when pressed, and -1 is never down either.
TEST(DeviceState, CodesOutsideTheKeyboardRangeAreNeverDown) {
    DeviceState devices;
    devices.apply(key(PlatformEventType::KeyDown, 300, 1), 640, 480);
    devices.apply(key(PlatformEventType::KeyDown, 0, 2), 640, 480);
    EXPECT_FALSE(devices.isKeyDown(300));
    EXPECT_FALSE(devices.isKeyDown(-1));
    EXPECT_FALSE(devices.isKeyDown(0));
}

// Angles are in hundredths of a degree clockwise from up; two opposite switches together give the
// centred value.
TEST(GamePad, HatSwitchesBecomeAnglesClockwiseFromUp) {
    struct Case {
        bool up, right, down, left;
        std::uint32_t angle;
    };
    const Case cases[] = {
        {false, false, false, false, GamePadState::kHatCentred},
        {true, false, false, false, 0},
        {true, true, false, false, 4500},
        {false, true, false, false, 9000},
        {false, true, true, false, 13500},
        {false, false, true, false, 18000},
        {false, false, true, true, 22500},
        {false, false, false, true, 27000},
        {true, false, false, true, 31500},
        {true, false, true, false, GamePadState::kHatCentred},
    };
    for (const Case& c : cases) EXPECT_EQ(hatAngle(c.up, c.right, c.down, c.left), c.angle);
}

// The range is scaled linearly, so 16384 becomes 16384*1000/32768 = 500.
TEST(GamePad, AxesScaleToPlusMinusAThousand) {
    EXPECT_EQ(scaleAxis(-32768), -1000);
    EXPECT_EQ(scaleAxis(32767), 1000);
    EXPECT_EQ(scaleAxis(0), 0);
    EXPECT_EQ(scaleAxis(16384), 500);
}

}  // namespace
}  // namespace selvane
