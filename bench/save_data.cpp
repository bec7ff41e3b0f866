// Game saves: the frame thread's part of an autosave at a click wait with 100
// layers of history (copying the record and handing it to the writer; goal p95 at
// most 2 ms), the whole write including fsync, and a load up to the first
// frame after it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/CLayerHistory.h"
#include "platform/DeviceState.h"
#include "save/game/CSaveData.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"

namespace {

using namespace selvane;

// A game stopped at a click wait, with a layer history of 100 layers.
struct Game {
    // In reverse destruction the engine goes before the save data, the history and the devices
    // that it and the save data were given.
    std::filesystem::path folder;
    DeviceState devices;
    CLayerHistory history;
    std::shared_ptr<CSaveData> data;
    std::unique_ptr<CSelvane> engine;

    Game() {
        char pattern[] = "/tmp/selvane-bench-save-XXXXXX";
        folder = mkdtemp(pattern);
        std::string script;
        // Two hundred var tags followed by two click waits, so the save record carries 200
        // variables.
        for (int i = 0; i < 200; ++i) script += "[var name=v" + std::to_string(i) + " data=value" + std::to_string(i) + "]\n";
        script += "@\n@\n";
        std::ofstream(folder / "main.svt") << script;
        CSaveData::Settings settings;
        settings.folder = (folder / "save").string();
        settings.encoding = textEncoding();
        data = std::make_shared<CSaveData>(settings);
        CSelvane::Subsystems subsystems;
        subsystems.files = std::make_shared<CGameFolderFileFactory>(folder.string());
        subsystems.saveData = data;
        engine = std::make_unique<CSelvane>(devices, std::move(subsystems));
        // The save data is attached to the engine and to the history before boot.
        data->attach(*engine, &history);
        engine->boot();
        // Frames of 16 ms are run until the engine reaches its click wait. The t < 100 bound stops
        // after at most 99 frames if it never gets there.
        for (std::uint32_t t = 1; engine->mode() != CSelvane::kClickWait && t < 100; ++t) engine->update(t * 16);
        // Each of the 100 layers gets one lyc start and 8 lyprop appends, so 900 history tags in
        // all.
        for (int layer = 0; layer < 100; ++layer) {
            const std::string id = "scene.layer" + std::to_string(layer);
            history.start(id, HistoryTag{"lyc", {{"id", id}, {"file", "bg" + std::to_string(layer) + ".png"}}});
            for (int change = 0; change < 8; ++change)
                history.append(id, HistoryTag{"lyprop", {{"id", id}, {"left", std::to_string(change * 10)},
                                                         {"top", "20"}, {"alpha", "255"}}});
        }
    }
    ~Game() {
        // drain is called while the folder still exists. Only after that is the tree removed, with
        // errors ignored.
        data->drain();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void AutosaveFrameThreadPart(benchmark::State& state) {
    Game game;
    std::vector<double> times;
    for (auto _ : state) {
        // Only the save call falls between the two clock reads. With UseManualTime that interval
        // is the reported time, so drain does not count.
        const auto start = std::chrono::steady_clock::now();
        game.data->save(false, false, "autosave.dat");
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        state.PauseTiming();
        game.data->drain();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    // Index min(n - 1, n * 95 / 100) into the sorted times: n = 200 gives 190, n = 10 gives 9, and
    // n = 1 gives 0.
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)] * 1e3;
}
BENCHMARK(AutosaveFrameThreadPart)->UseManualTime()->Unit(benchmark::kMicrosecond);

void WholeWriteWithFsync(benchmark::State& state) {
    Game game;
    for (auto _ : state) {
        game.data->save(false, false, "autosave.dat");
        // Here drain is inside the timed region, so the figure covers the writer's work through to
        // the end.
        game.data->drain();
    }
}
BENCHMARK(WholeWriteWithFsync)->Unit(benchmark::kMillisecond);

void LoadToFirstFrame(benchmark::State& state) {
    Game game;
    // The slot is written and drained once before the loop, so each iteration loads the same
    // record.
    game.data->save(false, false, "slot.dat");
    game.data->drain();
    std::uint32_t now = 10000;
    for (auto _ : state) {
        std::string error;
        // load returning true counts as a failure and reports its error text. The update that
        // follows is timed too, up to the first frame.
        if (game.data->load(false, "slot.dat", error)) state.SkipWithError(error.c_str());
        game.engine->update(now += 16);
    }
}
BENCHMARK(LoadToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
