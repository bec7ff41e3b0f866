#pragma once

namespace selvane {

struct VirtualKey {
    int code = 0;      // 0: a key the engine has no code for
    int sideCode = 0;  // VK_LSHIFT ... VK_RMENU for the modifier keys
};

// SDL keyboard key -> Windows virtual-key code. Letters and digits go by the
// key's meaning (SDL keycode), so that they follow the keyboard layout as
// Windows codes do; every other key goes by its position (SDL scancode).
VirtualKey virtualKeyFromSdl(int keycode, int scancode);

// SDL's logical mouse button number -> virtual-key code (0 for others). SDL
// already applies the system's button swap, so code 1 is always the primary
// button.
int virtualKeyFromSdlButton(int button);

}  // namespace selvane
