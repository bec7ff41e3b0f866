#pragma once

#include <cstdint>

namespace selvane {

// Input codes: 0-255 are Windows virtual-key codes (scripts and saves hold
// these numbers) plus the engine's wheel and touch-gesture codes; 256-319 are
// the game pad.
namespace inputcode {
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kReturn = 13;
inline constexpr int kShift = 16;
inline constexpr int kControl = 17;
inline constexpr int kMenu = 18;  // Alt
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kWheelUp = 136;
inline constexpr int kWheelDown = 137;
inline constexpr int kTouchTwoFingers = 139;
inline constexpr int kTouchThreeFingers = 140;
inline constexpr int kTouchHold = 143;
inline constexpr int kFlickFirst = 151;  // + direction: up, right, down, left
inline constexpr int kKeyboardCount = 256;
inline constexpr int kPadFirst = 256;
inline constexpr int kPadButtonFirst = 256;  // + button 0-31
inline constexpr int kPadAxisFirst = 288;    // + direction 0-15
inline constexpr int kPadHatFirst = 304;     // + 4 * hat + direction (left, up, right, down)
inline constexpr int kCount = 320;
}  // namespace inputcode

// The per-frame state of a code; the numbers are what scripts see.
enum class InputState : std::uint32_t { Up = 0, Pushed = 1, Down = 2, Held = 3, Released = 4 };

// One step of the state machine: where a code goes from `current` when the
// device reports `down` at time `now`. A fresh push records `now` in
// pressTime; a key counts as held once it stayed down past the repeat delay.
InputState nextInputState(InputState current, bool down, std::uint32_t now, std::uint32_t repeatDelay,
                          std::uint32_t& pressTime);

}  // namespace selvane
