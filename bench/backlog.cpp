// The backlog on a full 101-page history of 1280×720 message pages (4 lines
// of 40 characters, a font change and a ruby each): opening the
// message-layer view (the newest page rebuilt and laid out; goal ≤ 4 ms),
// binding the layer view and its first frame (the pages in view rebuilt and
// laid out; goal ≤ 4 ms), and what recording adds to each page clear. Glyphs
// are the stand-in boxes (CBoxGlyphSource), images from the software
// renderer.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "display/CGdiRenderer.h"
#include "display/CTweenRegistry.h"
#include "text/CBackLog.h"
#include "text/CBoxGlyphSource.h"
#include "text/CMessageDisplay.h"

namespace {

using namespace selvane;

std::string line() { return "灯台の明かりが今夜も海を撫でている。波の音だけは変わらない。"; }

struct Game {
    explicit Game(bool write) {
        setTextEncoding(TextEncoding::Utf8);
        renderer->initializeWithSize(1280, 720);
        display.registerTags([this](std::string_view name, CMessageDisplay::TagHandler handler) {
            tags[std::string(name)] = std::move(handler);
        });
        run("chgmsg", {{"id", "msg"}});
        run("font", {{"left", "90"}, {"top", "520"}, {"width", "1120"}, {"height", "176"}, {"size", "28"},
                     {"rubysize", "12"}});
        run("writebacklog", {{"mode", write ? "1" : "0"}});
    }
    void run(const std::string& name, const FontAttributes& a = {}) { tags[name](a, false); }
    void page() {
        run("font", {{"color", "ffe0a0"}});
        run("print", {{"data", "ミナ「"}});
        run("/font");
        run("ruby", {{"text", "な"}});
        run("print", {{"data", "撫"}});
        run("/ruby");
        for (int i = 0; i < 3; ++i) {
            run("print", {{"data", line()}});
            run("rt");
        }
        run("rp");
    }

    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    CTweenRegistry tweens;
    CMessageDisplay display{nullptr, tweens, [] { return std::make_shared<CBoxGlyphSource>(); }, {}};
    std::map<std::string, CMessageDisplay::TagHandler> tags;
};

void BM_OpenMessageLayerView(benchmark::State& state) {
    Game game(true);
    for (int i = 0; i < 101; ++i) game.page();
    for (auto _ : state) {
        if (game.display.openBacklog()) state.SkipWithError("the backlog did not open");
        game.display.findTextLayer("backlog")->arrange();
        state.PauseTiming();
        game.display.closeBacklog();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMessageLayerView)->Unit(benchmark::kMillisecond);

void BM_BindLayerView(benchmark::State& state) {
    Game game(true);
    for (int i = 0; i < 101; ++i) game.page();
    // The layer view's own layers, drawn by the renderer, 1280×720 in view.
    CBackLog& pages = game.display.backlog();
    CBackLog view(
        [&game] { return std::make_shared<CTextLayer>(std::make_shared<CBoxGlyphSource>(), game.renderer); },
        [] { return TRect<float>(0, 0, 1280, 720); });
    view.restoreRecord(*pages.makeRecord(true));
    view.setMargins(10, 10, 10);
    for (auto _ : state) {
        view.bind();
        view.update(CMatrix2D(), 1.0f);
        benchmark::DoNotOptimize(view.lastShown());
        state.PauseTiming();
        view.unbind();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BindLayerView)->Unit(benchmark::kMillisecond);

// One page written and cleared, with and without the backlog recording it.
void BM_PageClear(benchmark::State& state) {
    Game game(state.range(0) != 0);
    for (auto _ : state) game.page();
}
BENCHMARK(BM_PageClear)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
