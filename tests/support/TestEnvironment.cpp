// Every test program runs with the SDL drivers that need no display or sound
// card unless the caller chose others (the real-window test sets x11 itself).
// Set here rather than as ctest properties so that running a test program by
// hand behaves the same.
#include <cstdlib>

namespace {

const bool g_environmentSet = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace
