#include <chrono>
#include <thread>

#include "platform/IClock.h"

namespace selvane {

namespace {

class CSystemClock final : public IClock {
public:
    std::uint32_t now() override {
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        // Starts at 1 and skips 0 when the 32-bit count wraps after 49 days.
        const auto value = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 1);
        return value == 0 ? 1 : value;
    }
    void sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<IClock> createSystemClock() { return std::make_unique<CSystemClock>(); }

void CFixedStepClock::beginFrame() {
    // 1000/60 = 16 + 2/3 ms: count in thirds so that no rounding drift builds up.
    m_thirds += 50;
    m_now += m_thirds / 3;
    m_thirds %= 3;
    if (m_now == 0) m_now = 1;
}

}  // namespace selvane
