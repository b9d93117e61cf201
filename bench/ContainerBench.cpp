// nuList beside std::vector (appending values and strings) and nuHashIndex beside
// std::unordered_map (looking up integer and text keys that an owner array holds).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "corelib/HashIndex.h"
#include "corelib/List.h"
#include "corelib/Str.h"

namespace {

//
// Appending
//

// The list grows in fixed steps, so long lists pay a copy per step unless their owner
// raises the granularity: the second argument is the granularity (16 by default).
void ListAppendInts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int granularity = static_cast<int>(state.range(1));
    for (auto _ : state) {
        nuList<int> list(granularity);
        for (int i = 0; i < count; i++) {
            list.Append(i);
        }
        benchmark::DoNotOptimize(list.Ptr());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void VectorAppendInts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<int> list;
        for (int i = 0; i < count; i++) {
            list.push_back(i);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void ListAppendStrs(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const nuStr text("textures/base/wall");
    for (auto _ : state) {
        nuStrList list;
        for (int i = 0; i < count; i++) {
            list.Append(text);
        }
        benchmark::DoNotOptimize(list.Ptr());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void VectorAppendStrings(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text("textures/base/wall");
    for (auto _ : state) {
        std::vector<std::string> list;
        for (int i = 0; i < count; i++) {
            list.push_back(text);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

//
// Lookup
//

// The owner's side of a hash index: keys in an array, the index over their hashes.
std::vector<int> RandomKeys(int count) {
    std::mt19937 random(42);
    std::vector<int> keys(static_cast<size_t>(count));
    for (int& key : keys) {
        key = static_cast<int>(random() & 0x7fffffff);
    }
    return keys;
}

void HashIndexLookupInts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<int> keys = RandomKeys(count);
    nuHashIndex index(count, count);
    for (int i = 0; i < count; i++) {
        index.Add(keys[static_cast<size_t>(i)], i);
    }
    int next = 0;
    for (auto _ : state) {
        const int key = keys[static_cast<size_t>(next)];
        int found = -1;
        for (int i = index.First(key); i != -1; i = index.Next(i)) {
            if (keys[static_cast<size_t>(i)] == key) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void UnorderedMapLookupInts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<int> keys = RandomKeys(count);
    std::unordered_map<int, int> map;
    for (int i = 0; i < count; i++) {
        map.emplace(keys[static_cast<size_t>(i)], i);
    }
    int next = 0;
    for (auto _ : state) {
        const auto it = map.find(keys[static_cast<size_t>(next)]);
        benchmark::DoNotOptimize(it);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

std::vector<std::string> KeyNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        names.push_back("spawnarg_" + std::to_string(i * 7919));
    }
    return names;
}

// The dictionary's key hash: folded bytes weighted by position.
int KeyHash(const char* text) {
    uint32_t hash = 0;
    for (uint32_t i = 0; text[i] != '\0'; i++) {
        const byte b = static_cast<byte>(text[i]);
        const byte folded = nuStr::LowerCaseTable[b] != 0 ? nuStr::LowerCaseTable[b] : b;
        hash += folded * (119 + i);
    }
    return static_cast<int>(hash);
}

void HashIndexLookupTexts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = KeyNames(count);
    nuStrList owner;
    nuHashIndex index(count, count);
    for (int i = 0; i < count; i++) {
        owner.Append(nuStr(names[static_cast<size_t>(i)].c_str()));
        index.Add(KeyHash(names[static_cast<size_t>(i)].c_str()), i);
    }
    int next = 0;
    for (auto _ : state) {
        const char* key = names[static_cast<size_t>(next)].c_str();
        int found = -1;
        for (int i = index.First(KeyHash(key)); i != -1; i = index.Next(i)) {
            if (nuStr::Icmp(owner[i].c_str(), key) == 0) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void UnorderedMapLookupTexts(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> names = KeyNames(count);
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < count; i++) {
        map.emplace(names[static_cast<size_t>(i)], i);
    }
    int next = 0;
    for (auto _ : state) {
        const auto it = map.find(names[static_cast<size_t>(next)]);
        benchmark::DoNotOptimize(it);
        next = next + 1 == count ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(ListAppendInts)->Args({16, 16})->Args({1024, 16})->Args({65536, 16})->Args({65536, 4096});
BENCHMARK(VectorAppendInts)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(ListAppendStrs)->Arg(16)->Arg(1024);
BENCHMARK(VectorAppendStrings)->Arg(16)->Arg(1024);
BENCHMARK(HashIndexLookupInts)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(UnorderedMapLookupInts)->Arg(64)->Arg(4096)->Arg(262144);
BENCHMARK(HashIndexLookupTexts)->Arg(64)->Arg(4096);
BENCHMARK(UnorderedMapLookupTexts)->Arg(64)->Arg(4096);
