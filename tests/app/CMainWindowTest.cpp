/*
 * Drives CMainWindow on the headless platform with a fake engine that records every call and
 * answers queries as each test sets. Events are injected into the platform window and handled at
 * once by pumpMessages(). Window creation goes through a factory, and an optional `prepare` step
 * adjusts the engine before boot. The tests cover close and termination paths, Alt+Enter and
 * Alt+F4, wheel filtering, screen-saver mode, vetoes, full screen versus maximise,
 * software-renderer limits, desktop clamping, aspect correction, hook order, skipping, scripted
 * input and booting a real CSelvane. CDynamicVariables is process-wide, so each test starts and
 * ends with it cleared.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <vector>

#include "app/CMainWindow.h"
#include "script/CSelvane.h"
#include "config/CDynamicVariables.h"
#include "input/CScriptedInput.h"
#include "input/CSelvaneInput.h"
#include "platform/TerminationSignal.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// Records what the window tells the engine and answers as the test says.
class FakeEngine final : public IGameEngine {
public:
    // The input object reads the owner window's platform devices. That is why the engine is built
    // from the window passed to the factory.
    explicit FakeEngine(CMainWindow& window) : input(window.platform().devices()) {}

    // Returning true reports a failed boot, which create() passes on as its own failure.
    bool boot() override { return failBoot; }
    void update(std::uint32_t frameTime) override {
        input.update(frameTime);
        ++updates;
        if (onUpdate) onUpdate();
    }
    void reducedUpdate(std::uint32_t) override {}
    bool isExiting() const override { return exiting; }
    bool isSkipping() const override { return skipping; }
    void shutdown() override { ++shutdowns; }
    // Every query is recorded in order. Any entry in `vetoes` refuses the button, whatever its
    // bool, because only the key's presence is counted.
    bool queryWindowButton(WindowButton button) override {
        queries.push_back(button);
        return vetoes.count(button) > 0;
    }
    void resize(int width, int height) override { resizes.push_back({width, height}); }
    bool usesSoftwareRenderer() const override { return software; }
    bool keepsMaximizedWindow() const override { return keepMaximized; }
    void onMouseMove() override { ++mouseMoves; }
    void onWheel(int notches) override { wheels.push_back(notches); }
    void onExpose() override {}
    void present() override { ++presents; }
    CInputBase* getInput() override { return &input; }

    CSelvaneInput input;
    bool failBoot = false, exiting = false, skipping = false, software = false, keepMaximized = false;
    std::map<WindowButton, bool> vetoes;
    std::vector<WindowButton> queries;
    std::vector<PlatformSize> resizes;
    std::vector<int> wheels;
    int updates = 0, shutdowns = 0, mouseMoves = 0, presents = 0;
    std::function<void()> onUpdate;
};

class MainWindowTest : public ::testing::Test {
protected:
    // Settings such as ini.ScreenSaver live in the singleton store. Clearing it on both sides
    // keeps one test's settings out of the next.
    void SetUp() override { CDynamicVariables::instance().clear(); }
    void TearDown() override { CDynamicVariables::instance().clear(); }

    // Creates a headless main window with a fake engine the test can adjust
    // before boot through `prepare`.
    bool open(int width = 640, int height = 480, PlatformWindowStyle style = {},
              std::function<void(FakeEngine&)> prepare = {}) {
        // Replaces any earlier window, so a test may call open() several times. Each window gets
        // the fixed-step clock, so no frame waits on real time.
        window = std::make_unique<CMainWindow>(createPlatformWindow({.headless = true}), std::make_shared<CFps>(clock));
        // Returns create()'s result, true on failure. `prepare` runs on the engine before the
        // factory returns it, so settings like failBoot are in place before boot.
        return window->create(kCentredPosition, kCentredPosition, width, height, "", style, [&](CMainWindow& owner) {
            auto made = std::make_unique<FakeEngine>(owner);
            engine = made.get();
            if (prepare) prepare(*made);
            return made;
        });
    }
    // Pumping right after injecting delivers the event synchronously, so the test can check its
    // effect on the next line.
    void send(const PlatformEvent& event) {
        window->platform().injectEvent(event);
        window->pumpMessages();
    }
    void key(PlatformEventType type, int code) { send({.type = type, .code = code, .source = code}); }

    CFixedStepClock clock;
    std::unique_ptr<CMainWindow> window;
    FakeEngine* engine = nullptr;
};

// A vetoed close leaves the window open with no shutdown. An unvetoed close quits and shuts down
// once. After postDestroy the pump reports the end without a second shutdown, and both close
// requests were put to the engine.
TEST_F(MainWindowTest, AVetoedCloseKeepsTheWindowAndShutdownRunsOnceOtherwise) {
    ASSERT_FALSE(open());
    engine->vetoes[WindowButton::Close] = true;
    send({.type = PlatformEventType::CloseRequested});
    EXPECT_FALSE(window->isQuitting());
    EXPECT_EQ(engine->shutdowns, 0);

    engine->vetoes.clear();
    send({.type = PlatformEventType::CloseRequested});
    EXPECT_TRUE(window->isQuitting());
    EXPECT_EQ(engine->shutdowns, 1);
    window->postDestroy();
    EXPECT_FALSE(window->pumpMessages());
    EXPECT_EQ(engine->shutdowns, 1);
    EXPECT_EQ(engine->queries, (std::vector<WindowButton>{WindowButton::Close, WindowButton::Close}));
}

TEST_F(MainWindowTest, TheEnginesExitStateClosesWithoutAnotherShutdown) {
    ASSERT_FALSE(open());
    // The engine ends itself on its third update, so run() stops without calling shutdown or
    // asking about any window button.
    engine->onUpdate = [&] { engine->exiting = engine->updates == 3; };
    window->run();
    EXPECT_EQ(engine->updates, 3);
    EXPECT_EQ(engine->shutdowns, 0);
    EXPECT_TRUE(engine->queries.empty());
}

TEST_F(MainWindowTest, AFrameLimitEndsThroughTheNormalShutdown) {
    ASSERT_FALSE(open());
    // A frame limit of 600 gives 600 updates and 600 presents, then the single shutdown a close
    // would give.
    window->setFrameLimit(600);
    window->run();
    EXPECT_EQ(engine->updates, 600);
    EXPECT_EQ(engine->presents, 600);
    EXPECT_EQ(engine->shutdowns, 1);
}

TEST_F(MainWindowTest, ATerminationSignalClosesWithoutAskingTheGame) {
    ASSERT_FALSE(open());
    engine->vetoes[WindowButton::Close] = true;
    // The SIGTERM handler leaves a request that the next pump acts on, closing despite the close
    // veto and without querying the engine. The request is cleared afterwards because it is
    // process-wide.
    installTerminationHandlers();
    std::raise(SIGTERM);
    EXPECT_FALSE(window->pumpMessages());
    clearTerminationRequest();
    EXPECT_EQ(engine->shutdowns, 1);
    EXPECT_TRUE(engine->queries.empty());
}

TEST_F(MainWindowTest, AltEnterTogglesFullScreenUnlessVetoedAndEnterAloneDoesNot) {
    ASSERT_FALSE(open());
    // Codes 13, 18 and 115 serve as Enter, Alt and F4 here. Enter with no Alt held must not
    // toggle.
    key(PlatformEventType::KeyDown, 13);
    EXPECT_FALSE(window->isFullscreen());
    key(PlatformEventType::KeyUp, 13);

    // Alt is never released from here on, so each fresh Enter press below is an Alt+Enter.
    key(PlatformEventType::KeyDown, 18);
    key(PlatformEventType::KeyDown, 13);
    EXPECT_TRUE(window->isFullscreen());
    // Full screen takes the headless desktop's 1920x1080 and reports that size to the engine.
    EXPECT_EQ(window->getWidth(), 1920);
    EXPECT_EQ(engine->resizes.back(), (PlatformSize{1920, 1080}));
    key(PlatformEventType::KeyUp, 13);
    send({.type = PlatformEventType::KeyDown, .code = 13, .source = 13, .repeat = true});
    EXPECT_TRUE(window->isFullscreen());  // auto-repeat does not toggle back
    key(PlatformEventType::KeyUp, 13);
    key(PlatformEventType::KeyDown, 13);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->getWidth(), 640);
    key(PlatformEventType::KeyUp, 13);

    // A Maximize veto also refuses the Alt+Enter toggle to full screen.
    engine->vetoes[WindowButton::Maximize] = true;
    key(PlatformEventType::KeyDown, 13);
    EXPECT_FALSE(window->isFullscreen());
}

TEST_F(MainWindowTest, AltF4ClosesUnlessVetoed) {
    ASSERT_FALSE(open());
    engine->vetoes[WindowButton::Close] = true;
    key(PlatformEventType::KeyDown, 18);
    key(PlatformEventType::KeyDown, 115);
    EXPECT_FALSE(window->isQuitting());
    engine->vetoes.clear();
    // F4 is released before the second press, so it arrives as a new Alt+F4 and not as a key
    // already down.
    key(PlatformEventType::KeyUp, 115);
    key(PlatformEventType::KeyDown, 115);
    EXPECT_TRUE(window->isQuitting());
}

TEST_F(MainWindowTest, OnlySingleWheelNotchesReachTheEngine) {
    ASSERT_FALSE(open());
    // Only deltas of exactly ±120 reach the engine, as one notch each. Multiples like 240 and
    // partial deltas like 60 are dropped.
    for (const int delta : {120, -120, 240, -240, 60}) send({.type = PlatformEventType::MouseWheel, .wheelDelta = delta});
    EXPECT_EQ(engine->wheels, (std::vector<int>{1, -1}));
}

TEST_F(MainWindowTest, ScreenSaverModeEndsOnTheSecondMoveElsewhereOrAnyPress) {
    // In screen-saver mode, a second move to the same point as the first keeps the game, while a
    // move to another point quits. Each of a key press, a button press and a wheel turn quits a
    // freshly opened window, since the setting stays until TearDown.
    CDynamicVariables::instance().setBool("ini.ScreenSaver", true);
    ASSERT_FALSE(open());
    send({.type = PlatformEventType::MouseMove, .x = 10, .y = 10});
    send({.type = PlatformEventType::MouseMove, .x = 10, .y = 10});
    EXPECT_FALSE(window->isQuitting());
    EXPECT_EQ(engine->mouseMoves, 2);
    send({.type = PlatformEventType::MouseMove, .x = 11, .y = 10});
    EXPECT_TRUE(window->isQuitting());

    for (const auto type : {PlatformEventType::KeyDown, PlatformEventType::MouseButtonDown, PlatformEventType::MouseWheel}) {
        ASSERT_FALSE(open());
        send({.type = type, .code = 1, .source = 1});
        EXPECT_TRUE(window->isQuitting());
    }
}

TEST_F(MainWindowTest, VetoedMinimiseAndMaximiseAreUndone) {
    ASSERT_FALSE(open(640, 480, {.resizable = true}));
    engine->vetoes[WindowButton::Minimize] = true;
    engine->vetoes[WindowButton::Maximize] = true;
    // With the engine vetoing, the window undoes the platform's minimise and maximise on the next
    // pump, and the size stays 640.
    window->platform().minimize();
    window->pumpMessages();
    EXPECT_FALSE(window->platform().isMinimized());
    window->platform().maximize();
    window->pumpMessages();
    EXPECT_FALSE(window->platform().isMaximized());
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_EQ(window->getWidth(), 640);
}

TEST_F(MainWindowTest, MaximiseMeansFullScreenUnlessTheGameKeepsMaximisedWindows) {
    ASSERT_FALSE(open(640, 480, {.resizable = true}));
    // Without keepsMaximizedWindow, maximising switches to full screen. Alt+Enter then returns to
    // the 640x480 normal window, not a maximised one.
    window->platform().maximize();
    window->pumpMessages();
    EXPECT_TRUE(window->isFullscreen());
    // Leaving full screen returns to the normal window, not the maximised one.
    key(PlatformEventType::KeyDown, 18);
    key(PlatformEventType::KeyDown, 13);
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_FALSE(window->platform().isMaximized());
    EXPECT_EQ(window->platform().clientSize(), (PlatformSize{640, 480}));

    // With keepsMaximizedWindow, the window stays maximised, not full screen, and the engine is
    // resized to the 1920x1080 desktop.
    ASSERT_FALSE(open(640, 480, {.resizable = true}, [](FakeEngine& e) { e.keepMaximized = true; }));
    window->platform().maximize();
    window->pumpMessages();
    EXPECT_FALSE(window->isFullscreen());
    EXPECT_TRUE(window->platform().isMaximized());
    EXPECT_EQ(engine->resizes.back(), (PlatformSize{1920, 1080}));
}

TEST_F(MainWindowTest, TheSoftwareRendererRefusesAShrunkWindowAndFixesTheSize) {
    const auto software = [](FakeEngine& e) { e.software = true; };
    // Under the software renderer, a window larger than the 1920x1080 desktop fails creation as
    // DesktopTooSmall instead of being shrunk.
    EXPECT_TRUE(open(2560, 1440, {.resizable = true}, software));
    EXPECT_EQ(window->getCreateFailure(), CMainWindow::CreateFailure::DesktopTooSmall);

    // A window that fits loses its resizable style, and both Alt+Enter and maximise are refused.
    ASSERT_FALSE(open(640, 480, {.resizable = true}, software));
    EXPECT_FALSE(window->getStyle().resizable);
    key(PlatformEventType::KeyDown, 18);
    key(PlatformEventType::KeyDown, 13);
    EXPECT_FALSE(window->isFullscreen());
    window->platform().maximize();
    window->pumpMessages();
    EXPECT_FALSE(window->platform().isMaximized());
}

TEST_F(MainWindowTest, AWindowLargerThanTheDesktopShrinksAndABootFailureIsReported) {
    // Without the software renderer, a 3840x2160 request is shrunk to the desktop's 1920x1080
    // instead of failing.
    ASSERT_FALSE(open(3840, 2160));
    EXPECT_EQ(window->getWidth(), 1920);
    EXPECT_EQ(window->getHeight(), 1080);
    // A failed boot makes create() return true with the Boot failure, and the window it opened
    // still exists.
    EXPECT_TRUE(open(640, 480, {}, [](FakeEngine& e) { e.failBoot = true; }));
    EXPECT_EQ(window->getCreateFailure(), CMainWindow::CreateFailure::Boot);
    EXPECT_TRUE(window->hasWindow());
}

// With FixedAspectRatio, the 800x600 window keeps 4:3. A finished resize to 1000x600 keeps the
// width and becomes 1000x750.
TEST_F(MainWindowTest, AFinishedResizeIsCorrectedToTheAspectRatio) {
    CDynamicVariables::instance().setBool("ini.FixedAspectRatio", true);
    ASSERT_FALSE(open(800, 600, {.resizable = true}));
    window->platform().setClientRect({0, 0, 1000, 600});
    window->pumpMessages();
    send({.type = PlatformEventType::ResizeEnded, .x = 1000, .y = 600});
    EXPECT_EQ(window->platform().clientSize(), (PlatformSize{1000, 750}));
    // The correction coming back as a finished resize changes nothing.
    send({.type = PlatformEventType::ResizeEnded, .x = 1000, .y = 750});
    EXPECT_EQ(window->platform().clientSize(), (PlatformSize{1000, 750}));
    EXPECT_EQ(engine->resizes.back(), (PlatformSize{1000, 750}));

    // A desktop that bends the correction is not corrected back and forth.
    window->platform().setClientRect({0, 0, 1200, 750});
    send({.type = PlatformEventType::ResizeEnded, .x = 1200, .y = 750});
    EXPECT_EQ(window->platform().clientSize(), (PlatformSize{1200, 900}));
    window->platform().setClientRect({0, 0, 1200, 896});
    send({.type = PlatformEventType::ResizeEnded, .x = 1200, .y = 896});
    EXPECT_EQ(window->platform().clientSize(), (PlatformSize{1200, 896}));
}

TEST_F(MainWindowTest, HooksRunInKeyOrderAndOneReturningFalseHandlesTheEvent) {
    ASSERT_FALSE(open());
    std::vector<int> calls;
    // Hooks are keyed by address, and they run in key order, not in the order added: the hook on
    // &keys[0] runs first although it was added second.
    const int keys[2] = {};
    window->addHook(&keys[1], [&](CWindow&, const PlatformEvent&) {
        calls.push_back(2);
        return false;
    });
    // A hook returning true passes the event on. The one returning false handles it, so the close
    // never reaches the window until that hook is removed.
    window->addHook(&keys[0], [&](CWindow&, const PlatformEvent&) {
        calls.push_back(1);
        return true;
    });
    send({.type = PlatformEventType::CloseRequested});
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_FALSE(window->isQuitting());
    window->removeHook(&keys[1]);
    send({.type = PlatformEventType::CloseRequested});
    EXPECT_TRUE(window->isQuitting());
}

// While the engine reports skipping, update() puts the frame pacer into no-wait mode.
TEST_F(MainWindowTest, SkippingLetsFramesRunWithoutWaiting) {
    ASSERT_FALSE(open());
    engine->skipping = true;
    window->pumpMessages();
    window->getFps().wait();
    window->update();
    EXPECT_TRUE(window->getFps().isNoWait());
}

TEST_F(MainWindowTest, ScriptedInputReachesThePolledStateOnItsFrame) {
    ASSERT_FALSE(open());
    CScriptedInput script;
    std::string error;
    // Script frames count from the first update at 0. The press on frame 1 is a down edge only on
    // the second update, and the click on frame 2 is a decide only on the third.
    ASSERT_FALSE(script.parse("1 press SPACE\n2 click 50 60\n3 move 1400 10\n", error)) << error;
    window->setScriptedInput(&script);
    // Scripted coordinates are game pixels. At scale 2 the move to (1400, 10) lands at client
    // (700, 5), past the 640-wide client, so the mouse is outside.
    engine->input.setMouseScale(2.0f);  // game = client * 2
    std::vector<bool> space, decided;
    engine->onUpdate = [&] {
        space.push_back(engine->input.isDownEdge(32));
        decided.push_back(engine->input.isDecide(1));
    };
    window->setFrameLimit(4);
    window->run();
    EXPECT_EQ(space, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(decided, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(engine->input.getMouseClientPoint(), (ClientPoint{700, 5}));
    EXPECT_FALSE(window->platform().devices().isMouseInside());
}

TEST_F(MainWindowTest, TheEngineBootsOnlyWhenTheBootScenarioOpens) {
    test::TempDir folder;
    folder.write("start.svt", "*start\n");
    auto& store = CDynamicVariables::instance();
    window = std::make_unique<CMainWindow>(createPlatformWindow({.headless = true}), std::make_shared<CFps>(clock));
    const auto nullEngine = [](CMainWindow& owner) {
        // A real CSelvane with no subsystems. create() succeeds only when ini.Boot names a
        // scenario file that exists, and otherwise reports a Boot failure.
        return std::make_unique<CSelvane>(owner.platform().devices(), CSelvane::Subsystems{});
    };
    store.setString("ini.Boot", (folder.path() / "start.svt").string());
    EXPECT_FALSE(window->create(0, 0, 640, 480, "", {}, nullEngine));
    store.setString("ini.Boot", (folder.path() / "missing.svt").string());
    EXPECT_TRUE(window->create(0, 0, 640, 480, "", {}, nullEngine));
    EXPECT_EQ(window->getCreateFailure(), CMainWindow::CreateFailure::Boot);
}

}  // namespace
}  // namespace selvane
