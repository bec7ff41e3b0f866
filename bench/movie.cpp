// Full-window movie playback at 1280×720, 30 frames per second with sound:
// each iteration is one engine frame one video frame later (decode, convert
// to the frame surface, refill the sound). Real time is 30 frames per second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "MovieWriter.h"
#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundPlayer.h"
#include "video/CVideo.h"

namespace selvane {
namespace {

using namespace test;

// Writes a 1280x720, 30 fps clip with a moving ramp into the temp directory. When writeMovie
// returns true the result is an empty string, which playback treats as a clip that could not play.
std::string clip(const char* name, const char* container, const char* videoCodec, const char* audioCodec) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    MovieRecipe recipe;
    recipe.container = container, recipe.videoCodec = videoCodec, recipe.audioCodec = audioCodec;
    recipe.width = 1280, recipe.height = 720, recipe.fps = 30;
    recipe.lumas.assign(90, 0);
    recipe.movingRamp = true;
    std::string error;
    return writeMovie(path, recipe, error) ? std::string() : path;
}

void playback(benchmark::State& state, const std::string& path) {
    std::uint32_t now = 1;
    auto device = std::make_shared<CSoundDevice>(std::make_unique<CNullAudioDevice>());
    // The clock lambda holds a reference to now, so the video reads the time the loop advances.
    CVideo video([&now] { return now; });
    video.setSound(std::make_shared<CSoundPlayerFactory>(device));
    std::string error;
    // An empty path, or play returning true, skips the benchmark before any timed frame.
    if (path.empty() || video.play(path, 1000, 1, error)) {
        state.SkipWithError("the clip did not play");
        return;
    }
    for (auto _ : state) {
        device->pump(now);
        video.update();
        // At 30 fps a frame lasts about 33.3 ms, so stepping 34 ms moves each iteration past at
        // least one video frame.
        now += 34;
        // When the clip ends it is reopened with timing paused, so the reopen cost stays out of
        // the frame figure.
        if (!video.isPlaying()) {
            state.PauseTiming();
            video.play(path, 1000, 1, error);
            state.ResumeTiming();
        }
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Mpeg1Playback1280x720(benchmark::State& state) {
    // Being static, the clip is written once per process and reused by every repetition of this
    // benchmark.
    static const std::string path = clip("selvane-bench.mpg", "mpeg", "mpeg1video", "mp2");
    playback(state, path);
}
BENCHMARK(Mpeg1Playback1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

void H264Playback1280x720(benchmark::State& state) {
    static const std::string path = clip("selvane-bench.mp4", "mp4", "libx264", "aac");
    playback(state, path);
}
BENCHMARK(H264Playback1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace selvane
