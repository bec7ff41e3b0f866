#pragma once

#include <cstdint>
#include <memory>

namespace selvane {

// The engine's millisecond clock. now() is monotonic and never 0, because 0
// means "not started yet" for the pacer, tweens and animations.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint32_t now() = 0;
    virtual void sleep(std::uint32_t milliseconds) = 0;
    // Called by the pacer once at the start of every frame, before now().
    virtual void beginFrame() {}
    // A virtual clock moves only with the frames: nothing is ever late or
    // early against it, so the pacer neither sleeps nor skips draws.
    virtual bool isVirtual() const { return false; }
};

// The system's monotonic clock; sleep really sleeps.
std::unique_ptr<IClock> createSystemClock();

// A virtual clock for deterministic runs: every beginFrame() advances it by
// exactly 1000/60 ms (whole milliseconds 16, 17, 17, ... carrying the
// fraction), it starts at 1, and sleep() returns at once without moving it.
class CFixedStepClock final : public IClock {
public:
    std::uint32_t now() override { return m_now; }
    void sleep(std::uint32_t) override {}
    void beginFrame() override;
    bool isVirtual() const override { return true; }

private:
    std::uint32_t m_now = 1;
    std::uint32_t m_thirds = 0;  // the fraction carried over, in thirds of a millisecond
};

}  // namespace selvane
