#include "display/CTweenQueue.h"

namespace selvane {

bool CTweenQueue::update(std::uint32_t now) {
    while (!m_tweens.empty()) {
        if (!m_tweens.front()->update(now)) return false;
        m_tweens.pop_front();
    }
    return true;
}

void CTweenQueue::stop() {
    auto tweens = std::move(m_tweens);
    m_tweens.clear();
    for (auto& tween : tweens) tween->stop();
}

void CTweenQueue::finish() {
    // Taken out first: a completion action may stop this very queue.
    auto tweens = std::move(m_tweens);
    m_tweens.clear();
    for (auto& tween : tweens) tween->finish();
}

}  // namespace selvane
