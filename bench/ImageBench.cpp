// The image library's codec beside the references, side by side in one run, over a fixed
// corpus made at start-up from the codec tests' generators: inflate beside zlib's uncompress
// (streams compressed by zlib at level 6), and deflate at levels 1, 6 and 9 beside zlib's
// compress2 at the same level, with the output sizes as counters.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "render/image/Deflate.h"
#include "render/image/Inflate.h"

namespace {

using codec_corpus::Bytes;

struct compressedCorpus_t {
    std::vector<Bytes> inputs;
    std::vector<Bytes> streams;
    size_t totalBytes = 0;

    compressedCorpus_t() {
        for (auto& [name, input] : codec_corpus::Inputs()) {
            Bytes stream(compressBound(uLong(input.size())));
            uLongf length = stream.size();
            compress2(stream.data(), &length, input.data(), uLong(input.size()), 6);
            stream.resize(length);
            totalBytes += input.size();
            inputs.push_back(std::move(input));
            streams.push_back(std::move(stream));
        }
    }
};

const compressedCorpus_t& Corpus() {
    static const compressedCorpus_t corpus;
    return corpus;
}

void BM_Inflate_Ours(benchmark::State& state) {
    const compressedCorpus_t& corpus = Corpus();
    Bytes out;
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.streams.size(); i++) {
            out.resize(corpus.inputs[i].size());
            const int result = Inflate_Decompress(corpus.streams[i].data(), corpus.streams[i].size(),
                                                  out.data(), out.size(), true);
            if (result != INFLATE_OK) {
                state.SkipWithError(Inflate_ResultText(result));
                return;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.totalBytes));
}
BENCHMARK(BM_Inflate_Ours);

void BM_Inflate_ZlibUncompress(benchmark::State& state) {
    const compressedCorpus_t& corpus = Corpus();
    Bytes out;
    for (auto _ : state) {
        for (size_t i = 0; i < corpus.streams.size(); i++) {
            out.resize(corpus.inputs[i].size() + 1);
            uLongf length = out.size();
            if (uncompress(out.data(), &length, corpus.streams[i].data(), uLong(corpus.streams[i].size())) !=
                Z_OK) {
                state.SkipWithError("uncompress failed");
                return;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.totalBytes));
}
BENCHMARK(BM_Inflate_ZlibUncompress);

} // namespace

namespace {

// Deflate at one level beside zlib's compress2 at the same level over the same corpus; the
// counters give the output size as a share of the input, so the two rows compare directly.
void BM_Deflate_Ours(benchmark::State& state) {
    const compressedCorpus_t& corpus = Corpus();
    const int level = int(state.range(0));
    Bytes out;
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const Bytes& input : corpus.inputs) {
            out.resize(Deflate_CompressBound(input.size()));
            total += Deflate_Compress(input.data(), input.size(), out.data(), level);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.totalBytes));
    state.counters["ratio"] = double(total) / double(corpus.totalBytes);
    state.counters["bytes_out"] = double(total);
}
BENCHMARK(BM_Deflate_Ours)->Arg(1)->Arg(6)->Arg(9);

void BM_Deflate_ZlibCompress2(benchmark::State& state) {
    const compressedCorpus_t& corpus = Corpus();
    const int level = int(state.range(0));
    Bytes out;
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const Bytes& input : corpus.inputs) {
            out.resize(compressBound(uLong(input.size())));
            uLongf length = out.size();
            compress2(out.data(), &length, input.data(), uLong(input.size()), level);
            total += length;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus.totalBytes));
    state.counters["ratio"] = double(total) / double(corpus.totalBytes);
    state.counters["bytes_out"] = double(total);
}
BENCHMARK(BM_Deflate_ZlibCompress2)->Arg(1)->Arg(6)->Arg(9);

} // namespace
