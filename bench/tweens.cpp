// Tweens and the demo's busiest scene. Goals: advancing 1,000 active tweens
// costs under 50 µs per frame; a full 1280 × 720 frame of the demo's busiest
// scene (background and six sprites sliding, fading, scaling and turning)
// with the software renderer stays well under a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/CDisplayManager.h"
#include "display/CDisplayObject.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"
#include "display/TTween.h"

namespace {

using namespace selvane;

// A thousand float tweens from 0 to 100 lasting 500 to 1499 ms, cycling through every ease curve
// by index, all writing the same object's left edge.
void BM_AdvanceThousandTweens(benchmark::State& state) {
    CTweenRegistry registry;
    auto object = std::make_shared<CPlainDisplayObject>();
    for (int i = 0; i < 1000; ++i) {
        // The lambda holds its own shared pointer, keeping the object alive for as long as any
        // tween does.
        auto tween = std::make_unique<TTween<float>>(0, 100, 500 + i, [object](float v) { object->setLeft(v); });
        tween->ease = i % EaseCurveCount;
        tween->yoyo = -1;
        registry.add(std::move(tween));
    }
    // Frames are 16 ms apart, starting at 1000.
    std::uint32_t now = 1000;
    for (auto _ : state) {
        registry.advance(now);
        now += 16;
    }
    // 1000 items per iteration, so the rate reads as tweens advanced per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_AdvanceThousandTweens)->Unit(benchmark::kMicrosecond);

void BM_DemoBusiestFrame(benchmark::State& state) {
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(1280, 720);
    DisplaySettings settings;
    settings.width = 1280, settings.height = 720;
    auto manager = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    CTweenRegistry registry;
    CLayerDisplay display(manager, {}, registry);
    auto& tags = display.tags();
    tags.lyc({{"id", "bg"}, {"width", "1280"}, {"height", "720"}, {"color", "203050"}});
    const char* curves[] = {"easeinout_sine", "easeout_bounce", "easeout_elastic", "easeinout_back", "easein_expo",
                            "easeinout_quad"};
    const char* params[] = {"left", "alpha", "rotate", "xscale", "top", "rotate"};
    for (int i = 0; i < 6; ++i) {
        const std::string id = "sprite" + std::to_string(i);
        tags.lyc({{"id", id}, {"width", "160"}, {"height", "160"}, {"color", "C0FF8040"}});
        // Sprite lefts run 100, 280, …, 1000; the last sprite's right edge, 1160, stays inside the
        // 1280-wide screen.
        tags.lyprop({{"id", id}, {"left", std::to_string(100 + i * 180)}, {"top", "280"}});
        // Sprite 3 (xscale) starts from 50 and the others from 0; sprite 1 (alpha) ends at 255 and
        // the others at 200.
        tags.lytween({{"id", id}, {"param", params[i]}, {"from", i == 3 ? "50" : "0"}, {"to", i == 1 ? "255" : "200"},
                      {"time", "1000"}, {"ease", curves[i]}, {"yoyo", "-1"}});
    }
    // One flip happens before the timed loop starts.
    tags.flip({});
    std::uint32_t now = 1000;
    // Each iteration is a whole frame: advance to now, flip, present, then step the clock by 16
    // ms.
    for (auto _ : state) {
        display.update(now);
        tags.flip({});
        display.present();
        now += 16;
    }
}
BENCHMARK(BM_DemoBusiestFrame)->Unit(benchmark::kMillisecond);

}  // namespace
