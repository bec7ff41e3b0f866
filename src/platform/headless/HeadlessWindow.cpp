/*
 * Simulates window geometry and state for the headless window. It queues the Resized, Maximized,
 * Minimized, Restored and MouseMove events a desktop would send, and pollEvent in the base class
 * hands them to the engine. m_normalRect keeps the windowed rectangle, so leaving full screen or
 * maximised returns to it.
 */
#include "platform/headless/HeadlessWindow.h"

namespace selvane {

bool CHeadlessWindow::open(const PlatformRect& client, const PlatformWindowStyle& style, std::string_view titleUtf8) {
    // A zero or negative size refuses to open (true means failure) and leaves every state
    // untouched.
    if (client.width <= 0 || client.height <= 0) return true;
    m_title = titleUtf8;
    m_style = style;
    m_rect = m_normalRect = client;
    // Centring example: a desktop 1920 wide and a client 800 wide give x = 560.
    if (m_rect.x == kCentredPosition) m_rect.x = (m_desktop.width - client.width) / 2;
    if (m_rect.y == kCentredPosition) m_rect.y = (m_desktop.height - client.height) / 2;
    m_open = true;
    m_fullscreen = m_maximized = m_minimized = false;
    return false;
}

void CHeadlessWindow::changeRect(const PlatformRect& rect) {
    // Only a size change queues Resized; a move alone is silent.
    const bool resized = rect.width != m_rect.width || rect.height != m_rect.height;
    m_rect = rect;
    if (resized) queueEvent({.type = PlatformEventType::Resized, .x = rect.width, .y = rect.height});
}

void CHeadlessWindow::setClientRect(const PlatformRect& client) {
    PlatformRect rect = client;
    if (rect.x == kCentredPosition) rect.x = (m_desktop.width - client.width) / 2;
    if (rect.y == kCentredPosition) rect.y = (m_desktop.height - client.height) / 2;
    // While full screen or maximised, the window moves now, but the rectangle is not kept as the
    // one to restore.
    if (!m_fullscreen && !m_maximized) m_normalRect = rect;
    changeRect(rect);
}

void CHeadlessWindow::setFullscreen(bool on) {
    // A repeated request queues no events.
    if (on == m_fullscreen) return;
    m_fullscreen = on;
    changeRect(on ? PlatformRect{0, 0, m_desktop.width, m_desktop.height} : m_normalRect);
}

void CHeadlessWindow::minimize() {
    if (m_minimized) return;
    m_minimized = true;
    queueEvent({.type = PlatformEventType::Minimized});
}

void CHeadlessWindow::maximize() {
    // Maximising is ignored while full screen.
    if (m_maximized || m_fullscreen) return;
    m_maximized = true;
    m_minimized = false;
    queueEvent({.type = PlatformEventType::Maximized});
    changeRect({0, 0, m_desktop.width, m_desktop.height});
}

void CHeadlessWindow::restore() {
    const bool wasMaximized = m_maximized;
    if (!m_minimized && !m_maximized) return;
    m_minimized = m_maximized = false;
    queueEvent({.type = PlatformEventType::Restored});
    // Restoring from minimised alone keeps the rectangle; only leaving maximised returns to
    // m_normalRect.
    if (wasMaximized) changeRect(m_normalRect);
}

void CHeadlessWindow::warpMouse(int clientX, int clientY) {
    queueEvent({.type = PlatformEventType::MouseMove, .x = clientX, .y = clientY});
}

}  // namespace selvane
