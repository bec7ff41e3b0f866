/*
 * Builds a slider from two renderer layers, a track and a knob, and turns pointer drags into
 * integer values passed to a callback. initialize loads both images, fixes the value range and the
 * length the knob may travel, and places the knob for the start value. processEvents then maps
 * each new pointer position along the axis to a knob place and a value, and render draws both
 * layers. The layers' dirty flags count as the slider's own until render clears them.
 */
#include "display/CUISlider.h"

#include <algorithm>

#include "display/ILayer.h"
#include "display/LayerEventPass.h"
#include "render/CImageLoaders.h"
#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {

CUISlider::CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders)
    : m_renderer(std::move(renderer)), m_loaders(std::move(loaders)),
      m_background(m_renderer->createLayer()), m_controller(m_renderer->createLayer()) {}

std::shared_ptr<IDisplayObject> CUISlider::clone(bool copyState) const {
    // Without state this gives a fresh slider with new, empty layers. With state the members are
    // copied, so the copy shares both layers and the callback with this slider.
    if (!copyState) return std::make_shared<CUISlider>(m_renderer, m_loaders);
    return std::make_shared<CUISlider>(*this);
}

bool CUISlider::initialize(const SliderParameters& p) {
    if (!p.horizontal && !p.vertical) return true;
    // Set before the parameter check. When both width and height are given, the slider is
    // horizontal.
    m_vertical = !p.horizontal;
    if (!p.x || !p.y || !p.background || !p.controller || !p.minimum || !p.maximum || !p.value || !p.onSlide)
        return true;
    m_minimum = *p.minimum;
    m_range = *p.maximum - *p.minimum;
    m_onSlide = p.onSlide;
    auto load = [this](const std::string& name) -> std::shared_ptr<ISurface> {
        auto surface = m_renderer->createSurface();
        // Null when no surface can be made, no loaders exist or loadFile reports failure.
        if (!surface || !m_loaders || m_loaders->loadFile(*surface, name)) return nullptr;
        return surface;
    };
    auto background = load(*p.background);
    if (!background) return true;
    m_background->setLeft(*p.x);
    m_background->setTop(*p.y);
    m_background->setSurface(background);
    auto controller = load(*p.controller);
    if (!controller) return true;
    m_controller->setSurface(controller);
    // The travel length is the background's size minus the knob's along the axis. A background 200
    // wide and a knob 20 wide give 180.
    m_track = m_vertical ? m_background->getHeight() - m_controller->getHeight()
                         : m_background->getWidth() - m_controller->getWidth();
    if (m_range == 0 || m_track <= 0) return true;
    // Value 25 in a 0..100 range with a travel of 180 puts the knob 25 × 180 / 100 = 45 past the
    // track's left edge.
    const float offset = static_cast<float>(*p.value - m_minimum) * m_track / static_cast<float>(m_range);
    m_controller->setLeft(m_vertical ? *p.x : *p.x + offset);
    m_controller->setTop(m_vertical ? *p.y + offset : *p.y);
    return false;
}

std::uint32_t CUISlider::getDirtyFlags() const {
    return CDisplayObject::getDirtyFlags() | m_background->getDirtyFlags() | m_controller->getDirtyFlags();
}

void CUISlider::processEvents(const CMatrix2D& world, float, std::uint32_t) {
    const LayerEventPass* pass = LayerEventPass::active();
    // Releasing the pointer, or having no active event pass, ends any drag.
    if (!pass || !pass->pointer().held) {
        m_dragging = false;
        return;
    }
    CMatrix2D inverse;
    // A world matrix that cannot be inverted makes this frame ignore the pointer.
    if (world.inverse(inverse)) return;
    const PointerState& pointer = pass->pointer();
    TPoint<float> p = inverse.apply(pointer.x + 0.5f, pointer.y + 0.5f);
    // The knob's centre follows the pointer.
    if (m_vertical) p = {p.x(), p.y() - m_controller->getHeight() * 0.5f};
    else p = {p.x() - m_controller->getWidth() * 0.5f, p.y()};
    const ILayer& track = *m_background;
    // A drag starts only on the frame the pointer is pressed with the shifted point inside the
    // track. That frame does not move the knob.
    if (!m_dragging) {
        m_dragging = pointer.pressed && track.getLeft() <= p.x() && p.x() <= track.getRight() &&
                     track.getTop() <= p.y() && p.y() <= track.getBottom();
        return;
    }
    const float position = m_vertical ? p.y() : p.x();
    // An unchanged position sends no callback.
    if (position == m_lastPosition) return;
    m_lastPosition = position;
    const float start = m_vertical ? track.getTop() : track.getLeft();
    const float knob = std::clamp(position, start, start + m_track);
    if (m_vertical) m_controller->setTop(knob);
    else m_controller->setLeft(knob);
    // The cast truncates toward zero. With a travel of 180 and a range of 100, a knob 90 past the
    // start gives minimum + 50.
    m_onSlide(m_minimum + static_cast<int>((knob - start) * static_cast<float>(m_range) / m_track));
}

void CUISlider::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    for (const auto& layer : {m_background, m_controller}) {
        layer->draw(world, alpha);
        // Cleared after drawing, so getDirtyFlags reports only later changes.
        layer->clearDirtyFlags();
    }
}

}  // namespace selvane
