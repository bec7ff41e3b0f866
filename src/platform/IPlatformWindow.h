#pragma once

#include <climits>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/DeviceState.h"
#include "platform/PlatformEvent.h"

namespace selvane {

struct PlatformSize {
    int width = 0;
    int height = 0;
    bool operator==(const PlatformSize&) const = default;
};

// A position of kCentredPosition centres the window on the desktop.
inline constexpr int kCentredPosition = INT_MAX;

struct PlatformRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PlatformRect&) const = default;
};

struct PlatformWindowStyle {
    bool frameless = false;  // no title bar or border
    bool resizable = false;  // the user may resize and maximise
    bool operator==(const PlatformWindowStyle&) const = default;
};

// The one top-level window of the game and the event source behind it. The
// back-end creates no drawing context: the renderer attaches its own to the
// native window. Events reach the caller through pollEvent, which also feeds
// devices(), so that keys and buttons are polled from the same state whether
// they came from the desktop or from injectEvent.
class IPlatformWindow {
public:
    virtual ~IPlatformWindow() = default;

    // False when the desktop cannot be reached at all (no display server):
    // no window can open, whatever its size.
    virtual bool hasDisplay() const { return true; }
    // The full resolution of the screen the window is on (before creation:
    // the primary screen).
    virtual PlatformSize desktopSize() = 0;
    // Outer minus client size for a window of that style (0 when the desktop
    // cannot tell).
    virtual PlatformSize frameExtras(const PlatformWindowStyle& style) = 0;

    // Opens (or re-opens) the window with this client rectangle; x and y are
    // the outer top-left corner. Returns true on failure.
    virtual bool open(const PlatformRect& client, const PlatformWindowStyle& style, std::string_view titleUtf8) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void setStyle(const PlatformWindowStyle& style) = 0;
    virtual void setClientRect(const PlatformRect& client) = 0;
    virtual PlatformSize clientSize() const = 0;
    virtual PlatformRect outerRect() const = 0;

    // Desktop full screen on the screen nearest to the window.
    virtual void setFullscreen(bool on) = 0;
    virtual bool isFullscreen() const = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void restore() = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;

    // The orientation of the screen the window is on: 0 landscape, 1
    // portrait, 2 landscape upside down, 3 portrait upside down.
    virtual int screenDirection() const = 0;
    // Touch screens (devices whose fingers point at the screen, not
    // touchpads) attached now.
    virtual int directTouchDevices() const { return 0; }

    // The title bar's text (UTF-8).
    virtual void setTitle(std::string_view /*titleUtf8*/) {}
    virtual std::string title() const { return {}; }

    virtual void setCursorVisible(bool visible) = 0;
    virtual void warpMouse(int clientX, int clientY) = 0;

    // Text entry: while on, the desktop's input method composes into the
    // window and TextInput / TextEditing events arrive; `caret` (client
    // pixels) is where the input method places its candidate window. Calling
    // it again while on only moves that place.
    virtual void startTextInput(const PlatformRect& /*caret*/) {}
    virtual void stopTextInput() {}
    virtual bool isTextInputActive() const { return false; }
    // The clipboard's text as UTF-8 (empty when it holds none).
    virtual std::string clipboardText() { return {}; }

    // The next pending event, injected ones first; false when none is left
    // (the back-end then samples the game pad).
    virtual bool pollEvent(PlatformEvent& event) = 0;
    virtual void injectEvent(const PlatformEvent& event) = 0;
    virtual DeviceState& devices() = 0;

    // The back-end's own window object for graphics code inside the platform
    // folder (null when there is no real window).
    virtual void* nativeHandle() const = 0;
};

// The part every back-end shares: the injected-event queue and the device
// state fed by every event that leaves pollEvent.
class CPlatformWindowBase : public IPlatformWindow {
public:
    bool pollEvent(PlatformEvent& event) final;
    void injectEvent(const PlatformEvent& event) final { m_injected.push_back(event); }
    DeviceState& devices() final { return m_devices; }

protected:
    virtual bool pollNativeEvent(PlatformEvent& event) = 0;
    virtual void samplePad() {}
    // Queues an event made by the back-end itself (size changes of its own).
    void queueEvent(const PlatformEvent& event) { m_injected.push_back(event); }

private:
    std::deque<PlatformEvent> m_injected;
    DeviceState m_devices;
};

struct PlatformWindowOptions {
    bool headless = false;
    PlatformSize headlessDesktop{1920, 1080};
    PlatformSize headlessFrame{0, 0};  // the decoration of a headless framed window
    // The desktop window is opened for OpenGL (the GPU renderer may be
    // used); a software-only start leaves it off and never loads GL.
    bool openGl = false;
};

std::unique_ptr<IPlatformWindow> createPlatformWindow(const PlatformWindowOptions& options);

}  // namespace selvane
