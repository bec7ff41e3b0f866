#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/CGameApplication.h"
#include "app/CGameWindow.h"
#include "app/IGameEngine.h"

namespace selvane {

class CScriptedInput;

// The game's main window: owns the engine, runs the frame loop and turns the
// desktop's window events into engine notifications (close and the other
// window buttons with the game's veto, Alt+Enter, the wheel, the screen-saver
// mode that ends on any input).
class CMainWindow : public CGameApplication, public CGameWindow {
public:
    using EngineFactory = std::function<std::unique_ptr<IGameEngine>(CMainWindow& window)>;

    enum class CreateFailure { None, NoDisplay, Window, DesktopTooSmall, Boot };

    static constexpr const char* kDesktopTooSmallMessage = "デスクトップ解像度が不足しているため起動できません。";

    CMainWindow(std::unique_ptr<IPlatformWindow> platform, std::shared_ptr<CFps> fps);
    ~CMainWindow() override;

    // Creates the window, the engine (through the factory) and boots it.
    // Returns true on failure; getCreateFailure() tells which step failed.
    // Reads "ini.FixedAspectRatio" and "ini.ScreenSaver" from the
    // configuration store.
    bool create(int x, int y, int width, int height, std::string_view title, const PlatformWindowStyle& style,
                const EngineFactory& engineFactory);
    CreateFailure getCreateFailure() const { return m_createFailure; }

    // Automation: end through the normal shutdown after this many updates;
    // feed scripted input (not owned; must outlive the loop).
    void setFrameLimit(std::optional<std::int64_t> frames) { m_frameLimit = frames; }
    void setScriptedInput(const CScriptedInput* script) { m_script = script; }
    std::int64_t getFrameCount() const { return m_frameCount; }

    void setScreenSaver(bool on) { m_screenSaver = on; }
    IGameEngine* getEngine() { return m_engine.get(); }

    // Closes the window through the engine's shutdown at the next event pump
    // (no veto).
    void postDestroy() { m_destroyPending = true; }
    bool isQuitting() const { return m_quit; }

    void update() override;
    void render() override;
    // Handles pending events once (also what run() does each frame).
    bool pumpMessages() override;

    // The engine's maximize: full screen on or off (or a kept maximised
    // window), then the engine adapts to the client size. fromToggle: Alt+Enter
    // or the scenario's fullscreen command, which always toggle.
    void maximizeEngine(bool fromToggle);

protected:
    bool onMessage(const PlatformEvent& event) override;

private:
    // A main window is only ever made together with its engine.
    using CWindow::create;

    void onDestroy();
    bool onKeyDown(const PlatformEvent& event);
    void injectScriptedInput();

    std::unique_ptr<IGameEngine> m_engine;
    CreateFailure m_createFailure = CreateFailure::None;
    bool m_screenSaver = false;
    std::optional<std::pair<int, int>> m_screenSaverStart;
    bool m_toggling = false;
    bool m_destroyPending = false;
    bool m_shutdownDone = false;
    bool m_quit = false;
    std::optional<std::int64_t> m_frameLimit;
    std::int64_t m_frameCount = 0;
    const CScriptedInput* m_script = nullptr;
};

}  // namespace selvane
