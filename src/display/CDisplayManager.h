#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "display/CMatrix2D.h"
#include "display/FrameClock.h"
#include "display/LayerEventPass.h"
#include "render/RendererChoice.h"

namespace selvane {

class CFileFactory;
class CImageLoaders;
class CLayer;
class CMainWindow;
class CSelvaneLayer;
class CSurfaceManager;
class IDisplayObject;
class IFullWindowPicture;
class IGraphicsRenderer;
class IPlatformWindow;
class ILayer;
class ISurface;

// What the display reads from the configuration store at construction.
struct DisplaySettings {
    int width = 0;   // game size; 0 takes the renderer's
    int height = 0;
    bool sideCut = false;
    std::string sidePicture;
    int powerSaving = 0;
    std::int64_t surfaceCacheSize = 0;  // bytes
    std::int64_t imagePixelLimit = 0;   // 0: the loaders' default
    bool softwareForced = false;
    RendererRequest renderer = RendererRequest::Automatic;

    // "ini.Width", "ini.Height", "ini.SideCut", "ini.SidePicture",
    // "ini.PowerSaving", the surface cache budget and the software switch.
    static DisplaySettings fromConfiguration();
};

enum TransitionState : int { TransitionNone = 0, TransitionCrossFade = 1, TransitionRule = 2 };

// Owns the renderer, the image loaders, the surface manager and the root of
// the display tree; lays the game screen out in the window and composes one
// frame per call of renderFrame.
class CDisplayManager {
public:
    // The engine's display: renderer choice for the window (software when
    // forced or when no GPU renderer can be had), then the rest in order.
    // platform is the main window's platform window (not owned).
    CDisplayManager(CMainWindow* window, IPlatformWindow* platform, std::shared_ptr<CFileFactory> files,
                    const DisplaySettings& settings);
    // A display on an already initialised renderer (headless runs, tests).
    CDisplayManager(std::shared_ptr<IGraphicsRenderer> renderer, bool software, std::shared_ptr<CImageLoaders> loaders,
                    const DisplaySettings& settings);
    ~CDisplayManager();

    const std::shared_ptr<CSelvaneLayer>& getRoot() const { return m_root; }
    const std::shared_ptr<CSurfaceManager>& getSurfaceManager() const { return m_surfaces; }
    const std::shared_ptr<CImageLoaders>& getImageLoaders() const { return m_loaders; }
    const std::shared_ptr<IGraphicsRenderer>& getRenderer() const { return m_renderer; }
    bool isSoftware() const { return m_software; }
    int getGameWidth() const { return m_gameWidth; }
    int getGameHeight() const { return m_gameHeight; }

    // Makes the back pages the shown ones, ending any transition.
    void flip();
    void layout();
    // The event pass: the tree and the manager's own elements get update and
    // clearDirtyFlags with the screen matrix (nothing while a transition runs).
    void processEvents();
    // Where the event pass reads the pointer each frame (none: no pointer).
    void setPointerSource(std::function<PointerState()> source) { m_pointerSource = std::move(source); }
    LayerEventPass& eventPass() { return m_eventPass; }
    // The engine clock of the frame being made (frame animations read it).
    const std::shared_ptr<FrameClock>& getClock() const { return m_clock; }
    void renderFrame();
    // Shows the last composed frame again without composing (the desktop
    // asked for the window's content while power saving skips frames).
    void redraw();
    // After a window mode change: the renderer is reset for the window and
    // the layout made again.
    void recreateDevice();
    // Writes the last composed frame as PNG. True on failure.
    bool saveScreenshot(const std::string& path);

    // Layout results: client = game × scale + offset.
    float getScale() const { return m_scale; }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetY() const { return m_offsetY; }
    const CMatrix2D& getScreenMatrix() const { return m_screenMatrix; }
    bool bordersVisible() const { return m_bordersVisible; }
    std::shared_ptr<ILayer> getBorderLayer(int index) const { return m_borders[index & 1]; }

