#pragma once

#include <cstdio>
#include <memory>

#include "app/IGameEngine.h"
#include "input/CKeyConfig.h"
#include "input/CMouseCursor.h"
#include "input/CSelvaneInput.h"

namespace selvane {

class CMainWindow;

// The engine core until the scenario runner exists: boots when the boot
// scenario can be opened, then runs frames that update the input layer and
// nothing else. With a trace stream it writes one line per role fired, so
// that automated runs can check their scripted input.
class CNullGameEngine final : public IGameEngine {
public:
    explicit CNullGameEngine(CMainWindow& window);

    void setTrace(std::FILE* trace) { m_trace = trace; }

    bool boot() override;
    void update(std::uint32_t frameTime) override;
    void reducedUpdate(std::uint32_t) override {}
    bool isExiting() const override { return false; }
    bool isSkipping() const override { return false; }
    void shutdown() override {}
    bool queryWindowButton(WindowButton) override { return false; }
    void resize(int, int) override {}
    bool usesSoftwareRenderer() const override { return m_softwareRenderer; }
    bool keepsMaximizedWindow() const override { return false; }
    void onMouseMove() override { m_cursor.onMouseMove(m_frameTime); }
    void onWheel(int notches) override { m_input.setWheel(notches > 0); }
    void onExpose() override {}
    void present() override {}
    CInputBase* getInput() override { return &m_input; }

    CSelvaneInput& input() { return m_input; }
    CKeyConfig& keyConfig() { return m_keyConfig; }
    CMouseCursor& cursor() { return m_cursor; }

private:
    CSelvaneInput m_input;
    CKeyConfig m_keyConfig;
    CMouseCursor m_cursor;
    std::uint32_t m_frameTime = 0;
    bool m_softwareRenderer = false;
    std::FILE* m_trace = nullptr;
    long long m_frame = 0;
};

}  // namespace selvane
