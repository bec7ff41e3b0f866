#pragma once

#include <cstdint>
#include <string>

#include "platform/IPlatformWindow.h"

namespace selvane {

class CInputBase;

// The system cursor over the game window: hidden by the mouse tag or after a
// delay without movement, shown again by any movement (a hidden cursor stays
// hidden only while the mouse rests, as on the desktop the engine came from).
class CMouseCursor {
public:
    explicit CMouseCursor(IPlatformWindow& window) : m_window(window) {}

    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // 0 turns auto-hiding off and shows the cursor.
    void setAutoHideDelay(std::uint32_t milliseconds, std::uint32_t now);
    std::uint32_t getAutoHideDelay() const { return m_autoHideDelay; }

    // The window saw the mouse move.
    void onMouseMove(std::uint32_t now);
    // Once per frame: hides the cursor once it has rested for the delay.
    void update(std::uint32_t now);

    // Moves the pointer to a game point through the input's scale and offset.
    void moveTo(const CInputBase& input, float x, float y);

private:
    IPlatformWindow& m_window;
    bool m_visible = true;
    std::uint32_t m_autoHideDelay = 0;
    std::uint32_t m_lastMove = 0;
};

// The mouse tag's attributes (null when absent): `left` and `top` together
// move the pointer, `hide` hides ("0" shows), `autohide` sets the delay.
struct MouseTagAttributes {
    const std::string* left = nullptr;
    const std::string* top = nullptr;
    const std::string* hide = nullptr;
    const std::string* autohide = nullptr;
};
void applyMouseTag(CMouseCursor& cursor, const CInputBase& input, const MouseTagAttributes& attributes, std::uint32_t now);

}  // namespace selvane
