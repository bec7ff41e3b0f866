#pragma once

#include <array>
#include <optional>

#include "input/CInputBase.h"
#include "platform/DeviceState.h"

namespace selvane {

// The input of the game window: polls the keyboard, mouse and game pad state
// of the window's devices once per frame, adds the pad codes 256-319 and the
// foreground rule (nothing reads as pressed while another window is in front,
// and the mouse buttons not while the pointer is outside the client area).
class CInput : public CInputBase {
public:
    explicit CInput(DeviceState& devices);

    void update(std::uint32_t now) override;
    void clearStates() override;
    // clearStates, except that keys and buttons held now count as held down,
    // not as fresh presses, until they are released: the key that answered
    // a dialog does not act again in the game.
    void clearStatesKeepingHeld();
    bool isDecide(int code) override;
    bool isMouseInWindow() override;
    GamePoint getMousePoint() override;
    ClientPoint getMouseClientPoint() override;
    void setMouseClientPoint(ClientPoint point) override;
    InputState getState(int code) const override;

    // Code 1 keeps its injected state while a touch is in progress.
    void setTouchActive(bool active) { m_touchActive = active; }
    // While a text entry has the keyboard, keys read as released (typing a
    // name must not start auto mode or skipping); the mouse and pad stay.
    void setKeyboardTaken(bool taken) { m_keyboardTaken = taken; }
    bool isKeyboardTaken() const { return m_keyboardTaken; }

protected:
    bool accepts(int code) override;

private:
    void sampleMouse();

    DeviceState& m_devices;
    bool m_touchActive = false;
    bool m_keyboardTaken = false;
    bool m_mouseSampled = false;
    // A point injected by touch stands until the mouse itself moves: the
    // tap's release frame must still point where the finger was.
    std::optional<ClientPoint> m_injectedPoint;
    ClientPoint m_mouseAtInjection;
    std::array<InputState, 64> m_padStates{};
    std::array<std::uint32_t, 64> m_padPressTimes{};
};

}  // namespace selvane
