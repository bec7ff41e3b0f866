/*
 * Implements the state and hit testing of an image layer composited in software. It copies a layer
 * for a page flip, takes the layer's size from the clip or else the surface, and keeps event
 * handlers and enable flags by kind. It also accepts surface, mask, colour-key and transition
 * settings. Setters that change the image drop the cached prepared surface and raise dirty flags,
 * so the next draw prepares again. updateMatrix keeps an inverse world matrix, which hitTest uses
 * to map the pointer into surface texels and, with a threshold, to test the texel's alpha.
 */
#include "display/CLayer.h"

#include <algorithm>

#include "display/LayerEventPass.h"
#include "display/RuleMask.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

CLayer::CLayer(std::weak_ptr<IGraphicsRenderer> renderer) : m_renderer(std::move(renderer)) {}

// With copyState false only the renderer is shared and every other member keeps its default. With
// true, the display-object state and the layer settings are copied, but m_cached, m_drawn and the
// preparation flags are not, so the copy prepares from scratch at its first draw.
CLayer::CLayer(const CLayer& other, bool copyState) : CDisplayObject(), m_renderer(other.m_renderer) {
    if (!copyState) return;
    static_cast<CDisplayObject&>(*this) = other;
    m_surface = other.m_surface;
    m_mask = other.m_mask;
    m_ruleAlpha = other.m_ruleAlpha;
    m_colorKey = other.m_colorKey;
    m_maskVague = other.m_maskVague;
    m_maskStep = other.m_maskStep;
    m_clickableThreshold = other.m_clickableThreshold;
    m_draggable = other.m_draggable;
    m_dragArea = other.m_dragArea;
    m_handlers = other.m_handlers;
    m_enabled = other.m_enabled;
    // The pointer's relation to the layer goes with it to the new page: a
    // flip must not make a hovered layer roll over again or drop a drag.
    m_hovered = other.m_hovered;
    m_dragMouseStart = other.m_dragMouseStart;
    m_dragLayerStart = other.m_dragLayerStart;
    m_inverse = other.m_inverse;
    m_inverseValid = other.m_inverseValid;
}

std::shared_ptr<IDisplayObject> CLayer::clone(bool copyState) const {
    return std::shared_ptr<CLayer>(new CLayer(*this, copyState));
}

// A nonzero clip width wins over the surface width. With no clip and no surface the width is 0.
float CLayer::getWidth() const {
    const TRect<float> clip = getClip();
    if (clip.width() != 0) return clip.width();
    return m_surface ? static_cast<float>(m_surface->getWidth()) : 0.0f;
}

float CLayer::getHeight() const {
    const TRect<float> clip = getClip();
    if (clip.height() != 0) return clip.height();
    return m_surface ? static_cast<float>(m_surface->getHeight()) : 0.0f;
}

// A kind outside 0..kEventKinds-1 gives an empty handler instead of indexing past the array.
LayerEventHandler CLayer::getEventHandler(int kind) const {
    return kind >= 0 && kind < kEventKinds ? m_handlers[kind] : LayerEventHandler{};
}

bool CLayer::isEventEnabled(int kind) const { return kind >= 0 && kind < kEventKinds && m_enabled[kind]; }

void CLayer::setEventHandler(int kind, LayerEventHandler handler) {
    if (kind < 0 || kind >= kEventKinds) return;
    // A rollout handler on a layer that had no handler yet starts from the
    // pointer's present state: a pointer that was never over the layer must
    // not fire a rollout at once.
    if (kind == EventRollout && handler && getVisible() && !m_draggable &&
        std::none_of(m_handlers.begin(), m_handlers.end(), [](const LayerEventHandler& h) { return bool(h); })) {
        const PointerState& pointer = LayerEventPass::latestPointer();
        m_hovered = hitTest(pointer.x, pointer.y);
    }
    // A draggable or invisible layer, or one that already had a handler, keeps its current hover
    // state.
    m_handlers[kind] = std::move(handler);
}

void CLayer::setEventEnabled(int kind, bool on) {
    if (kind >= 0 && kind < kEventKinds) m_enabled[kind] = on;
}

