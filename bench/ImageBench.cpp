// The image library's codec beside the references, side by side in one run, over a fixed
// corpus made at start-up from the codec tests' generators: inflate beside zlib's uncompress
// (streams compressed by zlib at level 6), and deflate at levels 1, 6 and 9 beside zlib's
// compress2 at the same level, with the output sizes as counters; and PNG decoding beside
// libpng.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "PngTestSupport.h"
#include "render/image/Deflate.h"
#include "render/image/Inflate.h"
#include "render/image/Png.h"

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

namespace {

// PNG decoding beside libpng (expanded to RGBA8 in both), over files our writer made from a
// 1024 x 1024 RGBA gradient with noise and from the same image in gray.
struct pngFiles_t {
    std::vector<Bytes> files;
    std::vector<std::pair<int, int>> sizes;
    size_t totalPixels = 0;

    pngFiles_t() {
        const int w = 1024, h = 1024;
        Bytes rgba = codec_corpus::Gradient(w, h);
        Bytes gray = rgba;
        for (size_t i = 0; i < gray.size(); i += 4) {
            gray[i + 1] = gray[i + 2] = gray[i];
        }
        for (const Bytes* pixels : {&rgba, &gray}) {
            uint8_t* out = nullptr;
            size_t size = 0;
            PNG_Encode(pixels->data(), w, h, 4, 0, nullptr, &out, &size);
            files.emplace_back(out, out + size);
            PNG_FreeEncoded(out);
            sizes.emplace_back(w, h);
            totalPixels += size_t(w) * h;
        }
    }
};

const pngFiles_t& PngFiles() {
    static const pngFiles_t files;
    return files;
}

void BM_PngDecode_Ours(benchmark::State& state) {
    const pngFiles_t& png = PngFiles();
    Bytes pixels;
    for (auto _ : state) {
        for (size_t i = 0; i < png.files.size(); i++) {
            pixels.resize(size_t(png.sizes[i].first) * png.sizes[i].second * 4);
            if (PNG_Decode(png.files[i].data(), png.files[i].size(), pixels.data(), pixels.size(), nullptr) !=
                PNG_OK) {
                state.SkipWithError("decode failed");
                return;
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(png.totalPixels));
}
BENCHMARK(BM_PngDecode_Ours);

void BM_PngDecode_Libpng(benchmark::State& state) {
    const pngFiles_t& png = PngFiles();
    for (auto _ : state) {
        for (const Bytes& file : png.files) {
            const Bytes pixels = png_test::ReadWithLibpng(file);
            if (pixels.empty()) {
                state.SkipWithError("libpng failed");
                return;
            }
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(png.totalPixels));
}
BENCHMARK(BM_PngDecode_Libpng);

} // namespace
