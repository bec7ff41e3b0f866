#include "display/CDisplayObject.h"

#include <algorithm>
#include <cmath>

namespace selvane {

std::shared_ptr<IDisplayObject> CDisplayObject::clone(bool copyState) const {
    // Only concrete subclasses can be cloned; they all override this.
    (void)copyState;
    return nullptr;
}

std::uint32_t CDisplayObject::getDirtyFlags() const {
    // A fully transparent object whose only change is its appearance cannot
    // change the screen.
    if (m_alpha == 0 && (m_dirty & ~static_cast<std::uint32_t>(DirtyAppearance)) == 0) return 0;
    // A hidden object is never drawn, so nothing handles its other bits; they
    // wait for it to be shown. Reported, they would keep a power-saving
    // screen redrawing for as long as the object stays hidden.
    if (!m_visible && (m_dirty & DirtyVisible) == 0) return 0;
    return m_dirty;
}

void CDisplayObject::setRotate(float v) {
    // Whole turns are removed keeping the sign: 370.5 → 10.5, −370.5 → −10.5,
    // 720 → 0. A remainder, not an integer conversion, so that no angle can
    // overflow; an angle that is not a number turns nothing.
    change(m_rotate, std::isfinite(v) ? std::fmod(v, 360.0f) : 0.0f, DirtyMatrix | DirtyAppearance);
}

void CDisplayObject::setLayerMode(int v) {
    change(m_layerMode, v, v == LayerModeColorKey ? DirtyLayerMode | DirtyColorKey : DirtyLayerMode);
}

void CDisplayObject::clearDirtyFlags() {
    m_dirty &= ~m_handled;
    m_handled = 0;
}

void CDisplayObject::composeLocalMatrix(CMatrix2D& m) const {
    m.translate(m_left, m_top);
    m.translate(m_anchorX, m_anchorY);
    m.rotate(m_rotate);
    m.scale(m_xscale, m_yscale);
    if (m_reverseX) {
        m.a = -m.a;
        m.d = -m.d;
    }
    if (m_reverseY) {
        m.b = -m.b;
        m.e = -m.e;
    }
    m.translate(-m_anchorX, -m_anchorY);
}

void CDisplayObject::updateMatrix() {
    m_world = m_parentMatrix;
    composeLocalMatrix(m_world);
    m_handled |= DirtyMatrix;
}

void CDisplayObject::traverse(const CMatrix2D& parentMatrix, float parentAlpha, bool drawPass) {
    if (m_xscale <= 0 || m_yscale <= 0) return;
    if (const int difference = m_parentMatrix.difference(parentMatrix)) {
        m_parentMatrix = parentMatrix;
        m_dirty |= difference == 1 ? DirtyMatrix : DirtyMatrix | DirtyAppearance;
    }
    if (m_dirty & DirtyMatrix) updateMatrix();
    m_handled |= DirtyVisible;
    if (!m_visible) return;
    const float alpha = m_alpha * parentAlpha;
    if (drawPass) {
        if (alpha >= CMatrix2D::kEpsilon) {
            render(m_world, alpha, m_dirty);
            // The colour key is applied by the draw as well; without handling
            // it a colour-key layer would stay dirty for ever and keep a
            // power-saving screen redrawing.
            m_handled |= DirtyAppearance | DirtyColorKey;
        }
        m_handled |= DirtyAlpha | DirtyLayerMode;
    } else {
        processEvents(m_world, alpha, m_dirty);
    }
}

void CDisplayObject::addBoundingBox(TRect<float>& rect, bool& empty, const CMatrix2D& matrix, bool matrixIsWorld) const {
    const float w = getWidth(), h = getHeight();
    if (w == 0 || h == 0) return;
    CMatrix2D world = matrix;
    if (!matrixIsWorld) composeLocalMatrix(world);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {w - 1, 0.0f}, {0.0f, h - 1}, {w - 1, h - 1}}) {
        const TPoint<float> p = world.apply(x, y);
        if (empty) {
            rect = TRect<float>(p.x(), p.y(), 1, 1);
            empty = false;
            continue;
        }
        if (p.x() < rect.left()) rect.setLeft(p.x());
        if (p.y() < rect.top()) rect.setTop(p.y());
        if (p.x() > rect.right()) rect.setRight(p.x());
        if (p.y() > rect.bottom()) rect.setBottom(p.y());
    }
}

void CDisplayObject::addOutline(std::vector<Polygon>& polygons, const CMatrix2D& matrix, bool matrixIsWorld) const {
    const float w = getWidth(), h = getHeight();
    if (w == 0 || h == 0) return;
    CMatrix2D world = matrix;
    if (!matrixIsWorld) composeLocalMatrix(world);
    polygons.push_back({world.apply(0, 0), world.apply(w - 1, 0), world.apply(w - 1, h - 1), world.apply(0, h - 1)});
}

}  // namespace selvane
