#pragma once

#include "platform/GamePadState.h"

namespace selvane {

// Whether pad input n (0-63, input code 256 + n) is down: buttons 0-31,
// the sixteen axis directions 32-47 (beyond +-499 of +-1000), then four hats
// times left, up, right, down.
bool isPadInputDown(const GamePadState& pad, int n);

}  // namespace selvane
