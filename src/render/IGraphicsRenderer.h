#pragma once

#include <memory>

namespace selvane {

class ISurface;
class ILayer;
class CMainWindow;

// What the display tree draws through: the software compositor or the GPU one.
class IGraphicsRenderer {
public:
    virtual ~IGraphicsRenderer() = default;
    // True on failure; fails when the window's client area is empty (a
    // minimised window is restored and measured again first).
    virtual bool initialize(CMainWindow* window) = 0;
    // True asks the caller to lay the screen out again.
    virtual bool beginFrame() = 0;
    // Presents the frame to the window.
    virtual void endFrame() = 0;
    // Clears the current target to transparent black.
    virtual void clear() = 0;
    // The window's client size at initialisation.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual std::shared_ptr<ISurface> getRenderTarget() const = 0;
    // Null selects the screen.
    virtual void setRenderTarget(std::shared_ptr<ISurface> target) = 0;
    // Creates the surface as width × height, format 1, and copies the screen into it.
    virtual void captureScreen(ISurface& surface) = 0;
    // Tells the first layer drawn into a freshly selected target that it may
    // copy instead of blending.
    virtual bool isClearPending() const = 0;
    virtual void setClearPending(bool pending) = 0;
    virtual std::shared_ptr<ILayer> createLayer() = 0;
    // A memory surface of format 2, or a texture-backed one.
    virtual std::shared_ptr<ISurface> createSurface() = 0;
};

}  // namespace selvane
