#pragma once

#include <cstdint>

#include "platform/IPlatformWindow.h"

struct SDL_Window;
struct _SDL_Joystick;

namespace selvane {

// The desktop window on SDL2. SDL's own signal handlers stay off (ours only
// set a flag) and its quit-on-last-window rule is off, so a close is always
// one CloseRequested the game may veto.
class CSdlWindow final : public CPlatformWindowBase {
public:
    explicit CSdlWindow(bool openGl = false);
    ~CSdlWindow() override;
    CSdlWindow(const CSdlWindow&) = delete;
    CSdlWindow& operator=(const CSdlWindow&) = delete;

    PlatformSize desktopSize() override;
    PlatformSize frameExtras(const PlatformWindowStyle& style) override;

    bool open(const PlatformRect& client, const PlatformWindowStyle& style, std::string_view titleUtf8) override;
    void close() override;
    bool isOpen() const override { return m_window != nullptr; }
    bool hasDisplay() const override { return m_videoReady; }

    void setStyle(const PlatformWindowStyle& style) override;
    void setClientRect(const PlatformRect& client) override;
    PlatformSize clientSize() const override;
    PlatformRect outerRect() const override;

    void setFullscreen(bool on) override;
    bool isFullscreen() const override;
    void minimize() override;
    void maximize() override;
    void restore() override;
    bool isMaximized() const override;
    bool isMinimized() const override;

    int screenDirection() const override;
    int directTouchDevices() const override;
    void setTitle(std::string_view titleUtf8) override;
    std::string title() const override;
    void setCursorVisible(bool visible) override;
    void warpMouse(int clientX, int clientY) override;

    void* nativeHandle() const override { return m_window; }

    void startTextInput(const PlatformRect& caret) override;
    void stopTextInput() override;
    bool isTextInputActive() const override;
    std::string clipboardText() override;

protected:
    bool pollNativeEvent(PlatformEvent& event) override;
    void samplePad() override;

private:
    bool translate(const void* sdlEvent, PlatformEvent& event);
    void openPad(int deviceIndex);

    bool m_videoReady = false;
    bool m_padTried = false;
    bool m_openGl = false;
    bool m_padReady = false;
    SDL_Window* m_window = nullptr;
    _SDL_Joystick* m_pad = nullptr;
    PlatformWindowStyle m_style;
    // SDL2 reports sizes while the user drags the frame but not the end of the
    // drag: a resize counts as ended once no size change came for this long.
    static constexpr std::uint32_t kResizeSettleMilliseconds = 200;
    bool m_resizePending = false;
    std::uint32_t m_lastResizeTicks = 0;
};

}  // namespace selvane
