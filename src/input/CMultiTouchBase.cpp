/*
 * Turns raw touch-down, move and up events into gesture callbacks. touchDown counts fingers that
 * land close together into one gesture, touchMove records a bounded trail and tracks a lone
 * finger, touchUp detects flicks and reports the gesture's end when the last finger lifts, and
 * update detects a hold. A recognized hold sets m_consumed, which suppresses further callbacks
 * until every finger is up.
 */
#include "input/CMultiTouchBase.h"

#include <cstdlib>

namespace selvane {

namespace {
// At most this many earlier positions are kept per finger; older ones are dropped from the front.
constexpr std::size_t kTrailLength = 99;
constexpr std::uint32_t kJoinTime = 499;     // a further finger joins the gesture within this
constexpr std::uint32_t kFlickTime = 500;    // a flick is over within this
constexpr std::uint32_t kHoldTime = 1000;    // a still finger holds after this
constexpr int kHoldSlack = 10;               // pixels a holding finger may wander
}  // namespace

std::map<TouchId, ClientPoint> CMultiTouchBase::touchPoints() const {
    std::map<TouchId, ClientPoint> points;
    for (const auto& [id, touch] : m_touches) points[id] = touch.current;
    return points;
}

void CMultiTouchBase::touchDown(TouchId id, ClientPoint point, std::uint32_t time) {
    // A finger over the limit is not stored at all, so its later moves and up are ignored.
    if (m_maxFingers >= 0 && m_fingers >= m_maxFingers) return;
    Touch& touch = m_touches[id];
    touch = Touch{point, point, time, time, {}};
    // During a consumed gesture the finger is tracked but starts nothing.
    if (m_consumed) return;
    const int n = touchCount();
    if (n == 1) {
        m_fingers = 1;
        m_primary = point;
    } else if (time - m_lastDown <= kJoinTime) {
        m_fingers = n;
        m_primary = {-1, -1};
    } else {
        m_lastDown = time;
        return;
    }
    onTouchBegin(n);
    m_lastDown = time;
}

void CMultiTouchBase::touchMove(TouchId id, ClientPoint point, std::uint32_t time) {
    const auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    Touch& touch = it->second;
    // The trail stores the previous position and its time before the new one replaces it.
    touch.trail.push_back({touch.current, touch.updated});
    if (touch.trail.size() > kTrailLength) touch.trail.pop_front();
    touch.current = point;
    touch.updated = time;
    // Only a lone finger moves the primary point and reports a move.
    if (m_consumed || m_touches.size() != 1) return;
    m_primary = point;
    onMove();
}

void CMultiTouchBase::touchUp(TouchId id, ClientPoint, std::uint32_t time) {
    const auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    const Touch& touch = it->second;
    bool flicked = false;
    // A flick needs a one-finger gesture lasting at most 500 ms and compares the current point
    // with the oldest trail point. Example: from (100, 200) to (160, 210): dx 60 beats dy 10 and
    // exceeds 40, so FlickRight.
    if (!m_consumed && m_flickSensitivity >= 0 && m_fingers == 1 && !touch.trail.empty() &&
        time - touch.downTime <= kFlickTime) {
        const ClientPoint from = touch.trail.front().point;
        if (from.x >= 0 && from.y >= 0) {
            const int dx = touch.current.x - from.x, dy = touch.current.y - from.y;
            if (std::abs(dy) < std::abs(dx) && std::abs(dx) > m_flickSensitivity) {
                onFlick(dx <= 0 ? FlickLeft : FlickRight, from);
                flicked = true;
            } else if (std::abs(dy) > m_flickSensitivity) {
                onFlick(dy <= 0 ? FlickUp : FlickDown, from);
                flicked = true;
            }
        }
    }
    m_touches.erase(it);
    // Only the last finger up ends the gesture.
    if (!m_touches.empty()) return;
    if (m_consumed) {
        m_consumed = false;  // the gesture is over
        return;
    }
    // A flick replaces the end callback for its gesture.
    if (!flicked) onTouchEnd(m_fingers);
    m_fingers = 0;
}

void CMultiTouchBase::releaseAll(std::uint32_t now) {
    while (!m_touches.empty()) touchUp(m_touches.begin()->first, {-1, -1}, now);
}

// A hold needs one finger held for over 1000 ms whose start, present place and every trail point
// lie within 10 pixels.
void CMultiTouchBase::update(std::uint32_t now) {
    if (m_consumed || !m_touchHold || m_fingers != 1 || m_touches.empty()) return;
    const Touch& touch = m_touches.begin()->second;
    if (now - touch.downTime <= kHoldTime) return;
    auto near = [&](ClientPoint p) {
        return std::abs(p.x - touch.start.x) <= kHoldSlack && std::abs(p.y - touch.start.y) <= kHoldSlack;
    };
    // The finger's present place counts too: one that slid away in a single
    // move and rests there is no hold.
    if (!near(touch.current)) return;
    for (const TrailPoint& p : touch.trail)
        if (!near(p.point)) return;
    onHold();
    // Zeroing m_fingers and consuming means the later up reports no end or flick.
    m_consumed = true;
    m_fingers = 0;
}

}  // namespace selvane
