/*
 * Turns touch gestures into input codes on the process's first input object; each handler asks
 * target first and does nothing while suppressed or when no input object exists.
 */
#include "input/CSelvaneTouch.h"

#include "input/CInput.h"

namespace selvane {

using namespace inputcode;

CInputBase* CSelvaneTouch::target() const { return m_suppressed ? nullptr : CInputBase::first(); }

void CSelvaneTouch::onTouchBegin(int fingers) {
    CInputBase* input = target();
    if (!input) return;
    // Each finger count holds its own code and drops the others'.
    const int held = fingers == 1 ? kLeftButton : fingers == 2 ? kTouchTwoFingers : fingers == 3 ? kTouchThreeFingers : 0;
    for (const int code : {kLeftButton, kTouchTwoFingers, kTouchThreeFingers}) {
        if (code == held) input->setKey(code, true);
        else input->resetKey(code);
    }
    // Two or more fingers put the pointer at -1, -1 instead of the touch point.
    input->setMouseClientPoint(fingers == 1 ? getPoint() : ClientPoint{-1, -1});
}

void CSelvaneTouch::onHold() {
    if (CInputBase* input = target()) {
        input->resetKey(kLeftButton);
        input->click(kTouchHold);
    }
}

void CSelvaneTouch::onMove() {
    if (CInputBase* input = target()) input->setMouseClientPoint(getPoint());
}

void CSelvaneTouch::onTouchEnd(int fingers) {
    CInputBase* input = target();
    if (!input || fingers < 1 || fingers > 3) return;
    input->setKey(fingers == 1 ? kLeftButton : fingers == 2 ? kTouchTwoFingers : kTouchThreeFingers, false);
}

void CSelvaneTouch::onFlick(int direction, ClientPoint) {
    if (CInputBase* input = target()) {
        // Direction 2 (down) clicks 151 + 2 = 153; the held left and two-finger codes are then
        // dropped so the flick does not also count as a tap.
        input->click(kFlickFirst + direction);
        input->resetKey(kLeftButton);
        input->resetKey(kTouchTwoFingers);
    }
}

}  // namespace selvane
