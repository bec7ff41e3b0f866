/*
 * Drives per-code input states for the keyboard range plus the mouse position. Injection calls
 * (setKey, click, resetKey) append states to a per-code queue, update moves one queued state per
 * code into m_states each frame, and the is* queries read m_states through accepts. Wheel codes
 * skip the queue: setWheel writes the state directly, and the first push, down or down-edge query
 * resets it. The mouse position is kept twice, as the client point given and the game point
 * derived from it with the current offset and scale.
 */
#include "input/CInputBase.h"

#include <algorithm>
#include <cmath>

namespace selvane {

namespace {
// Set by the first constructor that finds it null and cleared only by that object's destructor, so
// an object built after the first is gone becomes first.
CInputBase* g_first = nullptr;

bool isKeyboardCode(int code) { return code >= 0 && code < inputcode::kKeyboardCount; }
bool isWheelCode(int code) { return code == inputcode::kWheelUp || code == inputcode::kWheelDown; }
}  // namespace

CInputBase::CInputBase() {
    if (!g_first) g_first = this;
}

CInputBase::~CInputBase() {
    if (g_first == this) g_first = nullptr;
}

CInputBase* CInputBase::first() { return g_first; }

// The time is not used here; each call advances a code by exactly one queued state, so a click
// (Pushed, Released, Up) takes three frames to play out.
void CInputBase::update(std::uint32_t) {
    for (int code = 0; code < inputcode::kKeyboardCount; ++code) {
        auto& queue = m_queues[code];
        if (queue.empty()) continue;
        m_states[code] = queue.front();
        queue.pop_front();
    }
}

// Also discards every pending queued state and the event-held flags, so an injected press still
// waiting in a queue is lost.
void CInputBase::clearStates() {
    m_states.fill(InputState::Up);
    for (auto& queue : m_queues) queue.clear();
    m_heldByEvents.fill(false);
}

InputState CInputBase::getState(int code) const {
    return isKeyboardCode(code) ? m_states[code] : InputState::Up;
}

bool CInputBase::accepts(int code) { return isKeyboardCode(code); }

bool CInputBase::hasQueuedEvents(int code) const { return isKeyboardCode(code) && !m_queues[code].empty(); }

bool CInputBase::isHeldByEvents(int code) const { return isKeyboardCode(code) && m_heldByEvents[code]; }

// Only wheel codes are reset; keyboard codes keep their state until update replaces it, so a wheel
// notch answers true to just one push, down or down-edge query.
InputState CInputBase::readConsuming(int code) {
    const InputState state = getState(code);
    if (isWheelCode(code) && state != InputState::Up) m_states[code] = InputState::Up;
    return state;
}

// Held counts as a push (auto-repeat) while a plain Down does not.
bool CInputBase::isPush(int code) {
    if (!accepts(code)) return false;
    const InputState state = readConsuming(code);
    return state == InputState::Pushed || state == InputState::Held;
}

bool CInputBase::isDown(int code) {
    if (!accepts(code)) return false;
    const InputState state = readConsuming(code);
    return state == InputState::Pushed || state == InputState::Down || state == InputState::Held;
}

bool CInputBase::isDownEdge(int code) {
    if (!accepts(code)) return false;
    return readConsuming(code) == InputState::Pushed;
}

bool CInputBase::isUpEdge(int code) {
    if (!accepts(code)) return false;
    // Uses getState, not readConsuming, so asking for an up edge never consumes a wheel notch.
    return getState(code) == InputState::Released;
}

bool CInputBase::isMouseInRect(float left, float top, float right, float bottom) {
    const GamePoint point = getMousePoint();
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

GamePoint CInputBase::getMousePoint() { return m_mousePoint; }

ClientPoint CInputBase::getMouseClientPoint() { return m_mouseClientPoint; }

void CInputBase::setMouseClientPoint(ClientPoint point) {
    m_mouseClientPoint = point;
    // (-1, -1) marks no mouse and is kept as is; with offset 10 and scale 2 it would otherwise map
    // to (-22, -22).
    m_mousePoint = point == ClientPoint{-1, -1} ? GamePoint{-1, -1} : gameFromClient(point);
}

GamePoint CInputBase::gameFromClient(ClientPoint client) const {
    // Example: offset 100, scale 0.5, client x 300 gives (300 - 100) * 0.5 = 150.
    return {(float(client.x) - m_mouseOffsetX) * m_mouseScale, (float(client.y) - m_mouseOffsetY) * m_mouseScale};
}

ClientPoint CInputBase::clientFromGame(GamePoint game) const {
    // A zero scale (display not set up) maps like 1 instead of dividing by 0.
    const float scale = m_mouseScale != 0 ? m_mouseScale : 1.0f;
    // Inverse of gameFromClient: game x 150 / 0.5 + 100 = 300; floor rounds toward negative
    // infinity, so fractional results move left or up.
    return {int(std::floor(game.x / scale + m_mouseOffsetX)), int(std::floor(game.y / scale + m_mouseOffsetY))};
}

// Pushed, Released and Held stay queued; only the plain states are dropped.
void CInputBase::dropPlainQueuedStates(int code) {
    auto& queue = m_queues[code];
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](InputState s) { return s == InputState::Up || s == InputState::Down; }),
                queue.end());
}

void CInputBase::setKey(int code, bool down) {
    if (!isKeyboardCode(code)) return;
    // Dropping first lets the edge check below see the last edge rather than a trailing plain
    // state.
    dropPlainQueuedStates(code);
    auto& queue = m_queues[code];
    // Judge by the state the queue will end in, not only the current one: a
    // release injected right after a push still queued must not be dropped,
    // or the code would stay held by events for ever.
    const InputState last = queue.empty() ? m_states[code] : queue.back();
    const bool isDownNow = last == InputState::Pushed || last == InputState::Down || last == InputState::Held;
    // Example: a release while the queue holds Pushed, Down: Down is dropped, the last state is
    // Pushed, so the queue becomes Pushed, Released, Up.
    if (down && !isDownNow) {
        queue.push_back(InputState::Pushed);
        queue.push_back(InputState::Down);
    } else if (!down && isDownNow) {
        queue.push_back(InputState::Released);
        queue.push_back(InputState::Up);
    }
    // Records the requested state even when nothing was queued because the code was already in it.
    m_heldByEvents[code] = down;
}

// Queued whatever the current state is, with no Down between, so isDown is true only on the Pushed
// frame.
void CInputBase::click(int code) {
    if (!isKeyboardCode(code)) return;
    dropPlainQueuedStates(code);
    auto& queue = m_queues[code];
    queue.push_back(InputState::Pushed);
    queue.push_back(InputState::Released);
    queue.push_back(InputState::Up);
}

// Discards queued edges too; the single Up makes the next update set the code up.
void CInputBase::resetKey(int code) {
    if (!isKeyboardCode(code)) return;
    m_queues[code].clear();
    m_queues[code].push_back(InputState::Up);
    m_heldByEvents[code] = false;
}

// Bypasses the queue, so the notch is visible at once, before update; several notches before a
// read collapse into one.
void CInputBase::setWheel(bool up) { m_states[up ? inputcode::kWheelUp : inputcode::kWheelDown] = InputState::Pushed; }

}  // namespace selvane
