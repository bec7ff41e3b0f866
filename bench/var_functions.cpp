// Text functions of the `var` tag over script-sized and large texts:
// explode of 1 MB, character-mode substr over Shift_JIS and Shift_JIS to
// UTF-8 conversion, reported in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "files/CharacterSet.h"
#include "script/Explode.h"
#include "script/VarStrings.h"

namespace {

using namespace selvane;

// About 1 MB of Shift_JIS records: "名前,値\,続き,123" lines.
std::string sjisRecords() {
    const std::string line = "\x96\xbc\x91\x4f,\x92\x6c\\,\x91\xb1\x82\xab,123,\x95\x5c\x8e\xa6\n";
    std::string text;
    while (text.size() < 1000000) text += line;
    return text;
}

const std::string& records() {
    static const std::string text = sjisRecords();
    return text;
}

void ExplodeOneMegabyte(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(explode(records(), ",", "\\", TextEncoding::ShiftJis));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
}
BENCHMARK(ExplodeOneMegabyte);

// A script walking a long text character by character from its end, the
// costliest use: every call steps over position characters first.
void SubstrCharactersShiftJis(benchmark::State& state) {
    const std::string text = records().substr(0, static_cast<std::size_t>(state.range(0)));
    const int middle = static_cast<int>(text.size() / 4);
    std::size_t walked = 0;
    for (int i = 0; i < middle; ++i) walked += characterLength(text, walked, TextEncoding::ShiftJis);
    std::string part;
    for (auto _ : state) {
        substrText(text, middle, 16, true, TextEncoding::ShiftJis, part);
        benchmark::DoNotOptimize(part);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * walked));
}
BENCHMARK(SubstrCharactersShiftJis)->Arg(4096)->Arg(1 << 20);

void ConvertShiftJisToUtf8(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert(records(), CharacterSet::ShiftJis, CharacterSet::Utf8));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records().size()));
}
BENCHMARK(ConvertShiftJisToUtf8);

}  // namespace
