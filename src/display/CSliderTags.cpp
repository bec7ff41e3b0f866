/*
 * Turns slider and uidel tag attributes into a CUISlider stored in, or cleared from, the display
 * manager's UI registry. slider copies each attribute into SliderParameters, leaving absent ones
 * empty, and ties the start value and the drag callback to a script variable.
 * CUISlider::initialize then decides whether the set is complete. slider returns true only after
 * reporting that failure; otherwise both handlers return false.
 */
#include "display/CSliderTags.h"

#include "display/CDisplayManager.h"
#include "display/CUISlider.h"
#include "display/TagAttributes.h"

namespace selvane {

namespace {
constexpr std::string_view kBadSlider = "パラメータが不足しているか、間違っています。";

// The value is computed either way, but it is kept only when the attribute exists, so initialize
// can tell a missing attribute from a given one.
template <class T> std::optional<T> present(const LayerAttributes& a, std::string_view name, T value) {
    return tagattr::find(a, name) ? std::optional<T>(value) : std::nullopt;
}
}  // namespace

CSliderTags::CSliderTags(CDisplayManager& display, ILayerTagHost& host, Variables variables)
    : m_display(display), m_host(host), m_variables(std::move(variables)) {}

bool CSliderTags::slider(const LayerAttributes& a) {
    SliderParameters p;
    p.x = present(a, "x", static_cast<float>(tagattr::real(a, "x")));
    p.y = present(a, "y", static_cast<float>(tagattr::real(a, "y")));
    p.horizontal = tagattr::find(a, "width") != nullptr;
    p.vertical = tagattr::find(a, "height") != nullptr;
    p.background = present(a, "background_path", tagattr::text(a, "background_path"));
    p.controller = present(a, "controller_path", tagattr::text(a, "controller_path"));
    p.minimum = present(a, "var_min", tagattr::integer(a, "var_min"));
    p.maximum = present(a, "var_max", tagattr::integer(a, "var_max"));
    // Without var_name or either variable function, value and onSlide stay empty and initialize
    // fails. The callback holds its own copies of the setter and the name, so it never refers to
    // the attribute map.
    if (const std::string* name = tagattr::find(a, "var_name"); name && m_variables.get && m_variables.set) {
        p.value = m_variables.get(*name);
        p.onSlide = [set = m_variables.set, name = *name](int value) { set(name, value); };
    }
    auto slider = std::make_shared<CUISlider>(m_display.getRenderer(), m_display.getImageLoaders());
    if (slider->initialize(p)) {
        m_host.reportError(kBadSlider);
        return true;
    }
    m_display.setUiElement(tagattr::text(a, "id"), std::move(slider));
    return false;
}

bool CSliderTags::uidel(const LayerAttributes& a) {
    // Passes an empty pointer under the tag's id in place of a slider.
    m_display.setUiElement(tagattr::text(a, "id"), nullptr);
    return false;
}

}  // namespace selvane
