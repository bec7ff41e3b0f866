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
    void setSuppressed(bool on) override { m_touch.setSuppressed(on); }
    void setUseMultiTouch(int maxFingers) override { m_touch.setUseMultiTouch(maxFingers); }
    void setFlickSensitivity(int pixels) override { m_touch.setFlickSensitivity(pixels); }
    std::vector<Finger> fingers() override {
        std::vector<Finger> list;
        for (const auto& [id, point] : m_touch.touchPoints()) list.push_back({id.finger, point.x, point.y});
        return list;
    }
    bool isAvailable() override { return m_available; }
    void touchEvent(int kind, std::int64_t device, std::int64_t finger, int x, int y, std::uint32_t now) override;

    CSelvaneTouch& touch() { return m_touch; }

private:
    CSelvaneTouch m_touch;
    bool m_available;
};

}  // namespace selvane
