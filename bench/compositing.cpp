// Software compositing against a plain memcpy of the same bytes, measured in
// the same run. Goals: one normal-blend full-screen straight-alpha layer costs
// at most 3× the memcpy of its bytes; a bilinear (rotated or scaled)
// full-screen layer at 1920 × 1080 stays well under a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/CGdiRenderer.h"
#include "display/CSelvaneLayer.h"
#include "render/CSurface.h"
#include "render/GdiBlend.h"
#include "render/GdiResample.h"

namespace {

using namespace selvane;

std::shared_ptr<CSurface> noise(int width, int height, std::uint32_t seed) {
    auto s = std::make_shared<CSurface>();
    s->create(width, height, 2, 0);
    std::mt19937 rng(seed);
    auto* p = reinterpret_cast<std::uint32_t*>(s->getLine(0));
    for (int i = 0; i < width * height; ++i) p[i] = rng();
    return s;
}

void setBytes(benchmark::State& state, int width, int height, int layers) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4 * layers);
}

void BM_Memcpy(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> from(static_cast<std::size_t>(width) * height, 0x80402010), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, width, height, 1);
}
BENCHMARK(BM_Memcpy)->Args({1280, 720})->Args({1920, 1080});

// N full-screen straight-alpha layers composed through the display tree.
void BM_Layers(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0)), layers = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(2)), height = static_cast<int>(state.range(3));
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(width, height);
    auto root = std::make_shared<CSelvaneLayer>(renderer, nullptr);
    for (int i = 0; i < layers; ++i) {
        auto node = CSelvaneLayer::createImage(renderer, nullptr);
        node->setSurface(noise(width, height, static_cast<std::uint32_t>(i + 1)));
        node->setLayerMode(mode);
        root->setNode(std::to_string(i), node);
    }
    root->flip();
    for (auto _ : state) {
        root->draw(CMatrix2D(), 1.0f);
        root->clearDirtyFlags();
    }
    setBytes(state, width, height, layers);
}
void layerArgs(benchmark::internal::Benchmark* b) {
    for (int mode : {gdi::BlendNormal, gdi::BlendAdd, gdi::BlendMultiply, gdi::BlendScreen})
        for (int layers : {1, 4, 8})
            for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}}) b->Args({mode, layers, w, h});
    b->ArgNames({"mode", "layers", "w", "h"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Layers)->Apply(layerArgs);

// One blend variant on one full-screen layer (normal mode), to show what the
// vector code buys.
void BM_NormalRow(benchmark::State& state) {
    const gdi::BlendRowFunction variants[] = {gdi::blendRowScalar, gdi::blendRowSse2, gdi::blendRowAvx2};
    const int variant = static_cast<int>(state.range(0));
    if (variant == 2 && !gdi::cpuHasAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const int width = 1920, height = 1080;
    auto source = noise(width, height, 7), target = noise(width, height, 8);
    const gdi::BlendParams params{gdi::BlendNormal, 2, 1, 255, 0};
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            variants[variant](params, reinterpret_cast<const std::uint32_t*>(source->getLine(y)),
                              reinterpret_cast<std::uint32_t*>(target->getLine(y)), width);
        benchmark::ClobberMemory();
    }
    setBytes(state, width, height, 1);
}
BENCHMARK(BM_NormalRow)->Arg(0)->Arg(1)->Arg(2)->ArgName("scalar_sse2_avx2")->Unit(benchmark::kMillisecond);

// One blend variant onto a straight-alpha target (an intermediate surface)
// at layer alpha 128, the float-division formulas, for each mode.
void BM_AlphaTargetRow(benchmark::State& state) {
    const gdi::BlendRowFunction variants[] = {gdi::blendRowScalar, gdi::blendRowSse2, gdi::blendRowAvx2};
    const int mode = static_cast<int>(state.range(0)), variant = static_cast<int>(state.range(1));
    if (variant == 2 && !gdi::cpuHasAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const int width = 1920, height = 1080;
    auto source = noise(width, height, 7), original = noise(width, height, 8), target = noise(width, height, 8);
    const gdi::BlendParams params{mode, 2, 2, 128, 0};
    for (auto _ : state) {
        // Each pass starts from the same target, so every variant sees the
        // same alphas.
        state.PauseTiming();
        std::memcpy(target->getLine(0), original->getLine(0), static_cast<std::size_t>(width) * height * 4);
        state.ResumeTiming();
        for (int y = 0; y < height; ++y)
            variants[variant](params, reinterpret_cast<const std::uint32_t*>(source->getLine(y)),
                              reinterpret_cast<std::uint32_t*>(target->getLine(y)), width);
        benchmark::ClobberMemory();
    }
    setBytes(state, width, height, 1);
}
BENCHMARK(BM_AlphaTargetRow)
    ->ArgsProduct({{gdi::BlendNormal, gdi::BlendAdd, gdi::BlendMultiply, gdi::BlendScreen}, {0, 1, 2}})
    ->ArgNames({"mode", "scalar_sse2_avx2"})
    ->Unit(benchmark::kMillisecond);

// Resampling one full-screen image row by row, the reference loop against the
// vector one: whole-pixel rows (a clipped or masked layer) and rows turned by
// 5 degrees, each with and without a mask.
void BM_Resample(benchmark::State& state) {
    const bool turned = state.range(0) != 0, masked = state.range(1) != 0, vector = state.range(2) != 0;
    const int width = 1920, height = 1080;
    auto image = noise(width, height, 5);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height);
    std::mt19937 rng(6);
    for (auto& m : mask) m = static_cast<std::uint8_t>(rng());
    gdi::ResampleSource source;
    source.pixels = image->getLine(0);
    source.pitch = image->getPitch();
    source.left = 0, source.top = 0, source.right = width - 1, source.bottom = height - 1;
    source.bilinear = turned;
    if (masked) source.mask = mask.data(), source.maskPitch = width;
    const std::int64_t c = turned ? 65287 : 65536, s = turned ? 5712 : 0;  // cos and sin of 5 degrees
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    const auto row = vector ? gdi::resampleRow : gdi::resampleRowScalar;
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            const std::int64_t u = -s * y + (turned ? 40 << 16 : 0), v = c * y;
            row(source, u, v, c, s, out.data() + static_cast<std::size_t>(y) * width, width);
        }
        benchmark::ClobberMemory();
    }
    setBytes(state, width, height, 1);
}
BENCHMARK(BM_Resample)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"turned", "masked", "vector"})
    ->Unit(benchmark::kMillisecond);

// One full-screen layer resampled every frame: rotated by a hair (its angle
// alternates so that each draw prepares again) or scaled.
void BM_Bilinear(benchmark::State& state) {
    const bool rotate = state.range(0) == 0;
    const int width = 1920, height = 1080;
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(width, height);
    auto layer = renderer->createLayer();
    layer->setSurface(noise(width, height, 3));
    int frame = 0;
    for (auto _ : state) {
        if (rotate) layer->setRotate((frame & 1) ? 0.5f : 0.6f);
        else layer->setXScale((frame & 1) ? 1.01f : 1.02f);
        layer->draw(CMatrix2D(), 1.0f);
        layer->clearDirtyFlags();
        ++frame;
    }
    setBytes(state, width, height, 1);
}
BENCHMARK(BM_Bilinear)->Arg(0)->Arg(1)->ArgName("rotate0_scale1")->Unit(benchmark::kMillisecond);

}  // namespace
