/*
 * Polls DeviceState into CInputBase's per-code states once per frame and keeps its own states for
 * the 64 pad codes. The mouse position is sampled lazily, at most once per frame. A touch-injected
 * point overrides it until the device pointer moves.
 */
#include "input/CInput.h"

#include "input/PadCodes.h"

namespace selvane {

CInput::CInput(DeviceState& devices) : m_devices(devices) {}

void CInput::update(std::uint32_t now) {
    CInputBase::update(now);
    for (int code = 0; code < inputcode::kKeyboardCount; ++code) {
        // Wheel codes are skipped. Codes driven by events, or with queued events, are not polled,
        // so polling never overwrites an injected state.
        if (code == inputcode::kWheelUp || code == inputcode::kWheelDown) continue;
        if (isHeldByEvents(code) || hasQueuedEvents(code)) continue;
        if (code == inputcode::kLeftButton && m_touchActive) continue;
        // The two button codes and codes 4–6 still poll while a text entry has the keyboard.
        const bool button = code == inputcode::kLeftButton || code == inputcode::kRightButton || (code >= 4 && code <= 6);
        const bool down = m_devices.isKeyDown(code) && (button || !m_keyboardTaken);
        setState(code, nextInputState(getState(code), down, now, getRepeatDelay(), pressTime(code)));
    }
    m_devices.endSample();
    const GamePadState& pad = m_devices.pad();
    for (int n = 0; n < 64; ++n) {
        m_padStates[n] = nextInputState(m_padStates[n], isPadInputDown(pad, n), now, getRepeatDelay(), m_padPressTimes[n]);
    }
    // Makes the first mouse query of the next frame sample again.
    m_mouseSampled = false;
}

void CInput::clearStates() {
    CInputBase::clearStates();
    m_padStates.fill(InputState::Up);
}

void CInput::clearStatesKeepingHeld() {
    clearStates();
    for (int code = 0; code < inputcode::kKeyboardCount; ++code)
        if (m_devices.isKeyDown(code)) setState(code, InputState::Down);
}

InputState CInput::getState(int code) const {
    if (code >= inputcode::kPadFirst && code < inputcode::kCount) return m_padStates[code - inputcode::kPadFirst];
    return CInputBase::getState(code);
}

bool CInput::accepts(int code) {
    if (code < 0 || code >= inputcode::kCount) return false;
    if (!m_devices.isForeground()) return false;
    if ((code == inputcode::kLeftButton || code == inputcode::kRightButton) && !m_devices.isMouseInside()) return false;
    return true;
}

bool CInput::isDecide(int code) {
    // A click injected by touch or script decides on its release; a real
    // button decides on its push.
    return hasQueuedEvents(code) ? isUpEdge(code) : isDownEdge(code);
}

bool CInput::isMouseInWindow() { return m_devices.isForeground() && m_devices.isMouseInside(); }

void CInput::sampleMouse() {
    if (m_mouseSampled) return;
    m_mouseSampled = true;
    if (!m_devices.isForeground()) {
        // In the background both points read -1, -1.
        m_mouseClientPoint = {-1, -1};
        m_mousePoint = {-1, -1};
        return;
    }
    const ClientPoint device{m_devices.mouseX(), m_devices.mouseY()};
    // The injected point stands while the device still reports the position it had when the point
    // was injected.
    if (m_injectedPoint && device == m_mouseAtInjection) {
        CInputBase::setMouseClientPoint(*m_injectedPoint);
        return;
    }
    m_injectedPoint.reset();
    m_mouseClientPoint = device;
    m_mousePoint = gameFromClient(m_mouseClientPoint);
}

GamePoint CInput::getMousePoint() {
    sampleMouse();
    return m_mousePoint;
}

ClientPoint CInput::getMouseClientPoint() {
    sampleMouse();
    return m_mouseClientPoint;
}

void CInput::setMouseClientPoint(ClientPoint point) {
    // An injected point (touch) stands until the mouse itself moves.
    CInputBase::setMouseClientPoint(point);
    // Marks this frame as sampled, so a later query in the same frame does not overwrite the
    // injected point.
    m_mouseSampled = true;
    m_injectedPoint = point;
    m_mouseAtInjection = {m_devices.mouseX(), m_devices.mouseY()};
}

}  // namespace selvane