void CLayer::setSurface(std::shared_ptr<ISurface> surface) {
    // Setting the same surface again is a no-op, so the cached copy survives. In colour-key mode
    // the key is flagged too, because the keyed copy depends on the image.
    if (surface == m_surface) return;
    m_surface = std::move(surface);
    m_cached.reset();
    addDirtyFlags(getLayerMode() == LayerModeColorKey ? DirtyAppearance | DirtyColorKey : DirtyAppearance);
}

void CLayer::setMask(std::shared_ptr<ISurface> mask) {
    // A null mask skips every check and removes the mask. A rejected mask leaves the previous one
    // in place without any report.
    if (mask) {
        // A mask is one byte per pixel of exactly the image's size.
        if (!m_surface || m_surface->getFormat() == SurfaceFormatPlane) return;
        if (mask->getFormat() != SurfaceFormatPlane || mask->getWidth() != m_surface->getWidth() ||
            mask->getHeight() != m_surface->getHeight())
            return;
    }
    if (mask == m_mask) return;
    m_mask = std::move(mask);
    m_cached.reset();
    addDirtyFlags(DirtyAppearance);
}

void CLayer::setRuleAlpha(std::shared_ptr<ISurface> plane) {
    m_ruleAlpha = std::move(plane);
    m_cached.reset();
    addDirtyFlags(DirtyAppearance);
}

bool CLayer::computeRuleAlpha() {
    // Precondition: m_mask is non-null. The existing plane is reused while its size matches the
    // mask; otherwise a new plane replaces it and the cache is dropped.
    const int width = m_mask->getWidth(), height = m_mask->getHeight();
    if (!m_ruleAlpha || m_ruleAlpha->getWidth() != width || m_ruleAlpha->getHeight() != height) {
        const auto renderer = m_renderer.lock();
        if (!renderer) return true;
        auto plane = renderer->createSurface();
        // One retry: a large plane may fail while the surface cache trims.
        if (plane->create(width, height, SurfaceFormatPlane, 0) && plane->create(width, height, SurfaceFormatPlane, 0))
            return true;
        m_ruleAlpha = std::move(plane);
        m_cached.reset();
    }
    return computeRuleMask(*m_mask, m_maskVague, m_maskStep, *m_ruleAlpha);
}

void CLayer::setColorKey(std::uint32_t key) {
    // Only the low 24 colour bits count: 0xFF112233 and 0x00112233 are the same key, so setting
    // one after the other is a no-op.
    key &= 0x00FFFFFFu;
    if (key == m_colorKey) return;
    m_colorKey = key;
    addDirtyFlags(DirtyColorKey);
}

void CLayer::setMaskTransition(int vague, int step) {
    if (vague == m_maskVague && step == m_maskStep) return;
    m_maskVague = vague;
    m_maskStep = step;
    addDirtyFlags(DirtyAppearance);
}

void CLayer::updateMatrix() {
    CDisplayObject::updateMatrix();
    // inverse returns true when the matrix cannot be inverted (for example a scale of 0), and
    // hitTest then rejects every point until an invertible matrix arrives.
    m_inverseValid = !m_world.inverse(m_inverse);
    m_matrixChanged = true;
}

bool CLayer::hitTest(float mouseX, float mouseY) {
    if (!m_inverseValid || !m_surface) return false;
    // The pixel centre is mapped: a pointer at (10, 20) is tested at (10.5, 20.5) in layer space.
    const TPoint<float> local = m_inverse.apply(mouseX + 0.5f, mouseY + 0.5f);
    if (local.x() < 0 || local.y() < 0 || local.x() >= getWidth() || local.y() >= getHeight()) return false;
    const TRect<float> clip = getClip();
    // Checked as floats first: a huge clip must not overflow the conversion.
    const float sourceX = local.x() + clip.left(), sourceY = local.y() + clip.top();
    if (!(sourceX >= 0 && sourceY >= 0 && sourceX < static_cast<float>(m_surface->getWidth()) &&
          sourceY < static_cast<float>(m_surface->getHeight())))
        return false;
    const int x = static_cast<int>(sourceX), y = static_cast<int>(sourceY);
    // A threshold of 0 accepts any texel inside the layer. Otherwise the alpha byte must reach it:
    // a threshold of 128 accepts alpha 128 to 255.
    if (m_clickableThreshold == 0) return true;
    m_surface->lock();
    return static_cast<int>(m_surface->getPixel(x, y) >> 24) >= m_clickableThreshold;
}

}  // namespace selvane
