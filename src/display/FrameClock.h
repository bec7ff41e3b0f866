#pragma once

#include <cstdint>

namespace selvane {

// The engine clock as the display tree reads it: the time of the frame being
// made, in milliseconds (the virtual clock in fixed-step runs). Frame
// animations share it so that they follow the engine, not the wall clock.
struct FrameClock {
    std::uint32_t now = 0;
};

}  // namespace selvane
