// Scenario parsing (text and compiled form) in bytes per second, and `$`
// expression evaluation per second. Goals: at least 100 MB/s for text,
// at least 5 million typical expressions per second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "script/CSelvaneParser.h"
#include "script/CSelvaneVariables.h"
#include "script/ScenarioFile.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts every allocation so the expression benchmark can show that a
// typical evaluation makes none. (GCC takes the malloc/free pair of a
// replaced operator new for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace selvane;

// About 10 MB of a typical game script: labels, layer and sound tags, text
// lines with click waits, branches and loops, in UTF-8.
const std::string& scenarioText() {
    static const std::string text = [] {
        std::string out;
        for (int scene = 0; out.size() < (std::size_t{10} << 20); ++scene) {
            const std::string n = std::to_string(scene);
            out += "*scene" + n + "\n";
            out += "[lyc id=bg file=\"bg/room" + n + "\" layer=0 x=0 y=0]\n";
            out += "[trans time=500 rule=fade]\n";
            out += "[bgm file=music" + n + " loop=1 vol=800]\n";
            out += "　主人公は静かに窓の外を見つめていた。@\n";
            out += "[r]「今日もいい天気だね」と彼女は言った。@\n";
            out += "; a comment line\n";
            out += "[if exp=\"f.flag" + n + "==1\"]\n";
            out += "　選択肢が現れた。[p]\n";
            out += "[elseif exp=\"f.count>3\"]\n";
            out += "　何も起こらなかった。[p]\n";
            out += "[else]\n";
            out += "[jump file=scene.svt label=scene" + n + "]\n";
            out += "[/if]\n";
            out += "[loop exp=\"t.i<3\"][wait 100][/loop]\n\n";
        }
        return out;
    }();
    return text;
}

void ParseScenarioText(benchmark::State& state) {
    const std::string& text = scenarioText();
    for (auto _ : state) {
        CSelvaneParser parser(nullptr, TextEncoding::Utf8);
        parser.parse(text);
        benchmark::DoNotOptimize(parser.blocks().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseScenarioText)->Unit(benchmark::kMillisecond);

void ParseCompiledScenario(benchmark::State& state) {
    CSelvaneParser source(nullptr, TextEncoding::Utf8);
    source.parse(scenarioText());
    const std::string compiled = writeCompiledScenario(source.blocks(), source.labels());
    for (auto _ : state) {
        CSelvaneParser parser(nullptr, TextEncoding::Utf8);
        parser.parse(compiled);
        benchmark::DoNotOptimize(parser.blocks().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * compiled.size()));
}
BENCHMARK(ParseCompiledScenario)->Unit(benchmark::kMillisecond);

void EvaluateExpression(benchmark::State& state, const char* expression) {
    CSelvaneVariables variables(TextEncoding::Utf8);
    variables.setInt("f.a", 41);
    variables.setInt("i", 3);
    variables.setInt("f.item3.x", 3);
    variables.setInt("t.b", 1);
    variables.evaluate(expression);  // warms the reusable buffers
    const long before = g_allocations.load();
    for (auto _ : state) {
        auto value = variables.evaluate(expression);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["allocations_per_evaluation"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(EvaluateExpression, simple, "f.a+1");
BENCHMARK_CAPTURE(EvaluateExpression, indexed, "f.item(i).x==3&&t.b");

}  // namespace
