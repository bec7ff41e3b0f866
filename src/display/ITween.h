#pragma once

#include <cstdint>

namespace selvane {

// Something advanced once per frame with the engine clock (ms).
class ITween {
public:
    virtual ~ITween() = default;
    // True when finished.
    virtual bool update(std::uint32_t now) = 0;
    // Marks the tween finished: no further value, no completion action.
    virtual void stop() = 0;
    // Applies the end value, marks the tween finished and runs its completion
    // action, unless it has already finished.
    virtual void finish() = 0;
    // True for a tween that repeats for ever: waiting for it would never end.
    virtual bool isEndless() const { return false; }
};

}  // namespace selvane
