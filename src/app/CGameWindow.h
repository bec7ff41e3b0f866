#pragma once

#include "app/CWindow.h"

namespace selvane {

// The game's window: fitted to the desktop at creation, optionally keeping
// its aspect ratio when the user resizes it, and switchable to desktop full
// screen.
class CGameWindow : public CWindow {
public:
    using CWindow::CWindow;

    // When the requested client size does not fit the desktop, the largest
    // centred rectangle of the same aspect ratio that does is used instead.
    bool create(int x, int y, int width, int height, std::string_view title, const PlatformWindowStyle& style) override;

    int getX() const override { return m_fullscreen ? 0 : CWindow::getX(); }
    int getY() const override { return m_fullscreen ? 0 : CWindow::getY(); }

    void toggleFullscreen();
    bool isFullscreen() const { return m_fullscreen; }
    bool getFixedAspect() const { return m_fixedAspect; }
    void setFixedAspect(bool on) { m_fixedAspect = on; }

protected:
    bool onMessage(const PlatformEvent& event) override;

private:
    bool m_fixedAspect = false;
    bool m_heightDriven = false;
    bool m_fullscreen = false;
    bool m_correcting = false;  // our aspect correction is on its way
    PlatformRect m_windowed;    // the client rectangle to return to from full screen
    PlatformSize m_settledSize; // the size after the last finished resize
};

}  // namespace selvane
