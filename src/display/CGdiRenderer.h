#pragma once

#include <memory>

#include "platform/IFramePresenter.h"
#include "render/CSurface.h"
#include "render/IGraphicsRenderer.h"

namespace selvane {

class IPlatformWindow;

// The software compositor: the display tree is composed into a 32-bit
// memory back buffer of the window's client size (format 1), which the
// frame presenter copies into the window. Its layers (CLayer) do the
// per-pixel work; the renderer keeps the targets.
class CGdiRenderer : public IGraphicsRenderer, public std::enable_shared_from_this<CGdiRenderer> {
public:
    // platform is the window to present into (not owned; null for a
    // renderer that only composes in memory).
    explicit CGdiRenderer(IPlatformWindow* platform = nullptr);
    ~CGdiRenderer() override;

    // Measures the platform window given at construction; the main window
    // argument only says which window that is. True on failure.
    bool initialize(CMainWindow* window) override;
    // Measures the platform window's client area (a minimised window is
    // restored first) and attaches a presenter to it. True on failure.
    bool initializeForWindow(IPlatformWindow& window);
    // A back buffer of the given size presented by the given presenter (or
    // nowhere). True on failure (an empty size).
    bool initializeWithSize(int width, int height, std::unique_ptr<IFramePresenter> presenter = nullptr);

    bool beginFrame() override { return false; }
    void endFrame() override;
    void clear() override;
    int getWidth() const override { return m_backBuffer->getWidth(); }
    int getHeight() const override { return m_backBuffer->getHeight(); }
    std::shared_ptr<ISurface> getRenderTarget() const override;
    void setRenderTarget(std::shared_ptr<ISurface> target) override { m_target = std::move(target); }
    void captureScreen(ISurface& surface) override;
    bool isClearPending() const override { return m_clearPending; }
    void setClearPending(bool pending) override { m_clearPending = pending; }
    std::shared_ptr<ILayer> createLayer() override;
    std::shared_ptr<ISurface> createSurface() override;

    CSurface& getBackBuffer() { return *m_backBuffer; }

private:
    IPlatformWindow* m_platform;
    std::shared_ptr<CSurface> m_backBuffer;
    std::shared_ptr<ISurface> m_target;
    std::unique_ptr<IFramePresenter> m_presenter;
    bool m_clearPending = false;
};

}  // namespace selvane
