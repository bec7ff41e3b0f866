/*
 * Tracks cursor visibility and an auto-hide timer against the platform window, and applies the
 * mouse tag. Movement shows the cursor and restarts the timer, update hides it once the delay has
 * passed, and moveTo converts game coordinates through the input's mapping before warping the
 * pointer.
 */
#include "input/CMouseCursor.h"

#include "config/Numbers.h"
#include "input/CInputBase.h"

namespace selvane {

void CMouseCursor::setVisible(bool visible) {
    // The window is called only when visibility actually changes.
    if (visible == m_visible) return;
    m_visible = visible;
    m_window.setCursorVisible(visible);
}

void CMouseCursor::setAutoHideDelay(std::uint32_t milliseconds, std::uint32_t now) {
    m_autoHideDelay = milliseconds;
    // Restarts the timer, so a new delay counts from now.
    m_lastMove = now;
    if (milliseconds == 0) setVisible(true);
}

void CMouseCursor::onMouseMove(std::uint32_t now) {
    m_lastMove = now;
    setVisible(true);
}

void CMouseCursor::update(std::uint32_t now) {
    // Unsigned subtraction keeps the elapsed time right across a wrap of the clock.
    if (m_autoHideDelay != 0 && m_visible && now - m_lastMove >= m_autoHideDelay) setVisible(false);
}

void CMouseCursor::moveTo(const CInputBase& input, float x, float y) {
    const ClientPoint client = input.clientFromGame({x, y});
    m_window.warpMouse(client.x, client.y);
}

void applyMouseTag(CMouseCursor& cursor, const CInputBase& input, const MouseTagAttributes& attributes, std::uint32_t now) {
    if (attributes.left && attributes.top) {
        cursor.moveTo(input, float(atoiClamped(*attributes.left)), float(atoiClamped(*attributes.top)));
    }
    // Only "0" shows; any other value hides.
    if (attributes.hide) cursor.setVisible(*attributes.hide == "0");
    if (attributes.autohide) {
        const int delay = atoiClamped(*attributes.autohide);
        // Zero or a negative delay turns auto-hiding off.
        cursor.setAutoHideDelay(delay > 0 ? std::uint32_t(delay) : 0, now);
    }
}

}  // namespace selvane
