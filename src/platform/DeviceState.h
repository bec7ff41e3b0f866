#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/GamePadState.h"
#include "platform/PlatformEvent.h"

namespace selvane {

// The polled state of keyboard, mouse and game pad, as the input layer samples
// it once per frame. Back-ends (and scripted input, which goes through the
// same events) feed it; nothing else writes it.
class DeviceState {
public:
    // Applies one event; clientWidth and clientHeight decide whether a mouse
    // move lands inside the client area.
    void apply(const PlatformEvent& event, int clientWidth, int clientHeight);

    // Down now, or pressed at some moment since the last sample: a tap whose
    // press and release both fall between two frames still counts as down
    // for one frame instead of being lost.
    bool isKeyDown(int code) const;
    // Forgets the presses remembered since the last sample; the input layer
    // calls it after reading every code.
    void endSample();

    bool isForeground() const { return m_foreground; }
    bool isMouseInside() const { return m_mouseInside; }
    int mouseX() const { return m_mouseX; }
    int mouseY() const { return m_mouseY; }

    const GamePadState& pad() const { return m_pad; }
    void setPad(const GamePadState& pad) { m_pad = pad; }

    // Every key and button up (focus lost, window gone).
    void releaseAll();

private:
    void press(int source, int code, int sideCode);
    void release(int source);

    std::array<std::uint16_t, 256> m_holders{};  // physical keys holding each code down
    std::array<bool, 256> m_pressedSinceSample{};
    std::unordered_map<int, std::pair<int, int>> m_heldSources;  // source -> (code, side code)
    bool m_foreground = true;
    bool m_mouseInside = true;
    int m_mouseX = 0;
    int m_mouseY = 0;
    GamePadState m_pad;
};

}  // namespace selvane
