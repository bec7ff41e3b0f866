#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "input/InputPoint.h"

namespace selvane {

// A finger: the touch device it is on and the device's id for it. Fingers
// of two devices may share an id, so both make the key.
struct TouchId {
    std::int64_t device = 0;
    std::int64_t finger = 0;
    auto operator<=>(const TouchId&) const = default;
};

// Gesture recognition over touch-down, move and up events, independent of
// where the touches come from: one finger, two or three fingers held, a
// flick in one of four directions and a touch hold. Points are window client
// pixels, times milliseconds of the engine clock.
class CMultiTouchBase {
public:
    enum Flick : int { FlickUp = 0, FlickRight = 1, FlickDown = 2, FlickLeft = 3 };

    virtual ~CMultiTouchBase() = default;

    // Touch-hold detection, once per frame.
    void update(std::uint32_t now);
    ClientPoint getPoint() const { return m_primary; }
    int touchCount() const { return static_cast<int>(m_touches.size()); }
    std::map<TouchId, ClientPoint> touchPoints() const;
    // A negative maximum: no limit.
    void setUseMultiTouch(int maxFingers) { m_maxFingers = maxFingers; }
    void setUseTouchHold(bool on) { m_touchHold = on; }
    // Distance a flick must exceed; negative switches flicks off.
    void setFlickSensitivity(int pixels) { m_flickSensitivity = pixels; }

    void touchDown(TouchId id, ClientPoint point, std::uint32_t time);
    void touchMove(TouchId id, ClientPoint point, std::uint32_t time);
    void touchUp(TouchId id, ClientPoint point, std::uint32_t time);
    // Lifts every finger (the window lost the focus and will not report
    // their ends).
    void releaseAll(std::uint32_t now);

protected:
    virtual void onTouchBegin(int) {}
    virtual void onHold() {}
    virtual void onMove() {}
    virtual void onTouchEnd(int) {}
    virtual void onFlick(int, ClientPoint) {}

private:
    struct TrailPoint {
        ClientPoint point;
        std::uint32_t time = 0;
    };
    struct Touch {
        ClientPoint current, start;
        std::uint32_t updated = 0, downTime = 0;
        std::deque<TrailPoint> trail;
    };

    std::map<TouchId, Touch> m_touches;
    ClientPoint m_primary{-1, -1};
    int m_fingers = 0;
    std::uint32_t m_lastDown = 0;
    bool m_consumed = false;
    int m_maxFingers = -1;
    bool m_touchHold = false;
    int m_flickSensitivity = 40;
};

}  // namespace selvane
