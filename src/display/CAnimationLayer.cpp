#include "display/CAnimationLayer.h"

#include <algorithm>

namespace selvane {

CAnimationLayer::CAnimationLayer(std::shared_ptr<const FrameClock> clock) : m_clock(std::move(clock)) {}

std::shared_ptr<IDisplayObject> CAnimationLayer::clone(bool copyState) const {
    if (!copyState) return std::make_shared<CAnimationLayer>(m_clock);
    // The frames are shared: a page copy shows the same images.
    return std::make_shared<CAnimationLayer>(*this);
}

IDisplayObject* CAnimationLayer::firstFrame() const {
    const auto it = m_frames.find(0);
    return it == m_frames.end() ? nullptr : it->second.get();
}

IDisplayObject* CAnimationLayer::currentFrame() const {
    const auto it = m_frames.find(m_currentKey);
    return it == m_frames.end() ? nullptr : it->second.get();
}

float CAnimationLayer::getWidth() const { return firstFrame() ? firstFrame()->getWidth() : 0; }
float CAnimationLayer::getHeight() const { return firstFrame() ? firstFrame()->getHeight() : 0; }
float CAnimationLayer::getRight() const { return firstFrame() ? firstFrame()->getRight() : 0; }
float CAnimationLayer::getBottom() const { return firstFrame() ? firstFrame()->getBottom() : 0; }

std::uint32_t CAnimationLayer::getDirtyFlags() const {
    // Reading the flags is where the screen asks whether anything changed;
    // the timeline has to be brought to the present for the answer.
    if ((CDisplayObject::getDirtyFlags() & DirtyAppearance) == 0) const_cast<CAnimationLayer*>(this)->advance();
    return CDisplayObject::getDirtyFlags();
}

void CAnimationLayer::setFirstFrame(std::shared_ptr<IDisplayObject> frame) {
    m_frames.clear();
    m_frames[0] = std::move(frame);
    addDirtyFlags(DirtyAppearance);
    m_started = false;
    m_startTime = 0;
    m_currentKey = 0;
    m_loops = -1;
}

void CAnimationLayer::setFrame(std::shared_ptr<IDisplayObject> frame, int time) {
    if (time != 0) m_frames[time] = std::move(frame);
}

bool CAnimationLayer::hasNextFrame() const {
    const auto next = m_frames.upper_bound(m_currentKey);
    return next != m_frames.end() && next->second != nullptr;
}

void CAnimationLayer::advance() {
    const std::uint32_t now = m_clock ? m_clock->now : 0;
    if (!m_started) {
        m_started = true;
        m_startTime = now;
    }
    while (true) {
        auto current = m_frames.find(m_currentKey);
        if (current == m_frames.end()) return;
        const std::int64_t elapsed = static_cast<std::int64_t>(now - m_startTime);
        bool restarted = false;
        for (auto next = std::next(current); next != m_frames.end() && next->first <= elapsed; ++next) {
            if (next->second) {
                m_currentKey = next->first;
                addDirtyFlags(DirtyAppearance);
                continue;
            }
            if (m_loops == 0) return;  // the last frame before the end marker stays
            // The end marker: a new cycle. Whole cycles of a long pause are
            // skipped at once rather than walked one by one (a 1 ms cycle
            // after a day's pause would otherwise take millions of turns).
            const std::int64_t period = next->first;
            std::int64_t cycles = std::max<std::int64_t>(1, elapsed / period - 1);
            if (m_loops > 0) cycles = std::min<std::int64_t>(cycles, m_loops);
            if (m_loops > 0) m_loops -= static_cast<int>(cycles);
            m_startTime += static_cast<std::uint32_t>(cycles * period);
            m_currentKey = 0;
            addDirtyFlags(DirtyAppearance);
            restarted = true;
            break;
        }
        if (!restarted) return;
    }
}

void CAnimationLayer::processEvents(const CMatrix2D& world, float alpha, std::uint32_t) {
    advance();
    if (IDisplayObject* frame = currentFrame()) frame->update(world, alpha);
}

void CAnimationLayer::render(const CMatrix2D& world, float alpha, std::uint32_t) {
    advance();
    if (IDisplayObject* frame = currentFrame()) {
        frame->draw(world, alpha);
        frame->clearDirtyFlags();
    }
}

}  // namespace selvane
