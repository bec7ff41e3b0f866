#include "input/PadCodes.h"

namespace selvane {

namespace {

// Direction k of the axis list: which axis (X, Y, Z, Rx, Ry, Rz, slider 0,
// slider 1) and which sign. The order is the device format's, so X and Y
// negative come before their positive sides but Z's two sides are adjacent.
struct AxisDirection {
    int axis;
    int sign;
};
constexpr AxisDirection kAxisDirections[16] = {
    {0, -1}, {1, -1}, {0, 1}, {1, 1}, {2, -1}, {2, 1}, {3, -1}, {4, -1},
    {3, 1},  {4, 1},  {5, -1}, {5, 1}, {6, -1}, {6, 1}, {7, -1}, {7, 1},
};

bool hatPointsTo(std::uint32_t angle, int direction) {
    if (angle == GamePadState::kHatCentred) return false;
    switch (direction) {
    case 0: return angle >= 22500 && angle < 31500;  // left
    case 1: return angle < 4500 || angle >= 31500;   // up
    case 2: return angle >= 4500 && angle < 13500;   // right
    default: return angle >= 13500 && angle <= 22499;  // down
    }
}

}  // namespace

bool isPadInputDown(const GamePadState& pad, int n) {
    if (!pad.present || n < 0 || n >= 64) return false;
    if (n < 32) return pad.buttons[n];
    if (n < 48) {
        const AxisDirection direction = kAxisDirections[n - 32];
        const int value = pad.axes[direction.axis];
        return direction.sign < 0 ? value < -499 : value > 499;
    }
    const int hat = (n - 48) / 4;
    return hatPointsTo(pad.hats[hat], (n - 48) % 4);
}

}  // namespace selvane
