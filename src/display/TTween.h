#pragma once

#include <functional>
#include <utility>

#include "display/Easing.h"
#include "display/ITween.h"

namespace selvane {

// One numeric property moved from `from` to `to` with an easing curve,
// after a delay, repeated or bounced back and forth. T is float for layer
// properties and int for the rule transition. A start of 0 means "not
// started": the engine clock never reads 0.
template <class T>
class TTween : public ITween {
public:
    using Setter = std::function<void(T)>;

    TTween(double from, double to, int duration, Setter setter)
        : m_from(from), m_to(to), m_duration(duration < 0 ? 0 : duration), m_setter(std::move(setter)) {}

    int ease = EaseNone;
    double param1 = 0, param2 = 0;
    int delay = 0;
    int repeat = 0;     // further cycles, −1 endless
    int yoyo = 0;       // further reversed cycles when repeat is 0, −1 endless
    int loopDelay = 0;
    std::function<void()> onFinish;

    bool update(std::uint32_t now) override {
        if (m_finished) return true;
        if (m_start == 0) {
            m_start = now + static_cast<std::uint32_t>(delay);
            m_end = m_start + static_cast<std::uint32_t>(m_duration);
        }
        // A cycle of 0 ms ends at its start, so a 0 ms tween queued behind
        // another ends in the same frame instead of resting one frame on from.
        if (now <= m_start && now < m_end) {
            apply(m_from);
            return false;
        }
        if (now >= m_end) {
            if (repeat == 0 && yoyo == 0) {
                finish();
                return true;
            }
            const std::uint32_t over = now - m_end;
            const std::uint32_t carry = over < static_cast<std::uint32_t>(m_duration) ? over : 0;
            m_start = now + static_cast<std::uint32_t>(loopDelay) - carry;
            m_end = m_start + static_cast<std::uint32_t>(m_duration);
            if (repeat != 0) {
                if (repeat != -1) --repeat;
            } else {
                if (yoyo != -1) --yoyo;
                std::swap(m_from, m_to);
                m_reversed = !m_reversed;
            }
            if (now <= m_start) {
                apply(m_from);
                return false;
            }
        }
        apply(selvane::ease(ease, static_cast<double>(now - m_start), m_from, m_to - m_from, m_duration, param1, param2));
        return false;
    }

    void stop() override { m_finished = true; }

    void finish() override {
        if (m_finished) return;
        m_finished = true;
        apply(m_to);
        if (onFinish) {
            // The action may drop the last owner of this tween's target.
            auto action = std::move(onFinish);
            action();
        }
    }

    bool isFinished() const { return m_finished; }
    bool isReversed() const { return m_reversed; }
    bool isEndless() const override { return repeat == -1 || (repeat == 0 && yoyo == -1); }
    double from() const { return m_from; }
    double to() const { return m_to; }
    int duration() const { return m_duration; }
    std::uint32_t start() const { return m_start; }
    std::uint32_t end() const { return m_end; }
    // The value a finite tween rests on: an odd number of reversed cycles
    // comes back to the start value.
    double finalValue() const { return repeat == 0 && yoyo > 0 && yoyo % 2 == 1 ? m_from : m_to; }

private:
    void apply(double value) {
        // int: truncated toward zero; float: single precision.
        m_setter(static_cast<T>(value));
    }

    double m_from, m_to;
    int m_duration;
    std::uint32_t m_start = 0, m_end = 0;
    bool m_reversed = false;
    bool m_finished = false;
    Setter m_setter;
};

}  // namespace selvane
