// Costs paid on every game-data open and every converted scenario line: name
// resolution (exact and case-insensitive, with the listing cache warm) and
// Shift_JIS/UTF-8 conversion and detection of scenario-sized text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/CharacterSet.h"
#include "files/NativePath.h"

namespace {

using namespace selvane;

// A game folder with 1000 images in Data/Image, as a Windows game ships them.
class GameFolder {
public:
    // mkdtemp fills in the XXXXXX of the local pattern. Each std::ofstream temporary creates one
    // empty file, BG0.png through BG999.png, and closes it at once.
    GameFolder() {
        char pattern[] = "/tmp/selvane-bench-XXXXXX";
        m_path = ::mkdtemp(pattern);
        std::filesystem::create_directories(m_path + "/Data/Image");
        for (int i = 0; i < 1000; ++i) std::ofstream(m_path + "/Data/Image/BG" + std::to_string(i) + ".png");
    }
    // Removes the whole temporary tree, images included.
    ~GameFolder() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A function-local static, so the folder is built on first use, shared by all three name
// benchmarks, and removed at program exit.
const GameFolder& folder() {
    static GameFolder instance;
    return instance;
}

// Appends whole lines until the text reaches 65536 bytes, so the last append can take it past that
// size.
std::string scenarioText() {
    std::string text;
    while (text.size() < 65536) text += "[lyc id=bg file=room]\n「今日はいい天気ですね。」と彼女は言った。@\n";
    return text;
}

void NativePathExactName(benchmark::State& state) {
    for (auto _ : state) {
        // Backslash-separated, in the exact case of the file on disk.
        benchmark::DoNotOptimize(nativePath("Data\\Image\\BG500.png", TextEncoding::Utf8, folder().path()));
    }
}
BENCHMARK(NativePathExactName);

void NativePathOtherCase(benchmark::State& state) {
    for (auto _ : state) {
        // The same file with every component in a different case, so the lookup has to match
        // without regard to case.
        benchmark::DoNotOptimize(nativePath("data\\image\\bg500.PNG", TextEncoding::Utf8, folder().path()));
    }
}
BENCHMARK(NativePathOtherCase);

void NativePathMissingFile(benchmark::State& state) {
    for (auto _ : state) {
        // A name with no file behind it, so this times a lookup that finds nothing.
        benchmark::DoNotOptimize(nativePath("data\\image\\none.png", TextEncoding::Utf8, folder().path()));
    }
}
BENCHMARK(NativePathMissingFile);

void ShiftJisToUtf8(benchmark::State& state) {
    // The conversion to Shift_JIS is done once, outside the loop, so only sjisToUtf8 is timed.
    // Bytes are counted on the Shift_JIS input.
    const std::string sjis = utf8ToSjis(scenarioText());
    for (auto _ : state) benchmark::DoNotOptimize(sjisToUtf8(sjis));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sjis.size()));
}
BENCHMARK(ShiftJisToUtf8);

void DetectScenario(benchmark::State& state) {
    const std::string sjis = utf8ToSjis(scenarioText());
    for (auto _ : state) benchmark::DoNotOptimize(detect(sjis, sjis.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sjis.size()));
}
BENCHMARK(DetectScenario);

}  // namespace
