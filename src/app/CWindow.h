#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/IPlatformWindow.h"

namespace selvane {

class CWindow;

// A message hook sees every event before the window does; it returns false
// when it has handled the event (the window then ignores it) and true to let
// processing continue.
using MessageHook = std::function<bool(CWindow& window, const PlatformEvent& event)>;

// A top-level window on the platform back-end: creation with the desktop
// check, its size and style, and the hook table.
class CWindow {
public:
    explicit CWindow(std::unique_ptr<IPlatformWindow> platform);
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Client size width x height (both 0: the whole desktop) at x, y
    // (kCentredPosition centres). Fails, returning true, when the outer size
    // is larger than the desktop in either direction or the desktop refuses.
    virtual bool create(int x, int y, int width, int height, std::string_view title, const PlatformWindowStyle& style);
    virtual void resize(int x, int y, int width, int height, const PlatformWindowStyle& style);
    virtual void destroyWindow();

    virtual int getX() const { return m_x; }
    virtual int getY() const { return m_y; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    float getAspect() const { return m_aspect; }
    const PlatformWindowStyle& getStyle() const { return m_style; }
    int getDesktopWidth() const { return m_desktop.width; }
    int getDesktopHeight() const { return m_desktop.height; }
    PlatformSize getFrameExtras() const { return m_frameExtras; }
    bool hasWindow() const { return m_platform->isOpen(); }
    IPlatformWindow& platform() { return *m_platform; }

    // Hooks run in the order of their keys (the owning object's address).
    void addHook(const void* key, MessageHook hook);
    void removeHook(const void* key);

    // One event from the platform: size bookkeeping, hooks, then onMessage.
    void dispatch(const PlatformEvent& event);

protected:
    // Returns true to let the default handling run (there is none on this
    // platform; derived windows chain to their base).
    virtual bool onMessage(const PlatformEvent& event);

private:
    std::unique_ptr<IPlatformWindow> m_platform;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    float m_aspect = 1;
    PlatformWindowStyle m_style;
    PlatformSize m_desktop;
    PlatformSize m_frameExtras;
    std::map<const void*, MessageHook> m_hooks;
};

}  // namespace selvane