    // Transitions: the back pages are drawn into the transition layer, which
    // is drawn over the fore pages (with the rule surface as its mask for a
    // rule transition) until endTransition flips.
    void beginTransition(TransitionState state, std::shared_ptr<ISurface> rule, int vague, int step);
    void setTransitionStep(int step) { m_transitionStep = step; }
    void setTransitionAlpha(float alpha);
    // The display flip: ends the transition and shows the back pages.
    void endTransition();
    // The game-sized grey plane a rule transition reads (replaced by
    // beginTransition's rule when one is given).
    const std::shared_ptr<ISurface>& getRuleSurface() const { return m_ruleSurface; }
    int getTransitionStep() const { return m_transitionStep; }
    TransitionState getTransitionState() const { return m_transition; }
    const std::shared_ptr<ILayer>& getTransitionLayer() const { return m_transitionLayer; }

    // Elements drawn over the tree in id order (sliders), message layers not
    // placed in the tree, and one layer over everything.
    void setUiElement(const std::string& id, std::shared_ptr<IDisplayObject> element);
    void setMessageLayer(const std::string& name, std::shared_ptr<IDisplayObject> layer);
    void setTopLayer(std::shared_ptr<IDisplayObject> layer) { m_topLayer = std::move(layer); }
    // The full-window video: while it shows, frames draw only it.
    void setFullWindowPicture(std::shared_ptr<IFullWindowPicture> picture) { m_fullWindow = std::move(picture); }

    // Drawn over the finished frame on its way to the window only (a modal
    // dialog): the screen is put back after presenting, so captures and
    // screenshots never hold it. Null removes it.
    void setOverlay(std::shared_ptr<IDisplayObject> overlay);

    int getPowerSaving() const { return m_powerSaving; }
    // Composed frames so far (power saving skips some).
    std::int64_t getComposedFrames() const { return m_composedFrames; }

private:
    // After beginFrame reports a new or recreated device.
    void restoreAfterDeviceChange();
    void construct(const DisplaySettings& settings);
    void dropRuleMask();
    bool managerElementsDirty() const;
    void drawManagerElements();
    void presentWithOverlay();
    // Draws the full-window picture while it shows; false when it does not.
    bool drawFullWindowPicture();

    std::shared_ptr<CImageLoaders> m_loaders;
    std::shared_ptr<CSurfaceManager> m_surfaces;
    std::shared_ptr<CSelvaneLayer> m_root;
    std::shared_ptr<ILayer> m_transitionLayer;
    std::shared_ptr<ISurface> m_ruleSurface;
    TransitionState m_transition = TransitionNone;
    int m_transitionStep = 0, m_transitionVague = 0;
    bool m_backPageChanged = true;
    float m_scale = 1.0f, m_offsetX = 0, m_offsetY = 0;
    std::map<std::string, std::shared_ptr<IDisplayObject>> m_messageLayers;
    std::map<std::string, std::shared_ptr<IDisplayObject>> m_uiElements;
    std::shared_ptr<IDisplayObject> m_topLayer;
    int m_powerSaving = 0;
    CMainWindow* m_window = nullptr;
    bool m_software = false;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    int m_gameWidth = 0, m_gameHeight = 0;
    bool m_sideCut = false;
    std::shared_ptr<ILayer> m_borders[2];
    std::shared_ptr<ISurface> m_borderSurface;
    std::shared_ptr<ILayer> m_sidePicture;
    bool m_bordersVisible = false;
    int m_framesToClear = 2;
    CMatrix2D m_screenMatrix;
    CMatrix2D m_offscreenMatrix;
    std::int64_t m_composedFrames = 0;
    bool m_changedSinceDraw = false;  // the event pass handled a change the next draw must show
    LayerEventPass m_eventPass;
    std::shared_ptr<FrameClock> m_clock = std::make_shared<FrameClock>();
    std::shared_ptr<IDisplayObject> m_overlay;
    std::shared_ptr<ISurface> m_underOverlay;  // the screen without the overlay
    std::shared_ptr<ILayer> m_restoreLayer;
    bool m_overlayChanged = false;
    std::function<PointerState()> m_pointerSource;
    std::shared_ptr<IFullWindowPicture> m_fullWindow;
};

}  // namespace selvane
