#pragma once

#include <string>
#include <string_view>

#include "platform/IPlatformWindow.h"

namespace selvane {

// A window without a screen: it keeps the size, state and style a desktop
// would give it and reports the same size and state events, so the engine
// above it runs unchanged. It is always the foreground window with the mouse
// inside it until an event says otherwise, and it never presents anything.
class CHeadlessWindow final : public CPlatformWindowBase {
public:
    // `frame`: the decoration a desktop would add around a framed window.
    explicit CHeadlessWindow(PlatformSize desktop, PlatformSize frame = {}) : m_desktop(desktop), m_frame(frame) {}

    PlatformSize desktopSize() override { return m_desktop; }
    // Like a real desktop, known only once a window of that style is open.
    PlatformSize frameExtras(const PlatformWindowStyle& style) override {
        return m_open && !style.frameless && style == m_style ? m_frame : PlatformSize{};
    }

    bool open(const PlatformRect& client, const PlatformWindowStyle& style, std::string_view titleUtf8) override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

    void setStyle(const PlatformWindowStyle& style) override { m_style = style; }
    void setClientRect(const PlatformRect& client) override;
    PlatformSize clientSize() const override { return {m_rect.width, m_rect.height}; }
    PlatformRect outerRect() const override { return m_rect; }

    void setFullscreen(bool on) override;
    bool isFullscreen() const override { return m_fullscreen; }
    void minimize() override;
    void maximize() override;
    void restore() override;
    bool isMaximized() const override { return m_maximized; }
    bool isMinimized() const override { return m_minimized; }

    int screenDirection() const override { return m_direction; }
    // A rotated screen, for tests.
    void setScreenDirection(int direction) { m_direction = direction; }

    void setTitle(std::string_view titleUtf8) override { m_title = titleUtf8; }
    std::string title() const override { return m_title; }

    void setCursorVisible(bool) override {}
    void warpMouse(int clientX, int clientY) override;

    void* nativeHandle() const override { return nullptr; }

    // Text input is a state only: scripted text arrives as injected events.
    void startTextInput(const PlatformRect& caret) override {
        m_textInput = true;
        m_textCaret = caret;
    }
    void stopTextInput() override { m_textInput = false; }
    bool isTextInputActive() const override { return m_textInput; }
    const PlatformRect& textInputCaret() const { return m_textCaret; }

    // No desktop clipboard: it holds what a test puts there.
    std::string clipboardText() override { return m_clipboard; }
    void setClipboardText(std::string_view utf8) { m_clipboard = utf8; }

protected:
    bool pollNativeEvent(PlatformEvent&) override { return false; }

private:
    void changeRect(const PlatformRect& rect);

    PlatformSize m_desktop;
    PlatformSize m_frame;
    PlatformWindowStyle m_style;
    PlatformRect m_rect;
    PlatformRect m_normalRect;  // the rectangle to return to from full screen or maximised
    bool m_open = false;
    bool m_fullscreen = false;
    bool m_maximized = false;
    bool m_minimized = false;
    int m_direction = 0;
    bool m_textInput = false;
    PlatformRect m_textCaret;
    std::string m_clipboard;
    std::string m_title;
};

}  // namespace selvane
