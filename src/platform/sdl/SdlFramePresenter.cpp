/*
 * Picks the presenter for a window: CNullFramePresenter when the window has no SDL handle, the
 * texture presenter when SELVANE_PRESENT is exactly "texture", and the surface presenter
 * otherwise.
 */
#include <cstdlib>
#include <cstring>

#include "platform/IPlatformWindow.h"
#include "platform/sdl/SdlFramePresenters.h"

namespace selvane {

std::unique_ptr<IFramePresenter> createFramePresenter(IPlatformWindow& window) {
    auto* sdlWindow = static_cast<SDL_Window*>(window.nativeHandle());
    if (!sdlWindow) return std::make_unique<CNullFramePresenter>();
    const char* choice = std::getenv("SELVANE_PRESENT");
    if (choice && std::strcmp(choice, "texture") == 0) return std::make_unique<CSdlTexturePresenter>(sdlWindow);
    return std::make_unique<CSdlSurfacePresenter>(sdlWindow);
}

}  // namespace selvane
