// Video layer costs: Theora 1280×720 playback (decoding thread and colour
// conversion; goal: at least twice real time, 60 frames per second of a 30
// fps clip), one MJA frame at 1280×720, and the frame cost a playing layer
// adds to the engine thread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "VideoWriters.h"
#include "render/ImageWriters.h"
#include "files/File.h"
#include "render/CSurface.h"
#include "video/CMja.h"
#include "video/CTheora.h"

namespace selvane {
namespace {

using namespace test;

std::shared_ptr<CFile> openBytes(const std::string& name, const Bytes& bytes) {
    const auto folder = std::filesystem::temp_directory_path();
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto file = std::make_shared<CFile>();
    file->setEncoding(TextEncoding::Utf8);
    file->setBaseDirectory(folder.string());
    return file->open(name) ? nullptr : file;
}

const Bytes& theoraClip() {
    static const Bytes clip = [] {
        TheoraRecipe recipe;
        recipe.width = 1280, recipe.height = 720;
        recipe.fpsNumerator = 30;
        recipe.keyframeEvery = 30;
        recipe.movingRamp = true;
        recipe.lumas.assign(60, 0);
        return writeTheora(recipe);
    }();
    return clip;
}

// Every iteration is one engine frame one video frame later: the player
// waits for the frame its thread decoded and converts it.
void TheoraPlayback1280x720(benchmark::State& state) {
    auto file = openBytes("selvane-bench.ogv", theoraClip());
    std::uint32_t now = 1;
    CTheora player([&now] { return now; });
    auto surface = std::make_shared<CSurface>();
    if (!file || player.open(surface, file, true)) {
        state.SkipWithError("the clip did not open");
        return;
    }
    for (auto _ : state) {
        player.update();
        now += 34;
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TheoraPlayback1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame with detail: colour ramps shifted per frame.
Bytes rampJpeg(int width, int height, int shift) {
    Bytes samples;
    samples.reserve(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.insert(samples.end(), {std::uint8_t(x + shift), std::uint8_t(y * 2), std::uint8_t(x + y)});
    return writeJpeg(width, height, 3, samples, 90);
}

void MjaFrame1280x720(benchmark::State& state) {
    std::vector<MjaFrame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back({rampJpeg(1280, 720, 16 * i), {}});
    auto file = openBytes("selvane-bench.mja", writeMja(30, frames, false));
    std::uint32_t now = 1;
    CMja player([&now] { return now; });
    auto surface = std::make_shared<CSurface>();
    if (!file || player.open(surface, file, true)) {
        state.SkipWithError("the clip did not open");
        return;
    }
    for (auto _ : state) {
        player.update();  // a new frame is due every time
        now += 34;
    }
}
BENCHMARK(MjaFrame1280x720)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace selvane
