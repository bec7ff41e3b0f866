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

namespace selvane {
namespace {

// An X server for the test: the one in DISPLAY (xvfb-run), else an Xvfb we
// start and stop ourselves. Without either the test is skipped.
class XServer {
public:
    XServer() {
        if (const char* display = std::getenv("DISPLAY"); display && *display) {
            m_ready = true;
            return;
        }
        const int number = 90 + int(getpid() % 100);
        const std::string name = ":" + std::to_string(number);
        m_pid = fork();
        if (m_pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        if (m_pid < 0) return;
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 50 && !m_ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            m_ready = std::filesystem::exists(socket);
        }
        if (m_ready) setenv("DISPLAY", name.c_str(), 1);
    }
    ~XServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            unsetenv("DISPLAY");
        }
    }
    bool ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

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
    XServer server;
    if (!server.ready()) GTEST_SKIP() << "no X server (set DISPLAY or install Xvfb)";
    const char* previousDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = previousDriver ? previousDriver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    {
        auto clock = createSystemClock();
        CMainWindow window(createPlatformWindow({}), std::make_shared<CFps>(*clock));
        CountingEngine* engine = nullptr;
        const bool failed = window.create(kCentredPosition, kCentredPosition, 640, 480, "Selvane test", {}, [&](CMainWindow&) {
            auto made = std::make_unique<CountingEngine>();
            engine = made.get();
            return made;
        });
        if (failed && !window.hasWindow()) {
            if (previousDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
            GTEST_SKIP() << "the X server refused an SDL window";
        }
        ASSERT_FALSE(failed);
        EXPECT_NE(window.platform().nativeHandle(), nullptr);
        EXPECT_EQ(window.platform().clientSize(), (PlatformSize{640, 480}));
        window.setFrameLimit(30);
        window.run();
        EXPECT_EQ(engine->updates, 30);
        EXPECT_EQ(engine->shutdowns, 1);
    }
    if (previousDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace selvane
