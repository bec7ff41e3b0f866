#include <SDL.h>

#include <string>

#include "platform/IDesktopShell.h"

namespace selvane {

namespace {

// SDL hands the address to the desktop's opener (xdg-open on Linux) and the
// text to the window system's clipboard; both need the video subsystem.
class CSdlDesktopShell final : public IDesktopShell {
public:
    bool openUrl(std::string_view url) override { return SDL_OpenURL(std::string(url).c_str()) != 0; }
    bool setClipboardText(std::string_view text) override {
        return SDL_SetClipboardText(std::string(text).c_str()) != 0;
    }
};

}  // namespace

std::unique_ptr<IDesktopShell> createDesktopShell(bool headless) {
    if (headless) return std::make_unique<CHeadlessDesktopShell>();
    return std::make_unique<CSdlDesktopShell>();
}

}  // namespace selvane
