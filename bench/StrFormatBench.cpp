// Str_TempFormat beside nuStr::Format and std::string: the short setting names, key names
// and paths built every frame, which the rotating buffers exist to build without allocating.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "corelib/Str.h"

namespace {

void TempFormat(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Str_TempFormat("g_weapon%d_%s", i++ & 15, "ammo"));
    }
    state.SetItemsProcessed(state.iterations());
}

void FormatIntoStr(benchmark::State& state) {
    int i = 0;
    nuStr s;
    for (auto _ : state) {
        nuStr::Format(s, "g_weapon%d_%s", i++ & 15, "ammo");
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

void FormatIntoStdString(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "g_weapon%d_%s", i++ & 15, "ammo");
        std::string s(buffer);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(TempFormat);
BENCHMARK(FormatIntoStr);
BENCHMARK(FormatIntoStdString);
