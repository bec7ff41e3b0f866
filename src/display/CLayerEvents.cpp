// The per-frame layer events of an image layer.

#include "display/CLayer.h"

#include <algorithm>

#include "display/LayerEventPass.h"

namespace selvane {

bool CLayer::hasPointerHandler() const {
    for (const int kind : {EventClick, EventRollover, EventRollout})
        if (m_handlers[kind] && m_enabled[kind]) return true;
    return false;
}

void CLayer::processEvents(const CMatrix2D&, float, std::uint32_t) {
    LayerEventPass* pass = LayerEventPass::active();
    if (!pass || (!m_draggable && !hasPointerHandler())) return;
    const PointerState& pointer = pass->pointer();
    const bool hit = hitTest(pointer.x, pointer.y);
    auto fire = [this](int kind) {
        // A copy: the handler's tag may replace the handler itself.
        if (!m_enabled[kind] || !m_handlers[kind]) return;
        const LayerEventHandler handler = m_handlers[kind];
        handler();
    };
    if (hit && !m_draggable && pointer.clicked) fire(EventClick);
    if (hit && !m_hovered) fire(EventRollover);
    if (!hit && m_hovered) fire(EventRollout);
    if (m_draggable) {
        if (m_dragMouseStart != TPoint<float>{-1, -1}) {
            drag(pointer.x, pointer.y);
            if (pointer.held) {
                fire(EventDrag);
            } else {
                m_dragMouseStart = {-1, -1};
                fire(EventDragOut);
            }
        } else if (hit && pointer.pressed) {
            fire(EventDragIn);
            startDrag(pointer.x, pointer.y);
        }
    }
    m_hovered = hit;
}

// Dragging works in the parent's coordinates, so the layer follows the
// pointer one to one inside scaled or turned containers and on a scaled
// window.
bool CLayer::pointerInParent(float x, float y, TPoint<float>& out) const {
    CMatrix2D toParent;
    if (getParentMatrix().inverse(toParent)) return false;
    out = toParent.apply(x, y);
    return true;
}

void CLayer::startDrag(float mouseX, float mouseY) {
    TPoint<float> mouse;
    if (!m_draggable || !pointerInParent(mouseX, mouseY, mouse)) return;
    m_dragMouseStart = mouse;
    m_dragLayerStart = {getLeft(), getTop()};
}

void CLayer::drag(float mouseX, float mouseY) {
    TPoint<float> mouse;
    if (!pointerInParent(mouseX, mouseY, mouse)) return;
    float x = mouse.x() - m_dragMouseStart.x() + m_dragLayerStart.x();
    float y = mouse.y() - m_dragMouseStart.y() + m_dragLayerStart.y();
    const TRect<float>& area = m_dragArea;
    if (area.left() != 0 || area.top() != 0 || area.width() != 0 || area.height() != 0) {
        x = std::clamp(x, area.left(), std::max(area.left(), area.right()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom()));
    }
    if (x == getLeft() && y == getTop()) return;
    setLeft(x);
    setTop(y);
    // The new place counts at once: later layers of this pass and the
    // drawing of this frame see the moved layer.
    updateMatrix();
}

}  // namespace selvane
