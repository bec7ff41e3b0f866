// Pack archive costs: opening an entry once the index is loaded, loading a
// 10,000-entry index from disk, and descrambling throughput.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "files/PackScramble.h"
#include "files/PackWriter.h"

namespace {

using namespace selvane;

// The same count sizes the archive and bounds the random picks, so every name the open benchmark
// draws exists.
constexpr int kEntries = 10000;

// A 10,000-entry version 9 archive (index and data scrambled) in a folder of
// its own, removed at exit.
class Archive {
public:
    Archive() {
        // The folder name carries the process id, so two runs at the same time write separate
        // archives.
        m_folder = std::filesystem::temp_directory_path() / ("selvane-bench-pack-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        std::vector<PackInput> inputs;
        for (int i = 0; i < kEntries; ++i)
            inputs.push_back({"image\\bg\\picture" + std::to_string(i) + ".png", std::string(64, 'x'), ""});
        FILE* out = std::fopen((m_folder / "root.pfs").c_str(), "wb");
        std::string error;
        writePackArchive(out, 9, inputs, 0, error);
        std::fclose(out);
        // This points the file layer at the folder and at root.pfs, which the benchmarks below
        // depend on when they open entries by name.
        setDefaultBaseDirectory(m_folder.string());
        setMainPackPath("root.pfs");
    }
    ~Archive() { std::filesystem::remove_all(m_folder); }

private:
    std::filesystem::path m_folder;
};

// Lazily built on first call. Each benchmark calls it first so that the archive exists before
// anything is timed.
Archive& archive() {
    static Archive instance;
    return instance;
}

void BM_OpenEntryHotRegistry(benchmark::State& state) {
    archive();
    CPackFile warm;
    // Loads the index once before the loop, so each timed open finds the archive already known.
    warm.getIndex("root.pfs");
    // A fixed seed makes the sequence of entries repeat across runs. random() % kEntries falls in
    // 0 to 9999.
    std::mt19937 random(1);
    char byte;
    for (auto _ : state) {
        CPackFile file;
        const std::string name = "image\\bg\\picture" + std::to_string(random() % kEntries) + ".png";
        // open returning true is taken as the entry not being found.
        if (file.open(name)) state.SkipWithError("entry missing");
        benchmark::DoNotOptimize(file.read(&byte, 1));
    }
}
BENCHMARK(BM_OpenEntryHotRegistry);

void BM_LoadIndexCold(benchmark::State& state) {
    archive();
    for (auto _ : state) {
        // The caches are cleared on each iteration, so every getIndex reads and descrambles the
        // index from disk again.
        CPackFile::clearCaches();
        CPackFile file;
        if (!file.getIndex("root.pfs")) state.SkipWithError("index not loaded");
    }
}
BENCHMARK(BM_LoadIndexCold)->Unit(benchmark::kMillisecond);

// The XOR routine is a template argument, so the same loop times both the optimized and the
// reference version.
template <void (*Xor)(std::uint8_t*, std::size_t, const PackKey&, std::uint64_t)>
void BM_Descramble(benchmark::State& state) {
    // range(0) bytes, here 1 << 20 = 1 MiB, all 0x5A. The buffer is XORed in place again on each
    // iteration.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5A);
    PackKey key{};
    // Each key byte is i * 17 + 3 cut to 8 bits: for example, i = 15 gives 258, which becomes 2.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 17 + 3);
    for (auto _ : state) {
        Xor(buffer.data(), buffer.size(), key, 5);
        benchmark::ClobberMemory();
    }
    // Bytes equal the iteration count times range(0), in 64 bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK_TEMPLATE(BM_Descramble, xorWithPackKey)->Arg(1 << 20);
BENCHMARK_TEMPLATE(BM_Descramble, xorWithPackKeyReference)->Arg(1 << 20);

}  // namespace
