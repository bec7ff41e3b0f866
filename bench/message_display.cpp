// The text work of one frame of a 1280×720 scene whose message window is
// full and revealing (every character under its fade-in tween; goal: under
// 2 ms), and the cost of print per character. Glyphs are the stand-in boxes
// (CBoxGlyphSource), drawn by the software renderer.
#include <benchmark/benchmark.h>

#include <string>

#include "display/CGdiRenderer.h"
#include "display/CTweenRegistry.h"
#include "text/CBoxGlyphSource.h"
#include "text/CMessageDisplay.h"

namespace {

using namespace selvane;

// 4 lines of 40 characters: a full window.
std::string page() {
    std::string text;
    for (int i = 0; i < 16; ++i) text += "灯台の明かりが今夜も海を撫でている。";
    return text;
}

struct Scene {
    Scene() {
        setTextEncoding(TextEncoding::Utf8);
        renderer->initializeWithSize(1280, 720);
        display.registerTags([this](std::string_view name, CMessageDisplay::TagHandler handler) {
            if (name == "font" || name == "print" || name == "scetween" || name == "rp") tags[std::string(name)] = handler;
        });
        tags["font"]({{"left", "90"}, {"top", "520"}, {"width", "1120"}, {"height", "176"}, {"size", "28"}, {"rubysize", "12"}}, false);
        tags["scetween"]({{"mode", "add"}, {"type", "in"}, {"param", "alpha"}, {"diff", "-255"}, {"time", "240"},
                          {"delay", "35"}},
                         false);
    }
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    CTweenRegistry tweens;
    CMessageDisplay display{nullptr, tweens, [] { return std::make_shared<CBoxGlyphSource>(); }, {}};
    std::map<std::string, CMessageDisplay::TagHandler> tags;
};

void BM_RevealFrame(benchmark::State& state) {
    Scene scene;
    // Drawn through the renderer: the layers need it from their creation.
    CTextLayer layer(std::make_shared<CBoxGlyphSource>(), scene.renderer);
    CFontProperty p = layer.property();
    p.left = 90, p.top = 520, p.width = 1120, p.height = 176, p.size = 28, p.rubySize = 12;
    layer.setProperty(p);
    layer.setTweenRegistry(&scene.tweens);
    const CTextLayer::TweenList in = *scene.display.tweenList("in");
    std::uint32_t now = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (layer.isRevealDone()) {
            layer.clearText();
            layer.addText(page());
            layer.startReveal(in, false);
        }
        state.ResumeTiming();
        now += 16;
        scene.tweens.advance(now);
        layer.update(CMatrix2D(), 1);
        layer.draw(CMatrix2D(), 1);
        layer.clearDirtyFlags();
    }
    state.counters["chars"] = static_cast<double>(layer.charCount());
}
BENCHMARK(BM_RevealFrame)->Unit(benchmark::kMicrosecond);

void BM_PrintPerCharacter(benchmark::State& state) {
    Scene scene;
    const std::string text = page();
    std::int64_t characters = 0;
    for (auto _ : state) {
        scene.tags["print"]({{"data", text}}, false);
        characters += scene.display.currentTextLayer()->charCount();
        state.PauseTiming();
        scene.tags["rp"]({{"backlog", "0"}}, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(characters);
}
BENCHMARK(BM_PrintPerCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
