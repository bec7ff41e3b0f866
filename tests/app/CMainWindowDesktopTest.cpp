/*
 * Opens a real SDL window on an X server, either the one in DISPLAY or one the fixture starts,
 * with an engine that only counts its updates and shutdowns. run() under a 30-frame limit must
 * update exactly 30 times and shut down once. The test is skipped when there is no X server or SDL
 * refuses the window. SDL_VIDEODRIVER is forced to x11 while the window lives and put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/CMainWindow.h"
#include "platform/IClock.h"
#include "support/XServer.h"

namespace selvane {
namespace {

// boot() returning false means success: create() reports failure as true. Only update and shutdown
// are counted; every other hook does nothing.
class CountingEngine final : public IGameEngine {
public:
    bool boot() override { return false; }
    void update(std::uint32_t) override { ++updates; }
    void reducedUpdate(std::uint32_t) override {}
    bool isExiting() const override { return false; }
    bool isSkipping() const override { return false; }
    void shutdown() override { ++shutdowns; }
    bool queryWindowButton(WindowButton) override { return false; }
    void resize(int, int) override {}
    bool usesSoftwareRenderer() const override { return false; }
    bool keepsMaximizedWindow() const override { return false; }
    void onMouseMove() override {}
    void onWheel(int) override {}
    void onExpose() override {}
    void present() override {}
    CInputBase* getInput() override { return nullptr; }
    int updates = 0;
    int shutdowns = 0;
};

TEST(CMainWindowDesktop, OpensARealWindowRunsThirtyFramesAndCloses) {
    test::XServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server (set DISPLAY or install Xvfb)";
    const char* previousDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = previousDriver ? previousDriver : "";
    // Forces SDL onto the X11 driver, so the window goes to the X server checked above and not to
    // another video back-end.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    {
        auto clock = createSystemClock();
        CMainWindow window(createPlatformWindow({}), std::make_shared<CFps>(*clock));
        CountingEngine* engine = nullptr;
        // The factory keeps a raw pointer to the engine it hands over, so its counters can be read
        // after run().
        const bool failed = window.create(kCentredPosition, kCentredPosition, 640, 480, "Selvane test", {}, [&](CMainWindow&) {
            auto made = std::make_unique<CountingEngine>();
            engine = made.get();
            return made;
        });
        // A failure that left no window means SDL could not open one here. GTEST_SKIP returns from
        // the test, so the driver variable is restored first.
        if (failed && !window.hasWindow()) {
            if (previousDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
            GTEST_SKIP() << "the X server refused an SDL window";
        }
        ASSERT_FALSE(failed);
        EXPECT_NE(window.platform().nativeHandle(), nullptr);
        EXPECT_EQ(window.platform().clientSize(), (PlatformSize{640, 480}));
        window.setFrameLimit(30);
        window.run();
        // The frame limit ends the run through the normal path, which calls shutdown exactly once.
        EXPECT_EQ(engine->updates, 30);
        EXPECT_EQ(engine->shutdowns, 1);
    }
    if (previousDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace selvane
