#include "app/RunnerTouch.h"

#include "input/CInput.h"

namespace selvane {

void RunnerTouch::touchEvent(int kind, std::int64_t device, std::int64_t finger, int x, int y, std::uint32_t now) {
    const TouchId id{device, finger};
    switch (kind) {
    case 0: m_touch.touchDown(id, {x, y}, now); break;
    case 1: m_touch.touchMove(id, {x, y}, now); break;
    case 2: m_touch.touchUp(id, {x, y}, now); break;
    default: m_touch.releaseAll(now); break;
    }
    // While a finger is down the left button is the finger's, not the
    // mouse's.
    if (auto* input = dynamic_cast<CInput*>(CInputBase::first())) input->setTouchActive(m_touch.touchCount() != 0);
}

}  // namespace selvane
