#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/CDisplayObject.h"

namespace selvane {

class CImageLoaders;
class IGraphicsRenderer;
class ILayer;

// What a slider is made from. Every field must be given, and one of the
// orientations.
struct SliderParameters {
    std::optional<float> x, y;  // the track's top-left, screen coordinates
    bool horizontal = false;    // "width" given
    bool vertical = false;      // "height" given (and no "width")
    std::optional<std::string> background, controller;
    std::optional<int> minimum, maximum, value;
    std::function<void(int)> onSlide;
};

// A track and a knob the player drags along one axis; the value follows the
// knob's place on the track. Sliders live in the display manager's UI
// registry, not in the tree: they show at once, without a flip.
class CUISlider : public CDisplayObject {
public:
    CUISlider(std::shared_ptr<IGraphicsRenderer> renderer, std::shared_ptr<CImageLoaders> loaders);

    // True on failure: a missing orientation or parameter, an image that
    // does not load, an empty value range or a knob that does not fit in
    // the track (its value would divide by zero or run backwards).
    bool initialize(const SliderParameters& parameters);

    std::shared_ptr<IDisplayObject> clone(bool copyState) const override;
    std::uint32_t getDirtyFlags() const override;
    const std::shared_ptr<ILayer>& background() const { return m_background; }
    const std::shared_ptr<ILayer>& controller() const { return m_controller; }
    bool isDragging() const { return m_dragging; }

protected:
    void processEvents(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;
    void render(const CMatrix2D& world, float alpha, std::uint32_t dirty) override;

private:
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CImageLoaders> m_loaders;
    bool m_vertical = false;
    std::shared_ptr<ILayer> m_background;
    std::shared_ptr<ILayer> m_controller;
    float m_track = 0;
    int m_minimum = 0;
    int m_range = 0;
    std::function<void(int)> m_onSlide;
    bool m_dragging = false;
    float m_lastPosition = 0;
};

}  // namespace selvane
