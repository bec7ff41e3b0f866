/*
 * Converts raw pad switches and axes into GamePadState's units.
 */
#include "platform/GamePadState.h"

#include <algorithm>

namespace selvane {

std::uint32_t hatAngle(bool up, bool right, bool down, bool left) {
    if (up && down) up = down = false;
    if (left && right) left = right = false;
    // Angles step by 4500 per eighth turn, so up plus right gives 4500.
    if (up) return right ? 4500 : left ? 31500 : 0;
    if (down) return right ? 13500 : left ? 22500 : 18000;
    if (right) return 9000;
    if (left) return 27000;
    return GamePadState::kHatCentred;
}

int scaleAxis(int raw) {
    // 16384 scales to 500; the clamp bounds raw values outside the 16-bit range.
    const int value = raw * 1000 / 32767;
    return std::clamp(value, -1000, 1000);
}

}  // namespace selvane
