/*
 * Steps one input code's state per frame from the device's down flag.
 */
#include "input/InputCodes.h"

namespace selvane {

InputState nextInputState(InputState current, bool down, std::uint32_t now, std::uint32_t repeatDelay,
                          std::uint32_t& pressTime) {
    if (down) {
        if (current == InputState::Up || current == InputState::Released) {
            pressTime = now;
            return InputState::Pushed;
        }
        // Unsigned difference: correct across the 32-bit wrap of the clock.
        return now - pressTime > repeatDelay ? InputState::Held : InputState::Down;
    }
    const bool wasDown = current == InputState::Pushed || current == InputState::Down || current == InputState::Held;
    // Up and Released both become Up while the code stays up.
    return wasDown ? InputState::Released : InputState::Up;
}

}  // namespace selvane
