// The script runner: blocks executed per second in a tight loop of var
// increments and conditions (goal: at least 2 million blocks per second),
// and the runner's cost per frame while it waits at a click wait (goal:
// under 5 microseconds).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/DeviceState.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"

namespace {

using namespace selvane;

class BenchGame {
public:
    explicit BenchGame(const std::string& scenario) {
        m_dir = std::filesystem::temp_directory_path() / ("selvane-bench-runner-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        std::ofstream(m_dir / "main.svt", std::ios::binary) << scenario;
        CSelvane::Subsystems subsystems;
        subsystems.files = std::make_shared<CGameFolderFileFactory>(m_dir.string());
        engine = std::make_unique<CSelvane>(m_devices, std::move(subsystems));
    }
    ~BenchGame() {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::unique_ptr<CSelvane> engine;

private:
    std::filesystem::path m_dir;
    DeviceState m_devices;
};

// Per iteration: loop, var, if, var on even i only, and the loop's jump back.
constexpr int kIterations = 100000;
constexpr double kBlocksPerIteration = 4.5;

void BM_TightLoop(benchmark::State& state) {
    BenchGame game("[var name=i data=0]\n"
                   "[loop estimate=$i<" + std::to_string(kIterations) + "]\n"
                   "[var name=i data=$i+1]\n"
                   "[if estimate=$i%2==0][var name=even data=$i][/if]\n"
                   "[/loop]\n[exit]\n");
    std::uint32_t now = 0;
    for (auto _ : state) {
        if (game.engine->boot()) {
            state.SkipWithError("boot failed");
            return;
        }
        while (!game.engine->isExiting()) game.engine->update(now += 16);
    }
    state.counters["blocks"] = benchmark::Counter(double(state.iterations()) * kIterations * kBlocksPerIteration,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond);

void BM_FrameAtClickWait(benchmark::State& state) {
    BenchGame game("@[exit]");
    if (game.engine->boot()) {
        state.SkipWithError("boot failed");
        return;
    }
    std::uint32_t now = 0;
    game.engine->update(now += 16);
    for (auto _ : state) game.engine->update(now += 16);
    if (game.engine->mode() != CSelvane::kClickWait) state.SkipWithError("left the click wait");
}
BENCHMARK(BM_FrameAtClickWait);

}  // namespace
