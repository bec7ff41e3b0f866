/*
 * Paces frames against an IClock: wait() runs once per loop before the update, sleeps off what is
 * left of the frame's budget and sets the skip-draw flag the loop reads afterwards. The part of a
 * millisecond that the integer clock cannot sleep is carried into the next budget, so at 60 a
 * second (16.67 ms) frames average out instead of settling on 16 or 17 ms.
 */
#include "app/CFps.h"

#include <cmath>

namespace selvane {

CFps::CFps(IClock& clock, unsigned rate) : m_clock(clock) { setRate(rate ? rate : 60); }

void CFps::setRate(unsigned rate) {
    if (rate != 0) m_rate = rate;
    m_lastTime = 0;
    m_carried = 0;
    m_skipDraw = false;
    m_noWait = false;
    m_skippedInARow = 0;
    m_interval = 1000.0f / float(m_rate);
}

void CFps::wait() {
    m_clock.beginFrame();
    const std::uint32_t now = m_clock.now();
    m_frameTime = now;
    auto draw = [this] {
        m_skipDraw = false;
        m_skippedInARow = 0;
    };
    if (m_clock.isVirtual()) {
        m_lastTime = now;
        draw();
        return;
    }
    if (m_noWait) {
        m_lastTime = 0;
        draw();
        return;
    }
    if (m_lastTime == 0) {
        m_lastTime = now;
        draw();
        return;
    }
    // Unsigned subtraction keeps the difference right even when the 32-bit clock wraps between
    // frames.
    const std::uint32_t elapsed = now - m_lastTime;
    if (elapsed >= 1000) {
        m_carried = 0;
        m_noWait = false;
        m_lastTime = now;
        m_interval = 1000.0f / float(m_rate);
        draw();
        return;
    }
    const float budget = m_interval + m_carried;
    const float remaining = budget - float(elapsed);
    if (remaining < 0) {
        // Behind: update without drawing, measuring the next frame from the
        // same start with one more interval of budget.
        m_carried = budget;
        if (m_skippedInARow < kMaxSkippedDraws) {
            m_skipDraw = true;
            ++m_skippedInARow;
        } else {
            draw();
        }
        return;
    }
    if (remaining < 1) {
        m_lastTime = now;
        m_carried = remaining;
        draw();
        return;
    }
    m_clock.sleep(std::uint32_t(std::floor(remaining)));
    const std::uint32_t woke = m_clock.now();
    // Sleeping 16 of 16.67 ms carries 0.67 forward, while oversleeping makes the carry negative
    // and shortens the next frame.
    m_carried = remaining - float(woke - now);
    m_lastTime = woke;
    m_frameTime = woke;
    draw();
}

}  // namespace selvane
