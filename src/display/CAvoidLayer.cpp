/*
 * Shows one picture over the whole game screen and removes it again. show first calls hide, so a
 * second show releases the previous managed surface. It then takes the named surface from the
 * surface manager; when the name is empty or nothing loads, it builds a 1×1 opaque black surface
 * instead. The layer's scale stretches the surface to the game size, and the layer becomes the
 * display's top layer. hide clears that top layer and releases the held surface.
 */
#include "display/CAvoidLayer.h"

#include "display/CDisplayManager.h"
#include "display/ILayer.h"
#include "render/CSurfaceManager.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

bool CAvoidLayer::show(const std::string& image) {
    hide();
    auto& renderer = *m_display.getRenderer();
    std::shared_ptr<ISurface> surface = image.empty() ? nullptr : m_display.getSurfaceManager()->getSurface(image);
    const bool missing = !surface;
    if (surface) {
        m_managed = surface;
    } else {
        surface = renderer.createSurface();
        // A failed surface creation shows nothing; the true still reports the picture as missing.
        if (!surface || surface->create(1, 1, 1, 0)) return true;
        surface->lock();
        surface->fill(0xFF000000u);
        surface->padEdges();
    }
    m_layer = renderer.createLayer();
    m_layer->setSurface(surface);
    // A 1×1 black surface on an 800-wide game gets an x scale of 800.
    m_layer->setXScale(static_cast<float>(m_display.getGameWidth()) / static_cast<float>(surface->getWidth()));
    m_layer->setYScale(static_cast<float>(m_display.getGameHeight()) / static_cast<float>(surface->getHeight()));
    m_display.setTopLayer(m_layer);
    return missing;
}

void CAvoidLayer::hide() {
    if (!m_layer) return;
    m_display.setTopLayer(nullptr);
    m_layer.reset();
    if (m_managed) m_display.getSurfaceManager()->release(m_managed);
    m_managed.reset();
}

}  // namespace selvane
