#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "input/InputCodes.h"
#include "input/InputPoint.h"

namespace selvane {

// Per-code states of the keyboard codes 0-255 with their event queues (touch
// and scripts inject pushes and releases that drain one state per frame) and
// the mouse position. Codes outside 0-255 read as false here; CInput adds the
// game pad and the devices.
class CInputBase {
public:
    CInputBase();
    virtual ~CInputBase();
    CInputBase(const CInputBase&) = delete;
    CInputBase& operator=(const CInputBase&) = delete;

    // The first input object constructed in the process (null when gone).
    static CInputBase* first();

    // Once per frame: every code with queued events takes the next one.
    virtual void update(std::uint32_t now);
    virtual void clearStates();

    // Pushed this frame or auto-repeating.
    virtual bool isPush(int code);
    virtual bool isDown(int code);
    virtual bool isDownEdge(int code);
    virtual bool isUpEdge(int code);
    virtual bool isDecide(int code) = 0;
    // Inclusive game-coordinate rectangle.
    virtual bool isMouseInRect(float left, float top, float right, float bottom);
    virtual bool isMouseInWindow() { return true; }
    virtual GamePoint getMousePoint();
    virtual ClientPoint getMouseClientPoint();

    std::uint32_t getRepeatDelay() const { return m_repeatDelay; }
    void setRepeatDelay(std::uint32_t milliseconds) { m_repeatDelay = milliseconds; }
    float getMouseScale() const { return m_mouseScale; }
    void setMouseScale(float scale) { m_mouseScale = scale; }
    float getMouseOffsetX() const { return m_mouseOffsetX; }
    float getMouseOffsetY() const { return m_mouseOffsetY; }
    void setMouseOffsetX(float x) { m_mouseOffsetX = x; }
    void setMouseOffset(float x, float y) { m_mouseOffsetX = x; m_mouseOffsetY = y; }

    // Injection: each first drops the queued plain up and down states of the
    // code (queued edges stay so that no push or release is lost).
    void setKey(int code, bool down);
    void click(int code);
    void resetKey(int code);
    virtual void setMouseClientPoint(ClientPoint point);

    // A wheel notch from the window: 136 (up) or 137 (down) becomes pushed
    // until the first query reads it.
    void setWheel(bool up);

    // Game <-> client coordinates: game = (client - offset) * scale.
    GamePoint gameFromClient(ClientPoint client) const;
    ClientPoint clientFromGame(GamePoint game) const;

    // The state of a code (Up for codes this object does not know).
    virtual InputState getState(int code) const;

protected:
    // Whether a query for the code may answer at all (CInput adds the
    // foreground and mouse-inside rules).
    virtual bool accepts(int code);
    bool hasQueuedEvents(int code) const;
    bool isHeldByEvents(int code) const;
    void setState(int code, InputState state) { m_states[code] = state; }
    std::uint32_t& pressTime(int code) { return m_pressTimes[code]; }

    GamePoint m_mousePoint{-1, -1};
    ClientPoint m_mouseClientPoint{-1, -1};

private:
    // Reading a wheel code through a push or down query consumes the notch.
    InputState readConsuming(int code);
    void dropPlainQueuedStates(int code);

    std::uint32_t m_repeatDelay = 500;
    float m_mouseScale = 1.0f;
    float m_mouseOffsetX = 0;
    float m_mouseOffsetY = 0;
    std::array<InputState, inputcode::kKeyboardCount> m_states{};
    std::array<std::uint32_t, inputcode::kKeyboardCount> m_pressTimes{};
    std::array<std::deque<InputState>, inputcode::kKeyboardCount> m_queues;
    std::array<bool, inputcode::kKeyboardCount> m_heldByEvents{};
};

}  // namespace selvane
