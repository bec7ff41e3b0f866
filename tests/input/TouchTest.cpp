/*
 * Drives CSelvaneTouch with finger events and checks which input codes it pushes into the input
 * layer of an InputRig. play replays one GestureCase on a fresh rig and touch layer. Each act
 * sends at most one finger event at a time offset from the rig's clock, updates touch and then
 * input, and records down and up edges for a fixed list of codes. Within a frame, edges follow
 * that list's order. The other tests check pointer placement, the finger map keyed by device and
 * finger, and suppression.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputFixture.h"
#include "input/CSelvaneTouch.h"

namespace selvane {
namespace {

// One step of a gesture: a finger event at a time, then one frame (touch
// update, then input update). Kind: 'd' down, 'm' move, 'u' up, 'r' release
// all (focus lost), 'f' a frame with no event.
struct Act {
    char kind;
    std::uint32_t time;
    int finger = 0;
    int x = 100, y = 100;
};

struct GestureCase {
    const char* name;
    std::vector<Act> acts;
    std::vector<std::string> expected;  // "+code" pushed, "-code" released, in frame order
    int flickSensitivity = 40;
    bool touchHold = false;
    // Passed to setUseMultiTouch. A case that sets no value passes -1.
    int maxFingers = -1;
};

std::vector<std::string> play(const GestureCase& c) {
    test::InputRig rig;
    CSelvaneTouch touch;
    touch.setFlickSensitivity(c.flickSensitivity);
    touch.setUseTouchHold(c.touchHold);
    touch.setUseMultiTouch(c.maxFingers);
    std::vector<std::string> seen;
    for (const Act& act : c.acts) {
        // Every act uses device 1, so fingers differ only by their number.
        const TouchId id{1, act.finger};
        const std::uint32_t now = rig.now + act.time;
        switch (act.kind) {
        case 'd': touch.touchDown(id, {act.x, act.y}, now); break;
        case 'm': touch.touchMove(id, {act.x, act.y}, now); break;
        case 'u': touch.touchUp(id, {act.x, act.y}, now); break;
        case 'r': touch.releaseAll(now); break;
        default: break;
        }
        // Touch is updated before input, so the edges read below already include what touch did in
        // this step.
        touch.update(now);
        rig.input.update(now);
        for (const int code : {1, 139, 140, 143, 151, 152, 153, 154}) {
            if (rig.input.isDownEdge(code)) seen.push_back("+" + std::to_string(code));
            if (rig.input.isUpEdge(code)) seen.push_back("-" + std::to_string(code));
        }
    }
    return seen;
}

TEST(Touch, GesturesBecomeInputCodes) {
    // Worked thresholds from these cases. A 60 px move right in 200 ms beats sensitivity 40 and
    // gives 152, but not under 80. Exactly 40 px gives no flick. Equal x and y movement counts as
    // vertical (153). Up gives 151 and left gives 154. 100 px over 600 ms is only a click. A
    // finger held past a second with a 4 px and 3 px drift is still a hold (143).
    const std::vector<GestureCase> cases = {
        {"a tap is a left click: pushed on the press, released on the lift",
         {{'d', 0}, {'u', 80}, {'f', 96}},
         {"+1", "-1"}},
        {"a quick swipe right is a flick and no click",
         {{'d', 0}, {'m', 100, 0, 130}, {'m', 200, 0, 160}, {'u', 200, 0, 160}, {'f', 216}},
         {"+1", "+152", "-152"}},
        {"the same swipe under a higher sensitivity is a click",
         {{'d', 0}, {'m', 100, 0, 130}, {'m', 200, 0, 160}, {'u', 200, 0, 160}, {'f', 216}},
         {"+1", "-1"},
         80},
        {"a swipe of exactly the sensitivity is no flick",
         {{'d', 0}, {'m', 100, 0, 120}, {'m', 150, 0, 140}, {'u', 150, 0, 140}},
         {"+1", "-1"}},
        {"a diagonal swipe is a vertical flick",
         {{'d', 0}, {'m', 50, 0, 120, 120}, {'m', 100, 0, 150, 150}, {'u', 100, 0, 150, 150}},
         {"+1", "+153"}},
        {"flicks up and left",
         {{'d', 0}, {'m', 50, 0, 100, 20}, {'u', 60, 0, 100, 20}, {'f', 70},
          {'d', 400, 0, 200, 100}, {'m', 450, 0, 100, 100}, {'u', 460, 0, 100, 100}},
         {"+1", "+151", "-151", "+1", "+154"}},
        {"a slow swipe is a click",
         {{'d', 0}, {'m', 300, 0, 200}, {'u', 600, 0, 200}},
         {"+1", "-1"}},
        {"a finger held still past a second is a touch hold and no click",
         {{'d', 0}, {'m', 500, 0, 104, 97}, {'f', 1000}, {'f', 1001}, {'f', 1017}, {'u', 1200}, {'f', 1216}},
         {"+1", "+143", "-143"},
         40,
         true},
        {"with touch hold off the same finger clicks when lifted",
         {{'d', 0}, {'f', 1001}, {'f', 1017}, {'u', 1200}},
         {"+1", "-1"}},
        {"a finger that slid away and rests there holds nothing",
         {{'d', 0}, {'m', 100, 0, 160}, {'f', 1200}, {'u', 1300}},
         {"+1", "-1"},
         40,
         true},
        {"two fingers landing together hold code 139 until both lift",
         {{'d', 0}, {'d', 200, 1, 150}, {'u', 300}, {'f', 316}, {'u', 400, 1, 150}},
         {"+1", "+139", "-139"}},
        {"a second finger landing late joins no gesture",
         {{'d', 0}, {'d', 600, 1, 150}, {'u', 700, 1, 150}, {'u', 800}},
         {"+1", "-1"}},
        {"with one finger allowed a second is ignored",
         {{'d', 0}, {'d', 100, 1, 150}, {'u', 150, 1, 150}, {'u', 200}},
         {"+1", "-1"},
         40,
         false,
         1},
        {"three fingers hold code 140",
         {{'d', 0}, {'d', 100, 1}, {'d', 200, 2}, {'u', 300}, {'u', 300, 1}, {'u', 300, 2}},
         {"+1", "+139", "+140", "-140"}},
        {"losing the focus lifts every finger",
         {{'d', 0}, {'r', 50}},
         {"+1", "-1"}},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(c), c.expected);
    }
}

TEST(Touch, OneFingerMovesThePointerAndSeveralMoveItOffTheGame) {
    test::InputRig rig;
    CSelvaneTouch touch;
    touch.touchDown({1, 0}, {40, 50}, 1000);
    // touchDown moves the mouse client point at once, before any frame.
    EXPECT_EQ(rig.input.getMouseClientPoint(), (ClientPoint{40, 50}));
    touch.touchMove({1, 0}, {42, 53}, 1010);
    EXPECT_EQ(rig.input.getMouseClientPoint(), (ClientPoint{42, 53}));
    touch.touchDown({1, 1}, {90, 90}, 1100);
    // A second finger sets the point to (-1, -1), off the game.
    EXPECT_EQ(rig.input.getMouseClientPoint(), (ClientPoint{-1, -1}));
    EXPECT_EQ(touch.touchCount(), 2);
    EXPECT_EQ(touch.touchPoints().at({1, 1}), (ClientPoint{90, 90}));
    // The same finger id on another device is another finger.
    touch.touchMove({2, 0}, {0, 0}, 1110);
    EXPECT_EQ(touch.touchPoints().at({1, 0}), (ClientPoint{42, 53}));
}

TEST(Touch, ASuppressedTouchLayerInjectsNothing) {
    test::InputRig rig;
    CSelvaneTouch touch;
    touch.setSuppressed(true);
    touch.touchDown({1, 0}, {40, 50}, 1000);
    rig.frame();
    // While suppressed, touch pushes no left button, even after a frame.
    EXPECT_FALSE(rig.input.isDown(1));
    touch.touchUp({1, 0}, {40, 50}, 1050);
    touch.setSuppressed(false);
    // After the lift, no finger is counted.
    EXPECT_EQ(touch.touchCount(), 0);
}

}  // namespace
}  // namespace selvane
