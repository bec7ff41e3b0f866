#include "platform/sdl/SdlFramePresenters.h"

namespace selvane {

CSdlTexturePresenter::~CSdlTexturePresenter() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
}

// SDL_PIXELFORMAT_ARGB8888 is a packed 32-bit 0xAARRGGBB word, the frame's
// own byte order: the upload is a plain copy.
void CSdlTexturePresenter::present(const std::uint32_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0) return;
    if (!m_renderer) {
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer) return;
    }
    if (!m_texture || width != m_width || height != m_height) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!m_texture) return;
        // The alpha byte of the screen is not a coverage: show the colour only.
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        m_width = width;
        m_height = height;
    }
    const SDL_Rect target{0, 0, width, height};
    if (SDL_UpdateTexture(m_texture, nullptr, pixels, pitch) != 0 || SDL_RenderClear(m_renderer) != 0 ||
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &target) != 0) {
        // A reset graphics device (SDL_RENDER_DEVICE_RESET) takes the
        // texture with it: renderer and texture are made again next frame.
        SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
        m_texture = nullptr;
        m_renderer = nullptr;
        return;
    }
    SDL_RenderPresent(m_renderer);
}

}  // namespace selvane
