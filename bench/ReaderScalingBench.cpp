// How the readers' cost grows with the size of what they read: a dictionary text, a map
// entity with many keys, a brush with many sides and a dictionary delta in a bit message,
// each at 100,000 and 1,000,000 entries. Hostile files and packets choose these sizes, so
// the cost must grow linearly: the time of the large size should stay within about ten
// times that of the small one (the Complexity line of each family fits O(N) to them).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corelib/Dict.h"
#include "corelib/msg/BitMsg.h"
#include "corelib/text/MapFile.h"
#include "corelib/text/Parser.h"

namespace {

// "key_N" "value_(N mod 17)" pairs, one a line, as entity spawn arguments are written.
std::string Pairs(int count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 28);
    char line[64];
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof(line), "\"key_%d\" \"value_%d\"\n", i, i % 17);
        text += line;
    }
    return text;
}

void DictTextParse(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = "{\n" + Pairs(count) + "}\n";
    for (auto _ : state) {
        nuDict dict;
        nuParser parser(text.c_str(), static_cast<int>(text.size()), "bench", LEXF_NO_ERRORS);
        dict.Parse(parser);
        if (dict.NumEntries() != count) {
            state.SkipWithError("the dictionary text did not read whole");
        }
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}

void ParseMap(benchmark::State& state, const std::string& text, int expectedEntities) {
    for (auto _ : state) {
        nuMapFile map;
        if (!map.ParseMemory(text.c_str(), static_cast<int>(text.size()), "maps/bench.map") ||
            map.GetNumEntities() != expectedEntities) {
            state.SkipWithError("the map did not read");
        }
    }
}

void MapEntityKeys(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n" + Pairs(count) + "}\n";
    ParseMap(state, text, 1);
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}

void MapBrushSides(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n{\nbrushDef3\n{\n";
    text.reserve(static_cast<size_t>(count) * 64);
    char line[128];
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof(line), "( 0 0 1 %d ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"m\" 0 0 0\n",
                      i);
        text += line;
    }
    text += "}\n}\n}\n";
    ParseMap(state, text, 1);
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}

void BitMsgDeltaDictRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    nuDict dict;
    char key[32];
    for (int i = 0; i < count; i++) {
        std::snprintf(key, sizeof(key), "key_%d", i);
        dict.Set(key, "1");
    }
    std::vector<byte> buffer(static_cast<size_t>(count) * 16 + 64);
    nuBitMsg msg;
    msg.SetBuffer(buffer.data(), static_cast<int>(buffer.size()));
    msg.WriteDeltaDict(dict, nullptr);
    for (auto _ : state) {
        msg.RestartReading();
        nuDict read;
        msg.ReadDeltaDict(read, nullptr);
        if (read.NumEntries() != count) {
            state.SkipWithError("the delta did not read whole");
        }
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}

// Each size once per repetition: the large ones take seconds, and the ratio is what counts.
#define SCALING_BENCHMARK(name)                                                                              \
    BENCHMARK(name)                                                                                          \
        ->Arg(100000)                                                                                        \
        ->Arg(1000000)                                                                                       \
        ->Iterations(1)                                                                                      \
        ->Repetitions(3)                                                                                     \
        ->ReportAggregatesOnly(true)                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Complexity(benchmark::oN)

SCALING_BENCHMARK(DictTextParse);
SCALING_BENCHMARK(MapEntityKeys);
SCALING_BENCHMARK(MapBrushSides);
SCALING_BENCHMARK(BitMsgDeltaDictRead);

} // namespace
