// nuStr beside std::string: appending short pieces and copying whole strings, for texts
// that stay inside the inline buffer and for texts that live on the heap.

#include <benchmark/benchmark.h>

#include <string>

#include "corelib/Str.h"

namespace {

const char* const pieces[] = {"models/", "weapons/", "w_rifle", ".lwo", "_", "skin"};

template <typename String>
void AppendPieces(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        String s;
        for (int i = 0; i < count; i++) {
            s += pieces[i % 6];
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

template <typename String>
void CopyString(benchmark::State& state) {
    const std::string source(static_cast<size_t>(state.range(0)), 'x');
    const String original(source.c_str());
    for (auto _ : state) {
        String copy(original);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK_TEMPLATE(AppendPieces, nuStr)->Arg(2)->Arg(16)->Arg(256);
BENCHMARK_TEMPLATE(AppendPieces, std::string)->Arg(2)->Arg(16)->Arg(256);
BENCHMARK_TEMPLATE(CopyString, nuStr)->Arg(12)->Arg(64)->Arg(4096);
BENCHMARK_TEMPLATE(CopyString, std::string)->Arg(12)->Arg(64)->Arg(4096);
