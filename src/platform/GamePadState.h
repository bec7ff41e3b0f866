#pragma once

#include <array>
#include <cstdint>

namespace selvane {

// One game pad as the input layer reads it each frame. Axes are in the order
// X, Y, Z, X-rotation, Y-rotation, Z-rotation, slider 0, slider 1 and scaled
// to -1000 ... 1000; a back-end whose device numbers its axes takes its i-th
// axis as the i-th of this list. Hats are angles in hundredths of a degree
// clockwise from up, kHatCentred when released.
struct GamePadState {
    static constexpr int kButtons = 32;
    static constexpr int kAxes = 8;
    static constexpr int kHats = 4;
    static constexpr std::uint32_t kHatCentred = 0xFFFF;

    bool present = false;
    std::array<bool, kButtons> buttons{};
    std::array<int, kAxes> axes{};
    std::array<std::uint32_t, kHats> hats{kHatCentred, kHatCentred, kHatCentred, kHatCentred};
};

// The angle of a hat from its four direction switches (a diagonal is the
// angle between its two neighbours; opposite switches cancel out).
std::uint32_t hatAngle(bool up, bool right, bool down, bool left);

// A raw axis value of -32768 ... 32767 scaled to -1000 ... 1000.
int scaleAxis(int raw);

}  // namespace selvane
