/*
 * Shows a simple SDL message box with no parent window, unless boxes were turned off through
 * setMessageBoxesEnabled or the environment names neither an X11 nor a Wayland display.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace selvane {

namespace {
// Atomic, so any thread may switch boxes off while another shows one.
std::atomic<bool> g_enabled{true};

bool displayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}
}  // namespace

void setMessageBoxesEnabled(bool enabled) { g_enabled = enabled; }

bool showMessageBox(std::string_view title, std::string_view text, MessageBoxIcon icon) {
    // Returns false both when nothing is attempted and when SDL fails to show the box.
    if (!g_enabled || !displayAvailable()) return false;
    const Uint32 flags = icon == MessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, std::string(title).c_str(), std::string(text).c_str(), nullptr) == 0;
}

}  // namespace selvane
