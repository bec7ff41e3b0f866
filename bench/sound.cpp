// Sound. Goals: Ogg Vorbis decodes 44.1 kHz stereo at 50 times real time or
// more on one core; the mixer costs at most 5 ns per channel per output
// frame; 16 playing channels take at most 2 % of a core; the sound work of a
// frame (refills included) with the music and four effects streaming from
// Ogg Vorbis stays at or below 1 ms at the 99th percentile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/CTweenRegistry.h"
#include "files/File.h"
#include "files/NativePath.h"
#include "platform/AudioMixer.h"
#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundManager.h"
#include "sound/CSoundPlayer.h"
#include "sound/CVorbis.h"

namespace {

using namespace selvane;

// CPU time of this thread: the machine's other load does not count.
double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

const std::string kSounds = std::string(SELVANE_SOURCE_DIR) + "/examples/demo/sound";

std::shared_ptr<CFile> openFile(const std::string& path) {
    auto file = std::make_shared<CFile>();
    return file->open(path) ? nullptr : file;
}

// The demo's loop part: 8 s of 44.1 kHz stereo.
void BM_VorbisDecode(benchmark::State& state) {
    std::vector<std::uint8_t> buffer(65536);
    double audioSeconds = 0;
    for (auto _ : state) {
        CVorbis vorbis;
        if (vorbis.open(openFile(kSounds + "/theme_b.ogg"))) {
            state.SkipWithError("the demo's sounds are missing");
            return;
        }
        std::int64_t bytes = 0;
        for (int n; (n = vorbis.read(buffer.data(), static_cast<int>(buffer.size()))) > 0;) bytes += n;
        audioSeconds += static_cast<double>(bytes) / (44100.0 * 4);
    }
    // Seconds of sound decoded per second of time: the real-time factor.
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisDecode)->Unit(benchmark::kMillisecond);

std::vector<std::shared_ptr<CAudioVoice>> voices(int count, int rate) {
    std::vector<std::shared_ptr<CAudioVoice>> all;
    for (int i = 0; i < count; ++i) {
        auto voice = std::make_shared<CAudioVoice>(AudioFormat{rate, 16, 2}, 4 * 44100);
        for (std::uint32_t b = 0; b < voice->size(); ++b) voice->data()[b] = static_cast<std::uint8_t>(b * 7 + i);
        voice->setGains(0.3f, 0.2f);
        voice->play(true);
        all.push_back(voice);
    }
    return all;
}

// Mixing 1024 frames of N channels; the counter is the cost per channel per
// output frame (same rate, and resampled from 22.05 kHz).
void BM_MixerPerChannelFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    CAudioMixer mixer(44100, 1024);
    for (auto& voice : voices(count, rate)) mixer.add(voice);
    std::vector<std::int16_t> out(2048);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_channel_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1024 * count * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixerPerChannelFrame)->Args({1, 44100})->Args({16, 44100})->Args({16, 22050})->Unit(benchmark::kMicrosecond);

// One second of output with 16 channels playing; the counter is the share
// of one core that costs.
void BM_SixteenChannelsCpu(benchmark::State& state) {
    CAudioMixer mixer(44100, 1024);
    for (auto& voice : voices(16, 44100)) mixer.add(voice);
    std::vector<std::int16_t> out(2 * 44100);
    for (auto _ : state) {
        mixer.mix(out.data(), 44100);
        benchmark::DoNotOptimize(out.data());
    }
    // Iterations per second of time = seconds of sound per second; its
    // inverse times 100 is the percentage of a core.
    state.counters["core_percent"] = benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SixteenChannelsCpu)->Unit(benchmark::kMillisecond);

// Frames of the engine's sound step (device clock, refills of every player)
// with the music (intro and loop) and four looping effects streaming from
// Ogg Vorbis with the default two-second halves; 60 s of play per run. The
// counters are the median, the 99th percentile and the worst frame in
// microseconds of CPU time (the worst is the first frame, which fills every
// second half at once after the plays).
void BM_SoundFrameWithStreams(benchmark::State& state) {
    const std::string savedBase = defaultBaseDirectory();
    setDefaultBaseDirectory(kSounds);
    std::vector<double> frameMicros;
    for (auto _ : state) {
        CTweenRegistry tweens;
        auto device = std::make_shared<CSoundDevice>(std::make_unique<CNullAudioDevice>(44100));
        auto players = std::make_shared<CSoundPlayerFactory>(device);
        auto loaders = CSoundLoaders::makeDefault(std::make_shared<CFileFactory>());
        CSoundManager music(players, loaders, tweens), effects(players, loaders, tweens);
        if (music.play(music.openSound("theme_a", 0), 0, true)) {
            state.SkipWithError("the demo's sounds are missing");
            break;
        }
        for (const char* name : {"night", "chime", "theme_b", "night"}) effects.play(effects.openSound(name, 0), 0, true);
        std::uint32_t now = 1;
        for (int frame = 0; frame < 3600; ++frame) {
            now += frame % 3 == 0 ? 16 : 17;
            const double start = threadMicros();
            tweens.advance(now);
            device->pump(now);
            music.update();
            effects.update();
            frameMicros.push_back(threadMicros() - start);
        }
    }
    setDefaultBaseDirectory(savedBase);
    if (frameMicros.empty()) return;
    std::sort(frameMicros.begin(), frameMicros.end());
    state.counters["p99_us"] = frameMicros[frameMicros.size() * 99 / 100];
    state.counters["max_us"] = frameMicros.back();
    state.counters["median_us"] = frameMicros[frameMicros.size() / 2];
}
BENCHMARK(BM_SoundFrameWithStreams)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
