/*
 * Turns platform events into polled input state. Each physical source holds at most one code plus
 * an optional side code, and a per-code counter tracks how many sources hold that code. A per-code
 * flag remembers presses until endSample clears it.
 */
#include "platform/DeviceState.h"

namespace selvane {

namespace {
// Codes index the 256-entry arrays, and 0 means no code, so valid codes run from 1 to 255.
bool validCode(int code) { return code > 0 && code < 256; }
}  // namespace

void DeviceState::apply(const PlatformEvent& event, int clientWidth, int clientHeight) {
    switch (event.type) {
    case PlatformEventType::KeyDown:
    case PlatformEventType::MouseButtonDown:
        press(event.source, event.code, event.sideCode);
        break;
    case PlatformEventType::KeyUp:
    case PlatformEventType::MouseButtonUp:
        release(event.source);
        break;
    case PlatformEventType::MouseMove:
        m_mouseX = event.x;
        m_mouseY = event.y;
        // Inside means x in [0, width) and y in [0, height): a move to x == clientWidth is
        // outside.
        m_mouseInside = event.x >= 0 && event.y >= 0 && event.x < clientWidth && event.y < clientHeight;
        break;
    case PlatformEventType::MouseEnter:
        m_mouseInside = true;
        break;
    case PlatformEventType::MouseLeave:
        m_mouseInside = false;
        break;
    case PlatformEventType::FocusGained:
        m_foreground = true;
        break;
    case PlatformEventType::FocusLost:
        // Key-up events of keys released while another window has the focus
        // never arrive; forget every held key now.
        m_foreground = false;
        releaseAll();
        break;
    default:
        break;
    }
}

void DeviceState::press(int source, int code, int sideCode) {
    // Skipping a source already held keeps the counters in step with releases. Otherwise
    // auto-repeat would raise m_holders and a single key-up could not bring it back to 0.
    if (!validCode(code) || m_heldSources.count(source)) return;  // auto-repeat or a duplicate
    if (!validCode(sideCode)) sideCode = 0;
    m_heldSources.emplace(source, std::make_pair(code, sideCode));
    ++m_holders[code];
    m_pressedSinceSample[code] = true;
    if (sideCode) {
        ++m_holders[sideCode];
        m_pressedSinceSample[sideCode] = true;
    }
}

void DeviceState::release(int source) {
    const auto found = m_heldSources.find(source);
    if (found == m_heldSources.end()) return;
    const auto [code, sideCode] = found->second;
    m_heldSources.erase(found);
    // These guards keep the unsigned counters from wrapping below 0.
    if (m_holders[code]) --m_holders[code];
    if (sideCode && m_holders[sideCode]) --m_holders[sideCode];
}

bool DeviceState::isKeyDown(int code) const {
    if (!validCode(code)) return false;
    return m_holders[code] > 0 || m_pressedSinceSample[code];
}

void DeviceState::endSample() { m_pressedSinceSample.fill(false); }

void DeviceState::releaseAll() {
    m_heldSources.clear();
    m_holders.fill(0);
}

}  // namespace selvane
