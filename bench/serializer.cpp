// Writing and reading a record set of about 1 MB through the tagged
// serializer, in the current and the legacy layout.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "save/CSerializer.h"

namespace {

using namespace selvane;

// serialize and deserialize use the same four tags with matching types, so a record reads back
// field for field.
struct Line : ISerializable {
    std::int32_t number = 0;
    std::string name;
    std::string text;
    std::vector<std::int32_t> marks;
    void serialize(CSerializer& out) const override {
        out.put(1, number);
        out.put(2, name);
        out.put(3, text);
        out.put(4, marks);
    }
    void deserialize(CSerializer& in) override {
        in.get(1, number);
        in.get(2, name);
        in.get(3, text);
        in.get(4, marks);
    }
};

std::vector<Line> recordSet() {
    // 8000 records, with 13 distinct speaker names, 80-character texts and three marks each.
    std::vector<Line> lines(8000);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].number = static_cast<std::int32_t>(i);
        lines[i].name = "speaker" + std::to_string(i % 13);
        // The letter cycles through the alphabet: for example, i = 27 gives 'b'.
        lines[i].text = std::string(80, static_cast<char>('a' + i % 26));
        lines[i].marks = {1, 2, 3};
    }
    return lines;
}

CMemory writeSet(const std::vector<Line>& lines, bool legacy) {
    // The legacy layout comes from legacyWriter. The current one comes from the constructor.
    CSerializer out = legacy ? CSerializer::legacyWriter() : CSerializer(20480);
    // The whole vector goes under tag 1, and finish hands back the written buffer.
    out.putObjects(1, lines);
    return out.finish();
}

void BM_SerializerWrite(benchmark::State& state) {
    const auto lines = recordSet();
    // Arg 0 measures the current layout and Arg 1 the legacy one.
    const bool legacy = state.range(0) != 0;
    std::size_t bytes = 0;
    // The size kept is that of the last write. The input never changes, so every iteration writes
    // the same amount.
    for (auto _ : state) bytes = writeSet(lines, legacy).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializerWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SerializerRead(benchmark::State& state) {
    const bool legacy = state.range(0) != 0;
    // Written once, outside the loop, in the same layout the reader is opened with.
    const CMemory block = writeSet(recordSet(), legacy);
    for (auto _ : state) {
        CSerializer in(block, legacy ? CSerializer::Mode::LegacyRead : CSerializer::Mode::Read);
        std::vector<Line> lines;
        in.getObjects(1, lines);
        // The check compares against the 8000 records that recordSet builds.
        if (lines.size() != 8000) state.SkipWithError("record set not read back");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_SerializerRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
