#include "app/CGameWindow.h"

#include "app/WindowGeometry.h"

namespace selvane {

bool CGameWindow::create(int x, int y, int width, int height, std::string_view title, const PlatformWindowStyle& style) {
    m_fullscreen = false;
    if (CWindow::create(x, y, width, height, title, style)) {
        if (width <= 0 || height <= 0 || !getDesktopWidth() || !getDesktopHeight()) return true;
        const PlatformRect fitted = shrinkToDesktop(width, height, {getDesktopWidth(), getDesktopHeight()},
                                                    platform().frameExtras(style));
        if (fitted.width <= 0 || fitted.height <= 0) return true;
        if (CWindow::create(fitted.x, fitted.y, fitted.width, fitted.height, title, style)) return true;
    }
    m_settledSize = {getWidth(), getHeight()};
    // Most desktops decide a window's decoration only once it is on screen,
    // so the check above may have counted none: a window that fits only
    // without its frame is shrunk now that the frame is known.
    const PlatformSize frame = platform().frameExtras(style);
    const PlatformSize desktop{getDesktopWidth(), getDesktopHeight()};
    if (getWidth() + frame.width > desktop.width || getHeight() + frame.height > desktop.height) {
        const PlatformRect fitted = shrinkToDesktop(width, height, desktop, frame);
        if (fitted.width > 0 && fitted.height > 0) {
            CWindow::resize(fitted.x, fitted.y, fitted.width, fitted.height, style);
            m_settledSize = {fitted.width, fitted.height};
        }
    }
    return false;
}

void CGameWindow::toggleFullscreen() {
    IPlatformWindow& window = platform();
    if (window.isMinimized()) window.restore();
    if (!m_fullscreen) {
        // A maximised window is restored first so that leaving full screen
        // returns to the normal window.
        if (window.isMaximized()) window.restore();
        // The settled size, not the current one: the desktop may already have
        // reported the maximised size before its maximise notice.
        m_windowed = {CWindow::getX(), CWindow::getY(), m_settledSize.width, m_settledSize.height};
        m_fullscreen = true;
        window.setFullscreen(true);
    } else {
        m_fullscreen = false;
        window.setFullscreen(false);
        window.setClientRect(m_windowed);
    }
}

bool CGameWindow::onMessage(const PlatformEvent& event) {
    if (event.type != PlatformEventType::ResizeEnded) return CWindow::onMessage(event);
    const PlatformSize proposed{event.x, event.y};
    if (m_fullscreen || platform().isMaximized() || platform().isMinimized()) return true;
    if (proposed.width <= 0 || proposed.height <= 0) return true;
    if (m_correcting) {
        // Our correction has landed. A desktop that bent it (size increments,
        // minimum sizes) gets its way, instead of the two of us correcting
        // each other for ever.
        m_correcting = false;
        m_settledSize = proposed;
        return CWindow::onMessage(event);
    }
    // Leave the settled size alone, or rounding would walk it down step by step.
    if (proposed == m_settledSize) return true;
    if (m_fixedAspect) {
        const AspectResize corrected = keepAspect(m_settledSize, proposed, getAspect(), m_heightDriven);
        m_heightDriven = corrected.heightDriven;
        m_settledSize = {corrected.width, corrected.height};
        if (!(m_settledSize == proposed)) {
            const PlatformRect outer = platform().outerRect();
            platform().setClientRect({outer.x, outer.y, corrected.width, corrected.height});
            m_correcting = true;
        }
    } else {
        m_settledSize = proposed;
    }
    return CWindow::onMessage(event);
}

}  // namespace selvane
