/*
 * Wraps one platform window. create() checks the requested client size plus the frame decoration
 * against the desktop, centres it on request and opens it. resize() moves the window and changes
 * its style. The stored width and height follow only the Resized events seen by dispatch(), which
 * then runs the hooks in key order and finally the virtual onMessage that derived windows
 * override.
 */
#include "app/CWindow.h"

#include <vector>

namespace selvane {

CWindow::CWindow(std::unique_ptr<IPlatformWindow> platform) : m_platform(std::move(platform)) {}

CWindow::~CWindow() { destroyWindow(); }

bool CWindow::create(int x, int y, int width, int height, std::string_view title, const PlatformWindowStyle& style) {
    destroyWindow();
    m_style = style;
    m_desktop = m_platform->desktopSize();
    PlatformSize outer = m_desktop;
    // If either dimension is 0, the whole desktop is used with no decoration, so the outer size
    // equals the desktop and centring gives 0, 0.
    if (width != 0 && height != 0) {
        m_frameExtras = m_platform->frameExtras(style);
        outer = {width + m_frameExtras.width, height + m_frameExtras.height};
    } else {
        m_frameExtras = {};
        width = m_desktop.width;
        height = m_desktop.height;
    }
    if (width <= 0 || height <= 0) return true;
    if (outer.width > m_desktop.width || outer.height > m_desktop.height) return true;
    // Example: an 800x600 client with a 16x39 frame is 816x639 outer, which on a 1920x1080 desktop
    // centres at (1920-816)/2 = 552 and (1080-639)/2 = 220.
    if (x == kCentredPosition) x = (m_desktop.width - outer.width) / 2;
    if (y == kCentredPosition) y = (m_desktop.height - outer.height) / 2;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // The aspect ratio comes from the requested client size; CGameWindow keeps it when the window
    // is resized with a fixed aspect.
    m_aspect = float(width) / float(height);
    if (m_platform->open({x, y, width, height}, style, title)) return true;
    // The desktop decides the decoration only now; remember what it chose.
    m_frameExtras = m_platform->frameExtras(style);
    return false;
}

void CWindow::resize(int x, int y, int width, int height, const PlatformWindowStyle& style) {
    if (!(style == m_style)) {
        m_style = style;
        m_platform->setStyle(style);
    }
    const PlatformSize extras = m_platform->frameExtras(style);
    // Centring uses the decoration of the new style. m_width and m_height stay as they are until
    // the Resized event arrives.
    if (x == kCentredPosition) x = (m_desktop.width - width - extras.width) / 2;
    if (y == kCentredPosition) y = (m_desktop.height - height - extras.height) / 2;
    m_x = x;
    m_y = y;
    m_platform->setClientRect({x, y, width, height});
}

void CWindow::destroyWindow() { m_platform->close(); }

void CWindow::addHook(const void* key, MessageHook hook) { m_hooks[key] = std::move(hook); }

void CWindow::removeHook(const void* key) { m_hooks.erase(key); }

void CWindow::dispatch(const PlatformEvent& event) {
    // The size is updated before the hooks run, so hooks and onMessage both see the new size.
    if (event.type == PlatformEventType::Resized) {
        m_width = event.x;
        m_height = event.y;
    } else if (event.type == PlatformEventType::DisplayChanged) {
        m_desktop = m_platform->desktopSize();
    }
    if (!m_hooks.empty()) {
        // A hook may add or remove hooks while it runs: walk a copy.
        const std::vector<std::pair<const void*, MessageHook>> hooks(m_hooks.begin(), m_hooks.end());
        for (const auto& [key, hook] : hooks) {
            // A hook returning false ends dispatch: later hooks and onMessage do not see the
            // event.
            if (!hook(*this, event)) return;
        }
    }
    onMessage(event);
}

bool CWindow::onMessage(const PlatformEvent&) { return true; }

}  // namespace selvane
