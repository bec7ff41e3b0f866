// Lua's reach into the engine: an engine method called from a Lua loop,
// reported as a ratio to a bare C function called the same way in the same
// run, and the tag filter's cost per scenario tag.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <lua.hpp>

#include "lua/CLua.h"
#include "platform/DeviceState.h"
#include "script/CSelvane.h"
#include "script/GameFolderFactory.h"

namespace {

using namespace selvane;

// Baseline with no engine work behind it: pushes one number and returns one result, so the cost of
// viaBare is the bare Lua-to-C call floor that the engine method is divided by.
int bareGetter(lua_State* state) {
    lua_pushnumber(state, 1);
    return 1;
}

// The members are declared in this order so that, in reverse destruction, the engine goes first,
// then the shared CLua, then the DeviceState the engine was built on. The CLua already exists when
// the constructor body copies it into the subsystems.
struct Engine {
    DeviceState devices;
    std::shared_ptr<CLua> lua = std::make_shared<CLua>();
    std::unique_ptr<CSelvane> engine;
    Engine() {
        CSelvane::Subsystems subsystems;
        subsystems.files = std::make_shared<CGameFolderFileFactory>("/nonexistent");
        subsystems.lua = lua;
        engine = std::make_unique<CSelvane>(devices, std::move(subsystems));
        // The CLua is attached to the engine before "bare" is registered, and both happen before
        // any chunk is run.
        lua->attach(*engine);
        lua_register(lua->state(), "bare", bareGetter);
    }
    // Times a single callFunction with steady_clock. Any error text goes into a local string and
    // is dropped.
    double seconds(const char* function) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        lua->callFunction(function, error);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void EngineMethodVersusBareGetter(benchmark::State& state) {
    Engine engine;
    std::string error;
    // Each loop copies its callee into a local first, so each of the 100000 iterations pays only
    // for the call and not for a table or global lookup.
    engine.lua->runChunk("function viaEngine(e) local now = e.now for i = 1, 100000 do now(e) end end\n"
                         "function viaBare(e) local bare = bare for i = 1, 100000 do bare(e) end end",
                         error);
    // Both totals build up over every iteration, so the ratio is of totals: for example, 3 ms
    // against 1 ms reports 3.
    double method = 0, bare = 0;
    for (auto _ : state) {
        method += engine.seconds("viaEngine");
        bare += engine.seconds("viaBare");
    }
    state.counters["ratio"] = method / bare;
    // Total method seconds times 1e9, divided by 100000 calls per iteration times the iteration
    // count. For example, 0.02 s over 10 iterations gives 0.02e9 / 1e6 = 20 ns.
    state.counters["ns_per_method_call"] = method * 1e9 / (100000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(EngineMethodVersusBareGetter)->Unit(benchmark::kMillisecond);

void TagFilterPerTag(benchmark::State& state) {
    Engine engine;
    std::string error;
    // The installed print filter compares the tag's data with 'x'. The block below carries
    // "hello", so each filterTag call runs the Lua predicate to a mismatch.
    engine.lua->runChunk("function install(e) e:setTagFilter({print = function(e, a) return a.data == 'x' end}) end",
                         error);
    engine.lua->callFunction("install", error);
    CScriptBlock::Attributes attributes;
    attributes.set("data", "hello");
    attributes.set("name", "layer");
    const CScriptBlock block("print", attributes, 3);
    for (auto _ : state) benchmark::DoNotOptimize(engine.lua->filterTag(block, error));
}
BENCHMARK(TagFilterPerTag);

}  // namespace
