/*
 * Tests the input state machine and CInput through InputRig: key repeat timing, wheel notches,
 * lost focus, the pointer leaving the window, injected and real clicks, pad codes and one-frame
 * overrides.
 */
#include <gtest/gtest.h>

#include "input/InputCodes.h"
#include "input/PadCodes.h"
#include "InputFixture.h"

namespace selvane {
namespace {

using test::InputRig;

TEST(InputState, SpaceHeldSixHundredMillisecondsRepeatsAfterTheDelay) {
    InputRig rig;
    rig.keyDown(32);
    std::vector<bool> pushes;
    // 31 frames of 20 ms each, covering 0 to 600 ms.
    for (int elapsed = 0; elapsed <= 600; elapsed += 20) {
        rig.frame(20);
        pushes.push_back(rig.input.isPush(32));
    }
    EXPECT_TRUE(pushes[0]);
    // Down but not repeating until the press is more than 500 ms old.
    for (std::size_t i = 1; i <= 25; ++i) EXPECT_FALSE(pushes[i]) << "frame " << i;
    // Frame 26 is 520 ms after frame 0, the first frame more than 500 ms past the press, so
    // repeats start there.
    for (std::size_t i = 26; i < pushes.size(); ++i) EXPECT_TRUE(pushes[i]) << "frame " << i;
    EXPECT_EQ(rig.input.getState(32), InputState::Held);
    rig.keyUp(32);
    rig.frame();
    EXPECT_TRUE(rig.input.isUpEdge(32));
    rig.frame();
    EXPECT_EQ(rig.input.getState(32), InputState::Up);
}

TEST(InputState, RepeatTimingSurvivesTheClockWrapping) {
    std::uint32_t pressTime = 0;
    // nextInputState updates pressTime by reference. Unsigned subtraction carries the elapsed time
    // across the wrap: 0x10 - 0xFFFFFF00 is 272 ms, under the 500 ms delay, and 0x200 is 768 ms
    // after the press.
    EXPECT_EQ(nextInputState(InputState::Up, true, 0xFFFFFF00u, 500, pressTime), InputState::Pushed);
    EXPECT_EQ(nextInputState(InputState::Pushed, true, 0x00000010u, 500, pressTime), InputState::Down);
    EXPECT_EQ(nextInputState(InputState::Down, true, 0x00000200u, 500, pressTime), InputState::Held);
}

TEST(CInput, AWheelNotchIsConsumedByItsFirstRead) {
    InputRig rig;
    rig.frame();
    // false selects the down notch. Its first read takes it, so the second read and isPush see
    // nothing.
    rig.input.setWheel(false);
    EXPECT_TRUE(rig.input.isDownEdge(inputcode::kWheelDown));
    EXPECT_FALSE(rig.input.isDownEdge(inputcode::kWheelDown));
    EXPECT_FALSE(rig.input.isPush(inputcode::kWheelDown));
    // Polling never touches the wheel codes: an unread notch waits for its reader.
    rig.input.setWheel(true);
    rig.frame();
    rig.frame();
    EXPECT_TRUE(rig.input.isDown(inputcode::kWheelUp));
    EXPECT_FALSE(rig.input.isDown(inputcode::kWheelUp));
}

TEST(CInput, NothingReadsAsPressedWhileAnotherWindowIsInFront) {
    InputRig rig;
    rig.keyDown(13);
    rig.frame();
    // After focus is lost, even a key pressed afterwards reads as up, and the pointer reads as
    // (-1, -1).
    rig.devices.apply({.type = PlatformEventType::FocusLost}, 640, 480);
    rig.keyDown(65);
    EXPECT_FALSE(rig.input.isDown(13));
    EXPECT_EQ(rig.input.getMousePoint(), (GamePoint{-1, -1}));
}

TEST(CInput, MouseButtonsDoNotCountWithThePointerOutside) {
    InputRig rig;
    // x = 700 lies outside the window, so buttons 1 and 2 are ignored while code 4 still counts.
    rig.moveTo(700, 10);
    rig.keyDown(1);
    rig.keyDown(2);
    rig.keyDown(4);
    rig.frame();
    EXPECT_FALSE(rig.input.isDown(1));
    EXPECT_FALSE(rig.input.isDown(2));
    EXPECT_TRUE(rig.input.isDown(4));
}

TEST(CInput, AnInjectedClickDecidesOnReleaseARealClickOnPush) {
    InputRig rig;
    // An injected click shows its down edge first and decides only on the next frame, when it
    // releases. A real press decides on its push frame.
    rig.input.click(1);
    rig.frame();
    EXPECT_TRUE(rig.input.isDownEdge(1));
    EXPECT_FALSE(rig.input.isDecide(1));
    rig.frame();
    EXPECT_TRUE(rig.input.isDecide(1));
    rig.frame();
    EXPECT_FALSE(rig.input.isDecide(1));

    rig.keyDown(1);
    rig.frame();
    EXPECT_TRUE(rig.input.isDecide(1));
}

TEST(CInput, AQuickTapBetweenFramesIsStillOnePush) {
    InputRig rig;
    // Down and up before a single frame still give a push frame, then an up edge.
    rig.keyDown(1);
    rig.keyUp(1);
    rig.frame();
    EXPECT_TRUE(rig.input.isDecide(1));
    rig.frame();
    EXPECT_TRUE(rig.input.isUpEdge(1));
}

TEST(CInput, AReleaseInjectedBeforeItsPushDrainedStillReleases) {
    InputRig rig;
    // Both injected events land before one frame, and they drain in order: Pushed, then Released,
    // then Up.
    rig.input.setKey(140, true);
    rig.input.setKey(140, false);
    std::vector<InputState> states;
    for (int i = 0; i < 4; ++i) {
        rig.frame();
        states.push_back(rig.input.getState(140));
    }
    EXPECT_EQ(states, (std::vector<InputState>{InputState::Pushed, InputState::Released, InputState::Up, InputState::Up}));
}

TEST(CInput, HeldByEventsKeepsItsStateUntilReleasedByEvents) {
    InputRig rig;
    // The key is held by events while the device reports it up, so it stays Down until resetKey.
    rig.input.setKey(1, true);
    for (int i = 0; i < 5; ++i) rig.frame();
    EXPECT_EQ(rig.input.getState(1), InputState::Down);  // the device says up, events say down
    rig.input.resetKey(1);
    rig.frame();
    EXPECT_EQ(rig.input.getState(1), InputState::Up);
}

TEST(CInput, MousePointIsInGameCoordinates) {
    InputRig rig;
    // Game coordinates are (client - offset) * scale: (110 - 10) * 2 = 200 and (70 - 20) * 2 =
    // 100. clientFromGame maps back, and isMouseInRect includes both corners.
    rig.input.setMouseScale(2.0f);
    rig.input.setMouseOffset(10, 20);
    rig.moveTo(110, 70);
    rig.frame();
    EXPECT_EQ(rig.input.getMousePoint(), (GamePoint{200, 100}));
    EXPECT_EQ(rig.input.getMouseClientPoint(), (ClientPoint{110, 70}));
    EXPECT_TRUE(rig.input.isMouseInRect(200, 100, 200, 100));
    EXPECT_FALSE(rig.input.isMouseInRect(201, 100, 300, 200));
    EXPECT_EQ(rig.input.clientFromGame({200, 100}), (ClientPoint{110, 70}));
}

TEST(PadCodes, HatDiagonalUpRightReportsRightButNotUp) {
    GamePadState pad;
    pad.present = true;
    pad.hats[0] = 4500;
    // Codes start at 48 for hat 0 and at 52 for hat 1. Each diagonal tested here reports only the
    // direction clockwise of it: up-right gives right, up-left gives up, down-left gives left.
    EXPECT_TRUE(isPadInputDown(pad, 48 + 2));   // right
    EXPECT_FALSE(isPadInputDown(pad, 48 + 1));  // up
    pad.hats[1] = 31500;                        // up-left: up, not left
    EXPECT_TRUE(isPadInputDown(pad, 52 + 1));
    EXPECT_FALSE(isPadInputDown(pad, 52 + 0));
    pad.hats[1] = 22500;  // down-left: left, not down
    EXPECT_TRUE(isPadInputDown(pad, 52 + 0));
    EXPECT_FALSE(isPadInputDown(pad, 52 + 3));
}

TEST(PadCodes, AxisDirectionsNeedMoreThanHalfTheRange) {
    GamePadState pad;
    pad.present = true;
    pad.axes[0] = -500;  // X
    pad.axes[2] = 499;   // Z
    pad.axes[3] = 1000;  // X rotation
    pad.axes[7] = -1000; // slider 1
    // Of the values set, -500 and ±1000 count as down but 499 does not. A pad that is not present
    // reads nothing.
    EXPECT_TRUE(isPadInputDown(pad, 32 + 0));
    EXPECT_FALSE(isPadInputDown(pad, 32 + 2));
    EXPECT_FALSE(isPadInputDown(pad, 32 + 5));
    EXPECT_TRUE(isPadInputDown(pad, 32 + 8));
    EXPECT_TRUE(isPadInputDown(pad, 32 + 14));
    pad.present = false;
    EXPECT_FALSE(isPadInputDown(pad, 32 + 0));
}

TEST(CInput, PadButtonsAreCodesFrom256) {
    InputRig rig;
    GamePadState pad;
    pad.present = true;
    pad.buttons[3] = true;
    rig.devices.setPad(pad);
    rig.frame();
    // Button 3 is code 256 + 3. Its neighbour 258 and code 320 stay up.
    EXPECT_TRUE(rig.input.isDownEdge(259));
    EXPECT_FALSE(rig.input.isDown(258));
    EXPECT_FALSE(rig.input.isDown(320));
}

TEST(CSelvaneInput, AnOverrideDecidesTheQueryForOneFrame) {
    InputRig rig;
    rig.keyDown(13);
    rig.frame();
    // The override answers this frame's queries in place of the real state, even for code 300 with
    // nothing pressed. After the next frame both codes read their real state again.
    rig.input.setOverride(13, CSelvaneInput::kOverrideUpEdge);
    EXPECT_FALSE(rig.input.isDown(13));
    EXPECT_TRUE(rig.input.isUpEdge(13));
    rig.input.setOverride(300, CSelvaneInput::kOverrideDecide);
    EXPECT_TRUE(rig.input.isDecide(300));
    rig.frame();
    EXPECT_TRUE(rig.input.isDown(13));
    EXPECT_FALSE(rig.input.isDecide(300));
}

}  // namespace
}  // namespace selvane
