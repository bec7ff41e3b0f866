#include <SDL.h>

#include "platform/IFramePresenter.h"
#include "platform/IPlatformWindow.h"

namespace selvane {
namespace {

// SDL_PIXELFORMAT_ARGB8888 is a packed 32-bit 0xAARRGGBB word, the frame's
// own byte order: the upload is a plain copy.
class CSdlFramePresenter : public IFramePresenter {
public:
    explicit CSdlFramePresenter(SDL_Window* window) : m_window(window) {}
    ~CSdlFramePresenter() override {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
    }

    void present(const std::uint32_t* pixels, int width, int height, int pitch) override {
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
        SDL_UpdateTexture(m_texture, nullptr, pixels, pitch);
        SDL_RenderClear(m_renderer);
        const SDL_Rect target{0, 0, width, height};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &target);
        SDL_RenderPresent(m_renderer);
    }

private:
    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0;
};

}  // namespace

std::unique_ptr<IFramePresenter> createFramePresenter(IPlatformWindow& window) {
    if (auto* sdlWindow = static_cast<SDL_Window*>(window.nativeHandle())) return std::make_unique<CSdlFramePresenter>(sdlWindow);
    return std::make_unique<CNullFramePresenter>();
}

}  // namespace selvane
