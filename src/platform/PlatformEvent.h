#pragma once

#include <cstdint>
#include <string>

namespace selvane {

// What a window back-end reports, already in the engine's terms: keys and
// mouse buttons carry Windows virtual-key codes (the numbers scripts and
// saves use), wheel deltas are in Windows units (one notch = 120), mouse
// positions are window client coordinates.
enum class PlatformEventType {
    CloseRequested,  // the window's close button (or the desktop's close shortcut)
    KeyDown,
    KeyUp,
    MouseMove,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    MouseEnter,
    MouseLeave,
    FocusGained,
    FocusLost,
    Resized,      // x, y hold the new client size
    ResizeEnded,  // the user stopped resizing; x, y hold the final client size
    Maximized,
    Minimized,
    Restored,
    Exposed,
    DisplayChanged,  // screens added, removed or turned: the desktop size may differ
    TouchDown,       // a finger of a direct touch device: touchDevice, finger, x, y
    TouchMove,
    TouchUp,
    // Text entry, only while the window's text input is on: text the player
    // committed (UTF-8, also what the input method commits), and the input
    // method's composition in progress (UTF-8; empty when it ended), with
    // its cursor at byte x.
    TextInput,
    TextEditing,
};

struct PlatformEvent {
    PlatformEventType type = PlatformEventType::Exposed;
    int code = 0;         // virtual-key code of a key or mouse button
    int sideCode = 0;     // the left/right-specific code of Shift, Ctrl and Alt (160-165), else 0
    int source = 0;       // identity of the physical key or button (two Shift keys both give code 16)
    bool repeat = false;  // a key-down produced by auto-repeat
    int x = 0;
    int y = 0;
    int wheelDelta = 0;  // +120 per notch away from the user
    std::int64_t touchDevice = 0;  // touch events: the device and its id of the finger
    std::int64_t finger = 0;
    std::string text{};  // TextInput and TextEditing
};

// The touch device of scripted finger actions.
inline constexpr std::int64_t kScriptedTouchDevice = -2;

// Virtual-key codes of the mouse buttons; their events use these as code.
inline constexpr int kVirtualKeyLeftButton = 1;
inline constexpr int kVirtualKeyRightButton = 2;
inline constexpr int kVirtualKeyMiddleButton = 4;
inline constexpr int kVirtualKeyExtraButton1 = 5;
inline constexpr int kVirtualKeyExtraButton2 = 6;

// Sources of events that do not come from a physical keyboard key: mouse
// buttons and scripted input use kSyntheticSourceBase + code.
inline constexpr int kSyntheticSourceBase = 0x10000;

}  // namespace selvane
