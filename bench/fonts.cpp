// Glyph atlas speed. Goals: a cached glyph is handed out at >= 5 million
// look-ups a second; a glyph never seen before, composed at 24 px with
// outline and shadow, at >= 30 thousand a second (also reported as the cost
// of that many look-ups); and a 400-character page of new kanji costs a small
// part of a frame. The cache never evicts, so the cold benchmarks empty it
// between rounds through the renderer's hook.
#include "files/TextEncoding.h"
#include "font/CFontRenderer.h"
#include "script/GameFolderFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace selvane;

constexpr const char* kFontFolder = "/usr/share/fonts/opentype/ipafont-gothic";
constexpr const char* kFace = "ipag.ttf";

std::unique_ptr<CFontRenderer> renderer(bool styled) {
    setTextEncoding(TextEncoding::Utf8);
    auto result = std::make_unique<CFontRenderer>(std::make_shared<CGameFolderFileFactory>(kFontFolder), nullptr);
    if (result->setFont(kFace, 24, false, false, false, false)) return nullptr;
    result->setShadowOutline(styled, styled);
    return result;
}

// Distinct kanji from U+4E00 on.
std::uint16_t kanji(int i) { return static_cast<std::uint16_t>(0x4E00 + i); }

void glyphCacheLookups(benchmark::State& state) {
    CFontRenderer::clearCaches();
    auto r = renderer(true);
    if (!r) return state.SkipWithError("IPA Gothic is not installed");
    constexpr int kGlyphs = 256;
    for (int i = 0; i < kGlyphs; ++i) r->getGlyph(kanji(i), 0xFFFFFF, 0x000000, 0x202040);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r->getGlyph(kanji(i), 0xFFFFFF, 0x000000, 0x202040));
        i = (i + 1) % kGlyphs;
    }
    state.SetItemsProcessed(state.iterations());
    CFontRenderer::clearCaches();
}
BENCHMARK(glyphCacheLookups);

void coldComposedGlyphs24(benchmark::State& state) {
    auto r = renderer(true);
    if (!r) return state.SkipWithError("IPA Gothic is not installed");
    constexpr int kGlyphs = 200;
    double composeSeconds = 0, lookupSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFontRenderer::clearCaches();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kGlyphs; ++i) benchmark::DoNotOptimize(r->getGlyph(kanji(i), 0xFFFFFF, 0x000000, 0x202040));
        const auto composed = std::chrono::steady_clock::now();
        state.PauseTiming();
        for (int round = 0; round < 20; ++round)
            for (int i = 0; i < kGlyphs; ++i)
                benchmark::DoNotOptimize(r->getGlyph(kanji(i), 0xFFFFFF, 0x000000, 0x202040));
        composeSeconds += std::chrono::duration<double>(composed - start).count();
        lookupSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - composed).count() / 20;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    // How many cache look-ups one composed glyph costs, measured in this run.
    state.counters["lookups_per_composed_glyph"] = lookupSeconds > 0 ? composeSeconds / lookupSeconds : 0.0;
    CFontRenderer::clearCaches();
}
BENCHMARK(coldComposedGlyphs24)->Unit(benchmark::kMillisecond);

void pageOf400NewGlyphs(benchmark::State& state) {
    auto r = renderer(false);
    if (!r) return state.SkipWithError("IPA Gothic is not installed");
    for (auto _ : state) {
        state.PauseTiming();
        CFontRenderer::clearCaches();
        state.ResumeTiming();
        for (int i = 0; i < 400; ++i) benchmark::DoNotOptimize(r->getGlyph(kanji(i), 0xFFFFFF, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * 400);
    CFontRenderer::clearCaches();
}
BENCHMARK(pageOf400NewGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
