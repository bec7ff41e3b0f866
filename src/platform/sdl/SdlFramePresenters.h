#pragma once

#include <SDL.h>

#include "platform/IFramePresenter.h"

namespace selvane {

// Frames of the software renderer go straight into the window's own
// framebuffer: no GL context, no SDL renderer and no GPU driver is loaded for
// them (a GL context alone maps Mesa and LLVM, several times the memory of
// the rest of the engine). The default.
class CSdlSurfacePresenter : public IFramePresenter {
public:
    explicit CSdlSurfacePresenter(SDL_Window* window);
    void present(const std::uint32_t* pixels, int width, int height, int pitch) override;

private:
    SDL_Window* m_window;
};

// Frames uploaded into a streaming texture of an SDL renderer (GL on most
// desktops). Chosen with SELVANE_PRESENT=texture, for desktops whose window
// surface is slow, and as the reference the window benchmark compares with.
class CSdlTexturePresenter : public IFramePresenter {
public:
    explicit CSdlTexturePresenter(SDL_Window* window) : m_window(window) {}
    ~CSdlTexturePresenter() override;
    void present(const std::uint32_t* pixels, int width, int height, int pitch) override;

private:
    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0;
};

}  // namespace selvane
