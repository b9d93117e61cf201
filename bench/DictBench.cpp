// The dictionary on entity-sized data: filling one, looking keys up in any case, and
// copying, which pooling turns into pointer copies and count bumps.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "corelib/Dict.h"

namespace {

// Keys and values of a typical spawn-argument set, repeated across many entities.
std::vector<std::pair<std::string, std::string>> SpawnArgs(int count) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < count; i++) {
        pairs.emplace_back("key_" + std::to_string(i),
                           i % 3 == 0 ? "0 0 0" : "value_" + std::to_string(i % 17));
    }
    return pairs;
}

void DictFill(benchmark::State& state) {
    const auto pairs = SpawnArgs(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        nuDict dict;
        for (const auto& [key, value] : pairs) {
            dict.Set(key.c_str(), value.c_str());
        }
        benchmark::DoNotOptimize(dict.NumEntries());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DictFindKey(benchmark::State& state) {
    const auto pairs = SpawnArgs(static_cast<int>(state.range(0)));
    nuDict dict;
    for (const auto& [key, value] : pairs) {
        dict.Set(key.c_str(), value.c_str());
    }
    // Looked up in capitals: the hash and the comparison both fold case.
    std::vector<std::string> upper;
    for (const auto& pair : pairs) {
        upper.push_back("KEY_" + pair.first.substr(4));
    }
    for (auto _ : state) {
        for (const std::string& key : upper) {
            benchmark::DoNotOptimize(dict.FindKey(key.c_str()));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void DictCopy(benchmark::State& state) {
    const auto pairs = SpawnArgs(static_cast<int>(state.range(0)));
    nuDict source;
    for (const auto& [key, value] : pairs) {
        source.Set(key.c_str(), value.c_str());
    }
    for (auto _ : state) {
        nuDict copy(source);
        benchmark::DoNotOptimize(copy.NumEntries());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(DictFill)->Arg(16)->Arg(256);
BENCHMARK(DictFindKey)->Arg(16)->Arg(256);
BENCHMARK(DictCopy)->Arg(16)->Arg(256);

} // namespace
