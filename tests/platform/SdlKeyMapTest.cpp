#include <gtest/gtest.h>

#include "platform/sdl/SdlKeyMap.h"

namespace selvane {
namespace {

// SDL's numbers, written out so that no SDL header is needed here.
constexpr int kScancodeA = 4, kScancodeQ = 20, kScancode1 = 30, kScancodeReturn = 40, kScancodeKeypadEnter = 88,
              kScancodeLeftShift = 225, kScancodeRightAlt = 230, kScancodeF1 = 58, kScancodeF13 = 104,
              kScancodeInternational1 = 135, kScancodeMute = 127;
constexpr int kKeycodeUnknown = 0, kKeycodeAmpersand = '&', kKeycodeReturn = '\r';

TEST(SdlKeyMap, LettersAndDigitsFollowTheLayoutOtherKeysTheirPosition) {
    struct Case {
        int keycode, scancode, code, sideCode;
    };
    const Case cases[] = {
        {'a', kScancodeA, 'A', 0},
        {'a', kScancodeQ, 'A', 0},                     // AZERTY: the key in the Q place types a
        {kKeycodeAmpersand, kScancode1, '1', 0},       // AZERTY: the 1 key types &, still VK '1'
        {kKeycodeReturn, kScancodeReturn, 13, 0},
        {kKeycodeReturn, kScancodeKeypadEnter, 13, 0},
        {kKeycodeUnknown, kScancodeLeftShift, 16, 160},
        {kKeycodeUnknown, kScancodeRightAlt, 18, 165},
        {kKeycodeUnknown, kScancodeF1, 112, 0},
        {kKeycodeUnknown, kScancodeF13, 124, 0},
        {kKeycodeUnknown, kScancodeInternational1, 226, 0},  // the ro key of Japanese keyboards
        {kKeycodeUnknown, kScancodeMute, 0, 0},
        {kKeycodeUnknown, -1, 0, 0},
        {kKeycodeUnknown, 100000, 0, 0},
    };
    for (const Case& c : cases) {
        const VirtualKey key = virtualKeyFromSdl(c.keycode, c.scancode);
        EXPECT_EQ(key.code, c.code) << c.keycode << "/" << c.scancode;
        EXPECT_EQ(key.sideCode, c.sideCode) << c.keycode << "/" << c.scancode;
    }
}

TEST(SdlKeyMap, LogicalMouseButtonsKeepThePrimaryButtonAsCodeOne) {
    EXPECT_EQ(virtualKeyFromSdlButton(1), 1);  // left (primary)
    EXPECT_EQ(virtualKeyFromSdlButton(2), 4);  // middle
    EXPECT_EQ(virtualKeyFromSdlButton(3), 2);  // right (secondary)
    EXPECT_EQ(virtualKeyFromSdlButton(4), 5);
    EXPECT_EQ(virtualKeyFromSdlButton(5), 6);
    EXPECT_EQ(virtualKeyFromSdlButton(6), 0);
}

}  // namespace
}  // namespace selvane
