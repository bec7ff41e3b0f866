/*
 * Builds the display from its settings and composes each frame. The constructor picks the
 * renderer, and construct sets up the loaders, the surface manager, the root layer, the transition
 * layer, the border layers and the side picture, then calls layout. layout computes the screen
 * matrix that maps game coordinates to window coordinates. processEvents runs the update pass over
 * the tree and the manager's own elements. renderFrame then draws the fore pages, a running
 * transition, the manager elements, the borders and an optional overlay, and can skip a frame
 * under power saving. The dirty flags and m_changedSinceDraw carry what changed from the event
 * pass to the draw.
 */
#include "display/CDisplayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "config/CDynamicVariables.h"
#include "display/CGdiRenderer.h"
#include "display/CGpuRenderer.h"
#include "display/CLayer.h"
#include "display/CSelvaneLayer.h"
#include "display/IFullWindowPicture.h"
#include "render/CImageLoaders.h"
#include "render/CJpg.h"
#include "render/CPng.h"
#include "render/CPsdLoader.h"
#include "render/CSurfaceManager.h"
#include "render/ImageLimits.h"
#include "render/RenderSettings.h"
#include "platform/IGlContext.h"
#include "platform/IPlatformWindow.h"
#include "render/RendererChoice.h"

namespace selvane {

// The renderer field keeps its Automatic default; only the command line can change it.
DisplaySettings DisplaySettings::fromConfiguration() {
    const CDynamicVariables& store = CDynamicVariables::instance();
    DisplaySettings s;
    s.width = store.getInt("ini.Width");
    s.height = store.getInt("ini.Height");
    s.sideCut = store.getBool("ini.SideCut");
    s.sidePicture = store.getString("ini.SidePicture");
    s.powerSaving = store.getInt("ini.PowerSaving");
    s.surfaceCacheSize = surfaceCacheBudget();
    s.imagePixelLimit = imagePixelLimitSetting();
    s.softwareForced = softwareRenderForced();
    return s;
}

namespace {

// A GL context for the window (or, on a window without one, a surfaceless
// context), kept only when it may be used: the automatic choice wants a
// graphics card, and a CPU rasteriser's context is released again at once.
std::shared_ptr<IGraphicsRenderer> makeGpuRenderer(IPlatformWindow* platform, RendererRequest request) {
    // With no platform window there is no GPU renderer.
    if (!platform) return nullptr;
    std::string error;
    auto context = platform->nativeHandle() ? createWindowGlContext(*platform, error) : createSurfacelessGlContext(error);
    if (!context) {
        if (request == RendererRequest::Gpu) std::fprintf(stderr, "selvane: --renderer=gpu: %s\n", error.c_str());
        return nullptr;
    }
    // Only an explicit GPU request keeps a context that is not hardware; otherwise the context is
    // dropped here.
    if (request != RendererRequest::Gpu && !context->isHardware()) return nullptr;
    return std::make_shared<CGpuRenderer>(std::move(context), platform);
}

}  // namespace

CDisplayManager::CDisplayManager(CMainWindow* window, IPlatformWindow* platform, std::shared_ptr<CFileFactory> files,
                                 const DisplaySettings& settings)
    : m_window(window) {
    // Software is used when the configuration forces it or when it is asked for.
    const bool software = settings.softwareForced || settings.renderer == RendererRequest::Software;
    const RendererChoice choice = chooseRenderer(software, window, [platform, &settings] { return makeGpuRenderer(platform, settings.renderer); },
                                                 [platform] { return std::make_shared<CGdiRenderer>(platform); });
    m_renderer = choice.renderer;
    m_software = choice.software;
    m_loaders = std::make_shared<CImageLoaders>(std::move(files));
    construct(settings);
}

CDisplayManager::CDisplayManager(std::shared_ptr<IGraphicsRenderer> renderer, bool software,
                                 std::shared_ptr<CImageLoaders> loaders, const DisplaySettings& settings)
    : m_loaders(std::move(loaders)), m_software(software), m_renderer(std::move(renderer)) {
    construct(settings);
}

CDisplayManager::~CDisplayManager() = default;

void CDisplayManager::construct(const DisplaySettings& settings) {
    // A width or height of 0 or less takes the renderer's size.
    m_gameWidth = settings.width > 0 ? settings.width : m_renderer->getWidth();
    m_gameHeight = settings.height > 0 ? settings.height : m_renderer->getHeight();
    m_sideCut = settings.sideCut;
    // The second constructor may pass no loaders; then no formats are registered and no side
    // picture is loaded.
    if (m_loaders) {
        m_loaders->addLoader(std::make_shared<CPng>());
        m_loaders->addLoader(std::make_shared<CJpg>());
        m_loaders->addLoader(std::make_shared<CPsdLoader>());
    }
    // The pixel limit is set before the surface manager is built on the loaders.
    setImagePixelLimit(settings.imagePixelLimit);
    m_surfaces = std::make_shared<CSurfaceManager>(m_renderer, m_loaders, settings.surfaceCacheSize);
    m_root = std::make_shared<CSelvaneLayer>(m_renderer, m_surfaces);
    m_transitionLayer = m_renderer->createLayer();
    auto transitionSurface = m_renderer->createSurface();
    // The transition surface is game-sized: the back pages are drawn into it with
    // m_offscreenMatrix, not the screen matrix.
    transitionSurface->create(m_gameWidth, m_gameHeight, 1, 0);
    m_transitionLayer->setSurface(transitionSurface);
    m_ruleSurface = m_renderer->createSurface();
    m_borderSurface = m_renderer->createSurface();
    for (auto& border : m_borders) border = m_renderer->createLayer();
    if (!settings.sidePicture.empty() && m_loaders) {
        auto picture = m_renderer->createSurface();
        // loadFile returns false on success, so the side picture layer exists only when the
        // picture loaded.
        if (!m_loaders->loadFile(*picture, settings.sidePicture)) {
            m_sidePicture = m_renderer->createLayer();
            m_sidePicture->setSurface(picture);
        }
    }
    // layout needs the game size, the border layers and the side picture made above.
    layout();
    m_powerSaving = settings.powerSaving;
}

// Example: a 1280×720 window and an 800×600 game give sx 1.6 and sy 1.2. Without side cut the
// scale is 1.2 (= sy), so offsetX is (1280 − 960) / 2 = 160, giving 160×720 bars left and right.
// With side cut the scale is 1.6, offsetY is (720 − 960) / 2 = −120, and no bars are shown.
void CDisplayManager::layout() {
    const int W = m_renderer->getWidth(), H = m_renderer->getHeight();
    const float sx = static_cast<float>(W) / static_cast<float>(m_gameWidth);
    const float sy = static_cast<float>(H) / static_cast<float>(m_gameHeight);
    m_screenMatrix = CMatrix2D();
    m_scale = 1.0f;
    m_offsetX = m_offsetY = 0;
    m_bordersVisible = false;
    // The game exactly fills the window: identity matrix, no offsets, no borders.
    if (sx == 1.0f && sy == 1.0f) return;
    m_scale = m_sideCut ? std::max(sx, sy) : std::min(sx, sy);
    // Bars appear only when the aspect ratios differ and the overflow is not being cut away.
    m_bordersVisible = sx != sy && !m_sideCut;
    int borderWidth = 0, borderHeight = 0;
    // Exact float comparison works because m_scale was assigned from sy itself.
    if (m_scale == sy) {
        // Narrower than the window: offsets and bars left and right.
        m_offsetX = (static_cast<float>(W) - static_cast<float>(m_gameWidth) * m_scale) * 0.5f;
        borderWidth = static_cast<int>(std::floor(m_offsetX + 0.5f));
        borderHeight = H;
    } else {
        m_offsetY = (static_cast<float>(H) - static_cast<float>(m_gameHeight) * m_scale) * 0.5f;
        borderWidth = W;
        borderHeight = static_cast<int>(std::floor(m_offsetY + 0.5f));
    }
    // Translate then scale, so a window point is the game point × scale + offset.
    m_screenMatrix.translate(m_offsetX, m_offsetY);
    m_screenMatrix.scale(m_scale, m_scale);
    // Rounding can give a bar 0 pixels wide (offset under 0.5); no bars are shown then.
    if (!m_bordersVisible || borderWidth <= 0 || borderHeight <= 0) {
        m_bordersVisible = false;
        return;
    }
    if (m_borderSurface->create(borderWidth, borderHeight, 1, 0)) {
        m_bordersVisible = false;
        return;
    }
    m_borderSurface->fill(0xFF000000u);
    if (m_sidePicture && m_sidePicture->getWidth() > 0 && m_sidePicture->getHeight() > 0) {
        // The side picture is stretched over the bar once per layout; both
        // bars share the result.
        const auto saved = m_renderer->getRenderTarget();
        m_renderer->setRenderTarget(m_borderSurface);
        m_renderer->setClearPending(false);
        m_sidePicture->setXScale(static_cast<float>(borderWidth) / m_sidePicture->getWidth());
        m_sidePicture->setYScale(static_cast<float>(borderHeight) / m_sidePicture->getHeight());
        m_sidePicture->draw(CMatrix2D(), 1.0f);
        m_sidePicture->clearDirtyFlags();
        m_renderer->setRenderTarget(saved);
    }
    for (auto& border : m_borders) {
        // A new surface object each time, so that the layers prepare again.
        border->setSurface(nullptr);
        border->setSurface(m_borderSurface);
    }
    const bool sideBars = m_scale == sy;
    // The first bar sits at the origin. The second sits at the right or bottom edge: with W 1280
    // and a 160-wide bar, its left is 1120.
    m_borders[0]->setLeft(0), m_borders[0]->setTop(0);
    m_borders[1]->setLeft(sideBars ? static_cast<float>(W - borderWidth) : 0.0f);
    m_borders[1]->setTop(sideBars ? 0.0f : static_cast<float>(H - borderHeight));
}

void CDisplayManager::flip() {
    // Any flip ends a running transition at once: the new picture is shown
    // unmasked.
    dropRuleMask();
    m_transition = TransitionNone;
    m_root->flip();
    m_backPageChanged = true;
    // Power saving 2 fails the skip test in renderFrame, which needs 1. This forces the next frame
    // to be drawn, and renderFrame sets it back to 1.
    if (m_powerSaving == 1) m_powerSaving = 2;
}

void CDisplayManager::processEvents() {
    // While a transition runs, the tree gets no update pass; renderFrame draws and clears it
    // instead.
    if (m_transition != TransitionNone) return;
    // The pass handles, and so clears, position and visibility changes before
    // the frame's skip test reads the dirty bits: that a change was seen is
    // kept for the test, or a moving layer would never be drawn.
    if (m_root->getDirtyFlags() != 0 || m_root->isSubtreeDirty(false) || managerElementsDirty()) m_changedSinceDraw = true;
    // With no pointer source, the pass sees a default, empty pointer state.
    m_eventPass.begin(m_pointerSource ? m_pointerSource() : PointerState{});
    LayerEventPass::Scope eventScope(m_eventPass);
    m_root->update(m_screenMatrix, 1.0f);
    m_root->clearDirtyFlags();
    for (auto* registry : {&m_uiElements, &m_messageLayers}) {
        for (const auto& [id, element] : *registry) {
            element->update(m_screenMatrix, 1.0f);
            element->clearDirtyFlags();
        }
    }
}

bool CDisplayManager::managerElementsDirty() const {
    for (const auto* registry : {&m_uiElements, &m_messageLayers})
        for (const auto& [id, element] : *registry)
            if (element->getDirtyFlags() != 0) return true;
    // A removed overlay also counts through m_overlayChanged, so the frame without it is drawn.
    if (m_overlayChanged || (m_overlay && m_overlay->getDirtyFlags() != 0)) return true;
    return m_topLayer && m_topLayer->getDirtyFlags() != 0;
}

void CDisplayManager::drawManagerElements() {
    for (const auto* registry : {&m_uiElements, &m_messageLayers}) {
        for (const auto& [id, element] : *registry) {
            element->draw(m_screenMatrix, 1.0f);
            element->clearDirtyFlags();
        }
    }
    if (m_topLayer) {
        m_topLayer->draw(m_screenMatrix, 1.0f);
        m_topLayer->clearDirtyFlags();
    }
}

void CDisplayManager::renderFrame() {
    if (m_fullWindow && drawFullWindowPicture()) return;
    // A frame is skipped only when power saving is 1, no clears are pending, no transition runs,
    // the event pass saw nothing, and no fore page, back page or manager element is dirty.
    if (m_powerSaving == 1 && m_framesToClear == 0 && m_transition == TransitionNone && !m_changedSinceDraw &&
        m_root->peekBackPage()->getDirtyFlags() == 0 && !m_root->isSubtreeDirty(true) && !managerElementsDirty())
        return;
    m_changedSinceDraw = false;
    if (m_powerSaving == 2) m_powerSaving = 1;
    // A true from beginFrame means a new device: layout and intermediate content must be redone.
    if (m_renderer->beginFrame()) restoreAfterDeviceChange();
    m_renderer->setRenderTarget(nullptr);
    // m_framesToClear starts at 2, so the first two frames are cleared. After that, only a tree
    // with no fore children is cleared.
    if (m_framesToClear > 0) {
        --m_framesToClear;
        m_renderer->clear();
    } else if (m_root->foreChildren().empty()) {
        m_renderer->clear();
    }
    m_root->draw(m_screenMatrix, 1.0f);
    if (m_transition != TransitionNone) {
        // The back page is drawn again into the transition surface only when it changed; otherwise
        // the previous drawing is reused.
        if (m_backPageChanged || m_root->isSubtreeDirty(true)) {
            m_renderer->setRenderTarget(m_transitionLayer->getSurface());
            m_renderer->setClearPending(true);
            m_root->drawBack(m_offscreenMatrix, 1.0f);
            m_renderer->setRenderTarget(nullptr);
            m_renderer->setClearPending(false);
            m_transitionLayer->addDirtyFlags(DirtyAppearance);
            m_backPageChanged = false;
        }
        // Both the fore and the back dirty bits are cleared, because the back pages were handled
        // by drawBack.
        m_root->clearDirtyFlags();
        m_root->clearDirtyFlags(true);
        // The mask and its step are set every frame, so setTransitionStep takes effect on the next
        // frame.
        if (m_transition == TransitionRule) {
            m_transitionLayer->setMask(m_ruleSurface);
            m_transitionLayer->setMaskTransition(m_transitionVague, m_transitionStep);
        }
        m_transitionLayer->draw(m_screenMatrix, 1.0f);
        m_transitionLayer->clearDirtyFlags();
    } else {
        m_root->clearDirtyFlags();
    }
    drawManagerElements();
    // The bars use the offscreen matrix, because their positions from layout are already in window
    // coordinates.
    if (m_bordersVisible) {
        for (const auto& border : m_borders) {
            border->draw(m_offscreenMatrix, 1.0f);
            border->clearDirtyFlags();
        }
    }
    m_overlayChanged = false;
    if (m_overlay) presentWithOverlay();
    else m_renderer->endFrame();
    // Counted only for frames actually composed; skipped frames return earlier.
    ++m_composedFrames;
}

void CDisplayManager::setOverlay(std::shared_ptr<IDisplayObject> overlay) {
    // Setting the same overlay again does not mark a change.
    if (overlay == m_overlay) return;
    m_overlay = std::move(overlay);
    m_overlayChanged = true;
    // With no overlay, the captured screen is no longer needed.
    if (!m_overlay) m_underOverlay.reset();
}

void CDisplayManager::presentWithOverlay() {
    if (!m_underOverlay) m_underOverlay = m_renderer->createSurface();
    if (!m_restoreLayer) m_restoreLayer = m_renderer->createLayer();
    // The screen is captured before the overlay is drawn, so the capture holds the frame without
    // it.
    m_renderer->captureScreen(*m_underOverlay);
    m_overlay->draw(m_screenMatrix, 1.0f);
    m_overlay->clearDirtyFlags();
    m_renderer->endFrame();
    // A failed capture (width 0) leaves the overlay on screen until the next composed frame.
    if (m_underOverlay->getWidth() == 0) return;
    // The captured screen is opaque and covers the whole target: copied back,
    // it leaves exactly the composed frame.
    m_restoreLayer->setSurface(m_underOverlay);
    m_renderer->setClearPending(true);
    m_restoreLayer->draw(CMatrix2D(), 1.0f);
    m_renderer->setClearPending(false);
    m_restoreLayer->clearDirtyFlags();
}

bool CDisplayManager::drawFullWindowPicture() {
    // When the full-window picture has nothing to show, renderFrame composes a normal frame.
    if (!m_fullWindow->updatePicture()) return false;
    // On a new device here, only the layout is made again.
    if (m_renderer->beginFrame()) layout();
    m_renderer->setRenderTarget(nullptr);
    m_renderer->clear();
    m_fullWindow->drawPicture(*m_renderer, m_renderer->getWidth(), m_renderer->getHeight());
    m_renderer->endFrame();
    ++m_composedFrames;
    // The game's screen comes back whole once the picture has gone.
    m_framesToClear = std::max(m_framesToClear, 1);
    m_changedSinceDraw = true;
    return true;
}

void CDisplayManager::redraw() {
    // Before the first composed frame there is nothing to present again.
    if (m_composedFrames > 0) m_renderer->endFrame();
}

void CDisplayManager::restoreAfterDeviceChange() {
    // The window's size may have changed, and what was drawn into render
    // targets went with the old device: the transition's back page, the
    // intermediate-render groups (the borders are drawn again by layout).
    layout();
    // The back page must be drawn into the transition surface again on the new device.
    if (m_transition != TransitionNone) m_backPageChanged = true;
    m_root->markIntermediateStale();
    const auto mark = [](const std::shared_ptr<IDisplayObject>& object) {
        if (auto* set = dynamic_cast<CLayerSet*>(object.get())) set->markIntermediateStale();
    };
    for (const auto& [name, layer] : m_messageLayers) mark(layer);
    for (const auto& [id, element] : m_uiElements) mark(element);
    mark(m_topLayer);
}

void CDisplayManager::recreateDevice() {
    // A software renderer is not initialised again; only the layout is redone.
    if (!m_software) m_renderer->initialize(m_window);
    if (m_transition != TransitionNone) m_backPageChanged = true;
    layout();
}

void CDisplayManager::beginTransition(TransitionState state, std::shared_ptr<ISurface> rule, int vague, int step) {
    // dropRuleMask tests the current state, so it runs before m_transition takes the new one.
    if (state != TransitionRule) dropRuleMask();
    m_transition = state;
    // A null rule keeps the rule surface already held.
    if (rule) m_ruleSurface = std::move(rule);
    m_transitionVague = vague;
    m_transitionStep = step;
    m_backPageChanged = true;
    // A cross-fade starts with the back pages transparent and raises them through
    // setTransitionAlpha. A rule transition draws them opaque through the mask.
    m_transitionLayer->setAlpha(state == TransitionCrossFade ? 0.0f : 1.0f);
}

void CDisplayManager::dropRuleMask() {
    if (m_transition != TransitionRule) return;
    m_transitionLayer->setMask(nullptr);
    m_transitionLayer->setMaskTransition(-1, 0);  // no rule computation
}

void CDisplayManager::setTransitionAlpha(float alpha) { m_transitionLayer->setAlpha(alpha); }

void CDisplayManager::endTransition() { flip(); }

void CDisplayManager::setUiElement(const std::string& id, std::shared_ptr<IDisplayObject> element) {
    // A null element removes the id; the maps keep id order for drawing.
    if (element) m_uiElements[id] = std::move(element);
    else m_uiElements.erase(id);
}

void CDisplayManager::setMessageLayer(const std::string& name, std::shared_ptr<IDisplayObject> layer) {
    if (layer) m_messageLayers[name] = std::move(layer);
    else m_messageLayers.erase(name);
}

bool CDisplayManager::saveScreenshot(const std::string& path) {
    auto shot = m_renderer->createSurface();
    m_renderer->captureScreen(*shot);
    // A capture that yields no pixels reports failure, as does a failed PNG encode.
    if (shot->getWidth() == 0) return true;
    std::vector<std::uint8_t> png;
    if (CPng::save(*shot, png, 6)) return true;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A failed or short write reports failure.
    return !out.good();
}

}  // namespace selvane
