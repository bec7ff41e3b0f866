#pragma once

#include "input/CSelvaneTouch.h"
#include "script/RunnerSubsystems.h"

namespace selvane {

// The touch layer as the runner drives it: fingers from the window become
// gestures and input codes; the runner switches touch hold and reads whether
// a touch screen is there.
class RunnerTouch final : public IRunnerTouch {
public:
    explicit RunnerTouch(bool available) : m_available(available) {}

    void update(std::uint32_t now) override { m_touch.update(now); }
    void setUseTouchHold(bool on) override { m_touch.setUseTouchHold(on); }
    bool isAvailable() override { return m_available; }
    void touchEvent(int kind, std::int64_t device, std::int64_t finger, int x, int y, std::uint32_t now) override;

    CSelvaneTouch& touch() { return m_touch; }

private:
    CSelvaneTouch m_touch;
    bool m_available;
};

}  // namespace selvane
