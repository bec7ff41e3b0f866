/*
 * Composes into a CSurface back buffer in memory, and at endFrame hands its pixels to a frame
 * presenter made for the window. setRenderTarget sends drawing to another surface, but presenting
 * and capturing always use the back buffer. Initialisation goes from the window to its client
 * size, then to initializeWithSize, which replaces both the buffer and the presenter.
 */
#include "display/CGdiRenderer.h"

#include <cstring>

#include "display/CLayer.h"
#include "platform/IFramePresenter.h"
#include "platform/IPlatformWindow.h"

namespace selvane {

// The back buffer exists from construction and stays empty until initialised, so getWidth and
// endFrame can always dereference it.
CGdiRenderer::CGdiRenderer(IPlatformWindow* platform) : m_platform(platform), m_backBuffer(std::make_shared<CSurface>()) {}
CGdiRenderer::~CGdiRenderer() = default;

bool CGdiRenderer::initialize(CMainWindow*) {
    // Without a platform window there is nothing to measure, so this reports failure; a
    // memory-only renderer is sized with initializeWithSize.
    if (!m_platform) return true;
    return initializeForWindow(*m_platform);
}

bool CGdiRenderer::initializeForWindow(IPlatformWindow& window) {
    PlatformSize size = window.clientSize();
    // A minimised window can report an empty client area, so it is restored and measured again.
    if ((size.width < 1 || size.height < 1) && window.isMinimized()) {
        window.restore();
        size = window.clientSize();
    }
    return initializeWithSize(size.width, size.height, createFramePresenter(window));
}

bool CGdiRenderer::initializeWithSize(int width, int height, std::unique_ptr<IFramePresenter> presenter) {
    m_target.reset();
    m_presenter = std::move(presenter);
    // An empty size still swaps in a 0x0 buffer, so endFrame presents nothing, and the presenter
    // is still kept.
    if (width < 1 || height < 1) {
        m_backBuffer->create(0, 0, SurfaceFormatOpaque, 0);
        return true;
    }
    if (m_backBuffer->create(width, height, SurfaceFormatOpaque, 0)) return true;
    // create is true on failure; a newly made buffer is cleared before use and success is
    // reported.
    m_backBuffer->clear();
    return false;
}

void CGdiRenderer::endFrame() {
    // Presents the back buffer rather than the current render target, as 32-bit words from row 0
    // with its pitch.
    if (m_presenter && m_backBuffer->getWidth() > 0)
        m_presenter->present(reinterpret_cast<const std::uint32_t*>(m_backBuffer->getLine(0)), m_backBuffer->getWidth(),
                             m_backBuffer->getHeight(), m_backBuffer->getPitch());
}

void CGdiRenderer::clear() { getRenderTarget()->clear(); }

std::shared_ptr<ISurface> CGdiRenderer::getRenderTarget() const {
    return m_target ? m_target : std::static_pointer_cast<ISurface>(m_backBuffer);
}

void CGdiRenderer::captureScreen(ISurface& surface) {
    // Returns when create (true on failure) fails or the buffer is empty; otherwise the whole back
    // buffer is copied as one block from row 0.
    if (surface.create(getWidth(), getHeight(), SurfaceFormatOpaque, 0) || getWidth() == 0) return;
    std::memcpy(surface.getLine(0), m_backBuffer->getLine(0), m_backBuffer->getByteSize());
}

std::shared_ptr<ILayer> CGdiRenderer::createLayer() { return std::make_shared<CLayer>(weak_from_this()); }

std::shared_ptr<ISurface> CGdiRenderer::createSurface() { return std::make_shared<CSurface>(); }

}  // namespace selvane
