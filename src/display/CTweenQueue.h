#pragma once

#include <deque>
#include <memory>

#include "display/ITween.h"

namespace selvane {

// Owned tweens run one after another (a `tweenset`). A tween that ends hands
// the same moment to the next, so several short ones may end in one frame.
class CTweenQueue : public ITween {
public:
    void push(std::unique_ptr<ITween> tween) { m_tweens.push_back(std::move(tween)); }
    bool empty() const { return m_tweens.empty(); }
    std::size_t size() const { return m_tweens.size(); }

    bool update(std::uint32_t now) override;
    void stop() override;
    void finish() override;

private:
    std::deque<std::unique_ptr<ITween>> m_tweens;
};

}  // namespace selvane
