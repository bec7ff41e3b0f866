#pragma once

#include <cstdint>
#include <memory>

#include "render/CSurface.h"

namespace selvane {

class CGpuRenderer;

// A surface as an OpenGL texture with a copy in system memory. The copy is
// what the loader thread fills and what pixel access, hit tests and a
// recreated context read; the engine thread uploads it at the texture's next
// use. Drawing into the texture (as a render target) makes the copy stale
// until the next pixel access reads it back. Rows are stored top-down in both.
class CGpuSurface : public CSurface {
public:
    explicit CGpuSurface(std::weak_ptr<CGpuRenderer> renderer);
    ~CGpuSurface() override;

    bool create(int width, int height, int format, int flags) override;
    void lock() override;
    std::uint8_t* getLine(int y) override;
    std::uint32_t getPixel(int x, int y) override;
    void fill(std::uint32_t value) override;
    void clear() override;

    // The texture with the memory copy's content (engine thread; 0 for an
    // empty surface or when the texture cannot be made).
    unsigned getTexture();
    // The texture as a framebuffer's colour attachment: from now on the
    // texture holds the pixels.
    unsigned getFramebuffer();
    // Forgets the GL objects of a lost context (without deleting them). The
    // texture is made again from the copy at its next use; pixels drawn into
    // it since the copy was last read are gone, and the surface is then empty.
    void forgetTexture();

private:
    void readBack();

    std::weak_ptr<CGpuRenderer> m_renderer;
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    bool m_textureValid = false;  // the texture holds the copy's pixels
    bool m_copyValid = true;      // the copy holds the texture's pixels
};

}  // namespace selvane
