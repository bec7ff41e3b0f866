// Image decoding speed for a full-HD picture and the cost of a surface-cache
// hit. Goals: a 1920 × 1080 PNG or JPEG decodes well inside a frame budget
// for background loading (>= 100 MB/s of decoded pixels), and handing out a
// cached surface costs no more than a few hash look-ups (< 1 µs).
#include "../tests/render/FakeRenderer.h"
#include "../tests/render/ImageWriters.h"

#include "render/CImageLoaders.h"
#include "render/CJpg.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/CSurfaceManager.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace selvane;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Smooth gradients with some texture, closer to game art than noise or flat
// colour (either would make the compressed size unrepresentative).
std::uint8_t sampleAt(int x, int y, int c)
{
    const double wave = std::sin(x * 0.01 + c) * 40 + std::cos(y * 0.013 * (c + 1)) * 40;
    return std::uint8_t(std::clamp(int(128 + wave + ((x * 7 + y * 13 + c * 3) % 17)), 0, 255));
}

std::vector<std::uint8_t> pngFile()
{
    CSurface surface;
    surface.create(kWidth, kHeight, 2, 0);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* p = surface.getLine(y);
        for (int x = 0; x < kWidth; ++x, p += 4) {
            for (int c = 0; c < 3; ++c)
                p[c] = sampleAt(x, y, c);
            p[3] = std::uint8_t(x < kWidth / 2 ? 255 : x & 0xFF);
        }
    }
    std::vector<std::uint8_t> file;
    CPng::save(surface, file, 6);
    return file;
}

std::vector<std::uint8_t> jpegFile()
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.push_back(sampleAt(x, y, c));
    return test::writeJpeg(kWidth, kHeight, 3, rgb, 90);
}

template <class Decode>
void decodeBenchmark(benchmark::State& state, const std::vector<std::uint8_t>& file, Decode decode)
{
    for (auto _ : state) {
        CSurface surface;
        if (decode(surface, file))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(surface.getLine(0));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kWidth * kHeight * 4);
    state.counters["file_bytes"] = double(file.size());
}

void BM_DecodePng1080p(benchmark::State& state)
{
    static const auto file = pngFile();
    decodeBenchmark(state, file, [](CSurface& s, const auto& f) { return CPng().load(s, f); });
}
BENCHMARK(BM_DecodePng1080p)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg1080p(benchmark::State& state)
{
    static const auto file = jpegFile();
    decodeBenchmark(state, file, [](CSurface& s, const auto& f) { return CJpg().load(s, f); });
}
BENCHMARK(BM_DecodeJpeg1080p)->Unit(benchmark::kMillisecond);

class OneFileSource : public IImageFileSource {
public:
    bool readFile(const std::string& name, std::size_t, std::vector<std::uint8_t>& bytes) override
    {
        if (name != "bg.png")
            return true;
        CSurface surface;
        surface.create(64, 64, 1, 0);
        return CPng::save(surface, bytes, 1);
    }
};

// A cached name handed out and given back: the path every layer tag takes
// for an image shown before.
void BM_SurfaceCacheHit(benchmark::State& state)
{
    auto loaders = std::make_shared<CImageLoaders>(std::make_shared<OneFileSource>());
    loaders->addLoader(std::make_shared<CPng>());
    CSurfaceManager manager(std::make_shared<test::FakeRenderer>(), loaders, 64 << 20);
    manager.release(manager.getSurface("bg"));
    for (auto _ : state) {
        auto surface = manager.getSurface("bg");
        benchmark::DoNotOptimize(surface.get());
        manager.release(surface);
    }
}
BENCHMARK(BM_SurfaceCacheHit);

}  // namespace

// The test image writers make the JPEG input (the engine itself never encodes
// JPEG) and the test renderer hands out memory surfaces; both are built into
// this program rather than copied.
#include "../tests/render/ImageWriters.cpp"
