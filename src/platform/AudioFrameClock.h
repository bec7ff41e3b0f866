#pragma once

#include <cstdint>

namespace selvane {

// Output frames owed for the engine clock's progress: (now − last) × rate ÷
// 1000, with the remainder carried so that no fraction of a frame is lost
// over a long run. The first call only sets the start.
class CAudioFrameClock {
public:
    explicit CAudioFrameClock(int rate) : m_rate(static_cast<std::uint64_t>(rate)) {}

    std::uint32_t framesUntil(std::uint32_t now) {
        if (!m_started) {
            m_started = true;
            m_last = now;
            return 0;
        }
        const std::uint64_t scaled = static_cast<std::uint64_t>(now - m_last) * m_rate + m_carry;
        m_last = now;
        m_carry = scaled % 1000;
        return static_cast<std::uint32_t>(scaled / 1000);
    }

private:
    std::uint64_t m_rate;
    std::uint64_t m_carry = 0;
    std::uint32_t m_last = 0;
    bool m_started = false;
};

}  // namespace selvane
