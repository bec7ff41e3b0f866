#pragma once

#include <cstdint>
#include <functional>

namespace selvane {

// The engine's millisecond clock as players read it (the virtual clock in
// fixed-step runs, so headless runs show the same frames every time). Never
// returns 0: 0 means "not started".
using VideoClock = std::function<std::uint32_t()>;

// The frame rates a player accepts. Outside it a rate of 0 would divide by
// zero and a huge one would overflow the frame index.
inline bool frameRateAllowed(double framesPerSecond) { return framesPerSecond >= 1.0 && framesPerSecond <= 1000.0; }

}  // namespace selvane
