#include <algorithm>
#include <cstring>

#include "platform/sdl/SdlFramePresenters.h"

namespace selvane {
namespace {

// The frame's words are 0xAARRGGBB; a 32-bit XRGB or ARGB window surface
// holds the same bytes (its alpha byte is not shown), so rows are copied as
// they are. Any other surface format is converted.
void copyFrame(const std::uint32_t* pixels, int pitch, SDL_Surface& surface, int w, int h) {
    const auto* source = reinterpret_cast<const std::uint8_t*>(pixels);
    auto* target = static_cast<std::uint8_t*>(surface.pixels);
    const Uint32 format = surface.format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        const std::size_t rowBytes = std::size_t(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(target + std::size_t(y) * surface.pitch, source + std::size_t(y) * pitch, rowBytes);
        return;
    }
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, source, pitch, format, target, surface.pitch);
}

}  // namespace

CSdlSurfacePresenter::CSdlSurfacePresenter(SDL_Window* window) : m_window(window) {
    // Without this SDL asks the GPU driver, through a hidden GL window,
    // whether it should back the window surface with a texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void CSdlSurfacePresenter::present(const std::uint32_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0) return;
    // SDL invalidates the surface whenever the window changes size; asking
    // again each frame costs nothing while it stays valid.
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return;
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    if (w <= 0 || h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    copyFrame(pixels, pitch, *surface, w, h);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect changed{0, 0, w, h};
    SDL_UpdateWindowSurfaceRects(m_window, &changed, 1);
}

}  // namespace selvane
