// The layer-event pass. Goal: 1,000 event-enabled layers (click, rollover and
// rollout handlers, a tenth of them draggable, some in turned and scaled
// containers and with a click threshold) with the pointer moving every frame
// cost at most 100 µs a frame.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerDisplay.h"
#include "display/CTweenRegistry.h"

namespace {

using namespace selvane;

void BM_EventPassThousandLayers(benchmark::State& state) {
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(1280, 720);
    DisplaySettings settings;
    settings.width = 1280, settings.height = 720;
    auto manager = std::make_shared<CDisplayManager>(renderer, true, nullptr, settings);
    CTweenRegistry registry;
    CLayerDisplay display(manager, {}, registry);
    std::map<std::string, CLayerDisplay::TagHandler, std::less<>> tags;
    display.registerTags([&](std::string_view name, CLayerDisplay::TagHandler handler) {
        tags[std::string(name)] = std::move(handler);
    });
    auto run = [&](const char* tag, LayerAttributes a) { tags.find(tag)->second(a, false); };
    for (int i = 0; i < 1000; ++i) {
        // Ten containers of a hundred buttons; every third container is
        // turned and scaled.
        const std::string group = std::string("g").append(std::to_string(i / 100));
        const std::string id = group + ".b" + std::to_string(i % 100);
        run("lyc", {{"id", id}, {"width", "48"}, {"height", "32"}, {"color", i % 7 ? "FF8040" : "80FF8040"}});
        run("lyprop", {{"id", id}, {"left", std::to_string((i % 25) * 50)}, {"top", std::to_string((i / 25) % 4 * 40)},
                       {"clickablethreshold", i % 7 ? "0" : "100"}, {"draggable", i % 10 ? "0" : "1"}});
        for (const char* tag : {"setonclick", "setonrollover", "setonrollout"}) run(tag, {{"id", id}, {"label", "x"}});
        if (i % 100 == 0) {
            const bool turned = (i / 100) % 3 == 0;
            run("lyprop", {{"id", group}, {"top", std::to_string((i / 100) * 60)}, {"rotate", turned ? "10" : "0"},
                           {"xscale", turned ? "90" : "100"}});
        }
    }
    run("flip", {});
    std::int64_t fired = 0;
    CLayerDisplay::Hooks hooks;
    int frame = 0;
    hooks.pointer = [&frame] {
        // A pointer sweeping the screen, clicking every 30th frame.
        PointerState pointer;
        pointer.x = static_cast<float>((frame * 7) % 1280);
        pointer.y = static_cast<float>((frame * 3) % 720);
        pointer.clicked = frame % 30 == 0;
        return pointer;
    };
    hooks.raiseEvent = [&fired](const LayerEventCall&) { ++fired; };
    display.setHooks(std::move(hooks));
    for (auto _ : state) {
        manager->processEvents();
        ++frame;
    }
    state.counters["events/frame"] = benchmark::Counter(static_cast<double>(fired) / static_cast<double>(frame));
}
BENCHMARK(BM_EventPassThousandLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
