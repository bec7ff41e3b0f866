#include "display/CGpuSurface.h"

#include <epoxy/gl.h>

#include "display/CGpuRenderer.h"

namespace selvane {

CGpuSurface::CGpuSurface(std::weak_ptr<CGpuRenderer> renderer) : m_renderer(std::move(renderer)) {
    if (auto owner = m_renderer.lock()) owner->enroll(this);
}

CGpuSurface::~CGpuSurface() {
    // The loader thread may drop a surface it made: the GL objects go back
    // to the renderer, which deletes them on the engine thread.
    if (auto renderer = m_renderer.lock()) {
        renderer->withdraw(this);
        renderer->retire(m_texture, m_framebuffer);
    }
}

bool CGpuSurface::create(int width, int height, int format, int flags) {
    const bool failed = CSurface::create(width, height, format, flags);
    m_textureValid = false;
    m_copyValid = true;
    return failed;
}

void CGpuSurface::readBack() {
    if (m_copyValid) return;
    m_copyValid = true;
    const auto renderer = m_renderer.lock();
    if (!renderer || !m_framebuffer || renderer->makeCurrent()) return;
    renderer->readPixels(m_framebuffer, getWidth(), getHeight(), getFormat(), CSurface::getLine(0));
}

// Pixel access reads the texture back when it was drawn into, and any row
// handed out may be written: the texture is uploaded again before its next
// use. Locking alone changes nothing, so a lock without access costs nothing.
void CGpuSurface::lock() {}

std::uint8_t* CGpuSurface::getLine(int y) {
    readBack();
    m_textureValid = false;
    return CSurface::getLine(y);
}

std::uint32_t CGpuSurface::getPixel(int x, int y) {
    readBack();
    return CSurface::getPixel(x, y);
}

void CGpuSurface::fill(std::uint32_t value) {
    m_copyValid = true;
    m_textureValid = false;
    CSurface::fill(value);
}

void CGpuSurface::clear() {
    // A drawn target is cleared where its pixels are, without an upload.
    const auto renderer = m_framebuffer ? m_renderer.lock() : nullptr;
    if (renderer && !renderer->clearFramebuffer(m_framebuffer)) {
        m_copyValid = false;
        m_textureValid = true;
        return;
    }
    m_copyValid = true;
    m_textureValid = false;
    CSurface::clear();
}

unsigned CGpuSurface::getTexture() {
    if (m_textureValid && m_texture) return m_texture;
    const auto renderer = m_renderer.lock();
    if (!renderer || getWidth() <= 0 || getHeight() <= 0 || renderer->makeCurrent()) return 0;
    if (!m_texture) m_texture = renderer->makeTexture(getWidth(), getHeight(), getFormat());
    if (!m_texture) return 0;
    renderer->uploadTexture(m_texture, getWidth(), getHeight(), getFormat(), CSurface::getLine(0));
    m_textureValid = true;
    return m_texture;
}

unsigned CGpuSurface::getFramebuffer() {
    if (!getTexture()) return 0;
    if (!m_framebuffer) {
        const auto renderer = m_renderer.lock();
        m_framebuffer = renderer ? renderer->makeFramebuffer(m_texture) : 0;
        if (!m_framebuffer) return 0;
    }
    m_copyValid = false;
    return m_framebuffer;
}

void CGpuSurface::forgetTexture() {
    m_texture = m_framebuffer = 0;
    m_textureValid = false;
    if (!m_copyValid) {
        m_copyValid = true;
        CSurface::clear();
    }
}

}  // namespace selvane
