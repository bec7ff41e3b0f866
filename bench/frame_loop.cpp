// The frame loop's own cost: what a frame takes with nothing in the engine.
//   BM_HeadlessFixedStepFrame: headless window, virtual clock; the goal is
//   microseconds per frame, so that automated runs go as fast as the CPU
//   allows.
//   BM_IdleCpuAtSixtyFps: a window with the system clock paced at 60 frames a
//   second for one second; the "cpu_share" counter is process CPU time over
//   wall time (the goal: a waiting engine stays near idle). It uses the
//   desktop when DISPLAY is set and the headless window otherwise.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "app/CMainWindow.h"
#include "platform/IClock.h"

namespace selvane {
namespace {

class EmptyEngine final : public IGameEngine {
public:
    bool boot() override { return false; }
    void update(std::uint32_t) override {}
    void reducedUpdate(std::uint32_t) override {}
    bool isExiting() const override { return false; }
    bool isSkipping() const override { return false; }
    void shutdown() override {}
    bool queryWindowButton(WindowButton) override { return false; }
    void resize(int, int) override {}
    bool usesSoftwareRenderer() const override { return false; }
    bool keepsMaximizedWindow() const override { return false; }
    void onMouseMove() override {}
    void onWheel(int) override {}
    void onExpose() override {}
    void present() override {}
    CInputBase* getInput() override { return nullptr; }
};

std::unique_ptr<CMainWindow> openWindow(IClock& clock, bool headless) {
    auto window = std::make_unique<CMainWindow>(createPlatformWindow({.headless = headless}), std::make_shared<CFps>(clock));
    if (window->create(kCentredPosition, kCentredPosition, 640, 480, "bench", {},
                       [](CMainWindow&) { return std::make_unique<EmptyEngine>(); })) {
        return nullptr;
    }
    return window;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_HeadlessFixedStepFrame(benchmark::State& state) {
    CFixedStepClock clock;
    auto window = openWindow(clock, true);
    if (!window) {
        state.SkipWithError("no headless window");
        return;
    }
    for (auto _ : state) {
        window->pumpMessages();
        window->getFps().wait();
        window->update();
        if (!window->getFps().isSkipDraw()) window->render();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadlessFixedStepFrame);

void BM_IdleCpuAtSixtyFps(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    auto clock = createSystemClock();
    auto window = openWindow(*clock, !(display && *display));
    if (!window) {
        state.SkipWithError("no window");
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = cpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        window->setFrameLimit(window->getFrameCount() + 60);
        window->run();
        cpu += cpuSeconds() - cpuStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        // run() ends by closing; open a fresh window for the next round.
        window = openWindow(*clock, !(display && *display));
        if (!window) break;
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_IdleCpuAtSixtyFps)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace selvane
