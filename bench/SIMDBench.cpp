// The SIMD kernels, the portable processor beside the SSE2 one, from cache-resident
// arrays to arrays far beyond the last-level cache. "Copy" (a plain memcpy of the same
// size) measures the machine's memory bandwidth in the same run, so that the streaming
// kernels can be read against it: bytes_per_second counts every byte a kernel reads or
// writes.
//
//   build/bench/simd_bench --benchmark_filter='Add/'

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "corelib/geometry/DrawVert.h"
#include "corelib/math/MatX.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD.h"
#include "corelib/simd/SIMD_Generic.h"
#include "corelib/simd/SIMD_SSE2.h"

namespace {

// Sizes of the main input array in bytes: L1, L2, beyond L2, and far beyond every cache.
const int64_t ARRAY_BYTES[] = {4 << 10, 64 << 10, 1 << 20, 32 << 20, 512 << 20};
constexpr size_t REGION_BYTES = (512u << 20) + 4096;

// Three regions of random floats shared by every benchmark (made once: faulting in 1.5 GB
// would otherwise dominate), plus indexes for the indexed forms.
struct Pool {
    Pool() {
        std::mt19937 engine(7);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        for (float*& region : regions) {
            region = static_cast<float*>(std::aligned_alloc(64, REGION_BYTES));
            const size_t count = REGION_BYTES / sizeof(float);
            for (size_t i = 0; i < count; i++) {
                region[i] = value(engine);
            }
        }
        // Indexes scrambled within blocks of 64 vertices, so that every size visits its
        // own vertices (all sizes are whole blocks) in an order the prefetcher cannot guess.
        const size_t vertexCount = (512u << 20) / sizeof(nuDrawVert);
        indexes.resize(vertexCount);
        for (size_t i = 0; i < vertexCount; i++) {
            indexes[i] = static_cast<int>((i & ~size_t(63)) | ((i * 37) & 63));
        }
    }

    float* regions[3] = {};
    std::vector<int> indexes;
};

Pool& GetPool() {
    static Pool pool;
    return pool;
}

nuSIMD_Generic genericProcessor;
#if defined(NU_SIMD_HAVE_SSE2)
nuSIMD_SSE2 sse2Processor;
#endif

std::vector<nuSIMDProcessor*> Processors() {
    std::vector<nuSIMDProcessor*> all{&genericProcessor};
#if defined(NU_SIMD_HAVE_SSE2)
    all.push_back(&sse2Processor);
#endif
    return all;
}

// One kernel call on the pool for an input of `bytes`; answers the bytes it read and wrote.
using arrayKernel_t = std::function<int64_t(nuSIMDProcessor&, Pool&, int64_t bytes)>;

void RegisterArrayKernel(const std::string& name, arrayKernel_t kernel) {
    for (nuSIMDProcessor* p : Processors()) {
        auto* b =
            benchmark::RegisterBenchmark((name + "/" + (p == &genericProcessor ? "generic" : "SSE2")).c_str(),
                                         [p, kernel](benchmark::State& state) {
                                             Pool& pool = GetPool();
                                             int64_t bytes = 0;
                                             for (auto _ : state) {
                                                 bytes = kernel(*p, pool, state.range(0));
                                                 benchmark::ClobberMemory();
                                             }
                                             state.SetBytesProcessed(state.iterations() * bytes);
                                         });
        for (int64_t size : ARRAY_BYTES) {
            b->Arg(size);
        }
        b->Unit(benchmark::kMicrosecond);
    }
}

int Count(int64_t bytes, size_t elementSize) {
    return static_cast<int>(bytes / static_cast<int64_t>(elementSize));
}

// The machine's bandwidth: a plain copy of the same number of bytes.
void Copy(benchmark::State& state) {
    Pool& pool = GetPool();
    const size_t bytes = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::memcpy(pool.regions[2], pool.regions[0], bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * bytes));
}

void RegisterFloatArrayKernels() {
    auto* copy = benchmark::RegisterBenchmark("Copy/memcpy", Copy);
    for (int64_t size : ARRAY_BYTES) {
        copy->Arg(size);
    }
    copy->Unit(benchmark::kMicrosecond);

    // Element-wise arithmetic: n floats per input array.
    using binary_t = void (nuSIMDProcessor::*)(float*, const float*, const float*, int);
    using constant_t = void (nuSIMDProcessor::*)(float*, float, const float*, int);
    const struct {
        const char* name;
        binary_t op;
        int64_t bytesPerElement;
    } binaries[] = {
        {"Add", &nuSIMDProcessor::Add, 12},           {"Sub", &nuSIMDProcessor::Sub, 12},
        {"Mul", &nuSIMDProcessor::Mul, 12},           {"Div", &nuSIMDProcessor::Div, 12},
        {"MulAdd", &nuSIMDProcessor::MulAdd, 16},     {"MulSub", &nuSIMDProcessor::MulSub, 16},
        {"VecX_Add", &nuSIMDProcessor::VecX_Add, 12}, {"VecX_Sub", &nuSIMDProcessor::VecX_Sub, 12},
    };
    for (const auto& op : binaries) {
        RegisterArrayKernel(op.name, [op](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(float));
            (p.*op.op)(pool.regions[2], pool.regions[0], pool.regions[1], n);
            return n * op.bytesPerElement;
        });
    }
    const struct {
        const char* name;
        constant_t op;
        int64_t bytesPerElement;
    } constants[] = {
        {"Add_constant", &nuSIMDProcessor::Add, 8},        {"Sub_constant", &nuSIMDProcessor::Sub, 8},
        {"Mul_constant", &nuSIMDProcessor::Mul, 8},        {"Div_constant", &nuSIMDProcessor::Div, 8},
        {"MulAdd_constant", &nuSIMDProcessor::MulAdd, 12}, {"MulSub_constant", &nuSIMDProcessor::MulSub, 12},
    };
    for (const auto& op : constants) {
        RegisterArrayKernel(op.name, [op](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(float));
            (p.*op.op)(pool.regions[2], 0.5f, pool.regions[0], n);
            return n * op.bytesPerElement;
        });
    }

    // Storage kernels.
    RegisterArrayKernel("VecX_Zero", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.VecX_Zero(pool.regions[2], Count(bytes, 4));
        return bytes;
    });
    RegisterArrayKernel("VecX_Negate", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.VecX_Negate(pool.regions[2], Count(bytes, 4));
        return 2 * bytes;
    });
    RegisterArrayKernel("VecX_Copy", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.VecX_Copy(pool.regions[2], pool.regions[0], Count(bytes, 4));
        return 2 * bytes;
    });
    RegisterArrayKernel("VecX_Mul", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.VecX_Mul(pool.regions[2], pool.regions[0], 1.0001f, Count(bytes, 4));
        return 2 * bytes;
    });
    RegisterArrayKernel("VecX_AddAssign", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.VecX_AddAssign(pool.regions[2], pool.regions[0], Count(bytes, 4));
        return 3 * bytes;
    });
    RegisterArrayKernel("VecX_MulAssign", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.VecX_MulAssign(pool.regions[2], 1.0f, Count(bytes, 4));
        return 2 * bytes;
    });
    RegisterArrayKernel("Memcpy", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.Memcpy(pool.regions[2], pool.regions[0], static_cast<int>(bytes));
        return 2 * bytes;
    });
    RegisterArrayKernel("Memset", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.Memset(pool.regions[2], 0, static_cast<int>(bytes));
        return bytes;
    });
    RegisterArrayKernel("Clamp", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.Clamp(pool.regions[2], pool.regions[0], -50.0f, 50.0f, Count(bytes, 4));
        return 2 * bytes;
    });
    RegisterArrayKernel("ClampMin", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.ClampMin(pool.regions[2], pool.regions[0], -50.0f, Count(bytes, 4));
        return 2 * bytes;
    });
    RegisterArrayKernel("ClampMax", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        p.ClampMax(pool.regions[2], pool.regions[0], 50.0f, Count(bytes, 4));
        return 2 * bytes;
    });

    // Dot products.
    const nuPlane plane(0.3f, -0.2f, 0.9f, 4.0f);
    const nuVec3 vector(0.3f, -0.2f, 0.9f);
    RegisterArrayKernel("Dot_float", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        float dot;
        p.Dot(dot, pool.regions[0], pool.regions[1], Count(bytes, 4));
        benchmark::DoNotOptimize(dot);
        return 2 * bytes;
    });
    RegisterArrayKernel("Dot_vec3_vec3s", [vector](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuVec3));
        p.Dot(pool.regions[2], vector, reinterpret_cast<const nuVec3*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_vec3_planes", [vector](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuPlane));
        p.Dot(pool.regions[2], vector, reinterpret_cast<const nuPlane*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_vec3_drawverts", [vector](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuDrawVert));
        p.Dot(pool.regions[2], vector, reinterpret_cast<const nuDrawVert*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_plane_vec3s", [plane](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuVec3));
        p.Dot(pool.regions[2], plane, reinterpret_cast<const nuVec3*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_plane_planes", [plane](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuPlane));
        p.Dot(pool.regions[2], plane, reinterpret_cast<const nuPlane*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_plane_drawverts", [plane](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuDrawVert));
        p.Dot(pool.regions[2], plane, reinterpret_cast<const nuDrawVert*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_plane_vec4s", [plane](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuVec4));
        p.Dot(pool.regions[2], plane, reinterpret_cast<const nuVec4*>(pool.regions[0]), n);
        return bytes + 4 * n;
    });
    RegisterArrayKernel("Dot_vec3s_vec3s", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        const int n = Count(bytes, sizeof(nuVec3));
        p.Dot(pool.regions[2], reinterpret_cast<const nuVec3*>(pool.regions[0]),
              reinterpret_cast<const nuVec3*>(pool.regions[1]), n);
        return 2 * bytes + 4 * n;
    });

    // Comparisons: floats in, bytes out (the bit forms read them too).
    using plain_t = void (nuSIMDProcessor::*)(byte*, const float*, float, int);
    using bit_t = void (nuSIMDProcessor::*)(byte*, byte, const float*, float, int);
    const struct {
        const char* name;
        plain_t plain;
        bit_t bit;
    } compares[] = {
        {"CmpGT", &nuSIMDProcessor::CmpGT, &nuSIMDProcessor::CmpGT},
        {"CmpGE", &nuSIMDProcessor::CmpGE, &nuSIMDProcessor::CmpGE},
        {"CmpLT", &nuSIMDProcessor::CmpLT, &nuSIMDProcessor::CmpLT},
        {"CmpLE", &nuSIMDProcessor::CmpLE, &nuSIMDProcessor::CmpLE},
    };
    for (const auto& c : compares) {
        RegisterArrayKernel(c.name, [c](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, 4);
            (p.*c.plain)(reinterpret_cast<byte*>(pool.regions[2]), pool.regions[0], 0.0f, n);
            return bytes + n;
        });
        RegisterArrayKernel(std::string(c.name) + "_bit", [c](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, 4);
            (p.*c.bit)(reinterpret_cast<byte*>(pool.regions[2]), 3, pool.regions[0], 0.0f, n);
            return bytes + 2 * n;
        });
    }

    // Bounds.
    RegisterArrayKernel("MinMax_floats", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        float lo, hi;
        p.MinMax(lo, hi, pool.regions[0], Count(bytes, 4));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        return bytes;
    });
    RegisterArrayKernel("MinMax_vec2s", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        nuVec2 lo, hi;
        p.MinMax(lo, hi, reinterpret_cast<const nuVec2*>(pool.regions[0]), Count(bytes, sizeof(nuVec2)));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        return bytes;
    });
    RegisterArrayKernel("MinMax_vec3s", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        nuVec3 lo, hi;
        p.MinMax(lo, hi, reinterpret_cast<const nuVec3*>(pool.regions[0]), Count(bytes, sizeof(nuVec3)));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        return bytes;
    });
    RegisterArrayKernel("MinMax_vec4s", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        nuVec3 lo, hi;
        p.MinMax(lo, hi, reinterpret_cast<const nuVec4*>(pool.regions[0]), Count(bytes, sizeof(nuVec4)));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        return bytes;
    });
    RegisterArrayKernel("MinMax_drawverts", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        nuVec3 lo, hi;
        p.MinMax(lo, hi, reinterpret_cast<const nuDrawVert*>(pool.regions[0]),
                 Count(bytes, sizeof(nuDrawVert)));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        return bytes;
    });
    RegisterArrayKernel("MinMax_drawverts_indexed", [](nuSIMDProcessor& p, Pool& pool, int64_t bytes) {
        nuVec3 lo, hi;
        const int n = Count(bytes, sizeof(nuDrawVert));
        p.MinMax(lo, hi, reinterpret_cast<const nuDrawVert*>(pool.regions[0]), pool.indexes.data(), n);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        return bytes + 4 * static_cast<int64_t>(n);
    });
}

//
// Dense matrices: n×n operands, from a 4×4 to sizes beyond L2.
//

using matrixKernel_t = std::function<void(nuSIMDProcessor&, benchmark::State&, int n)>;

void RegisterMatrixKernel(const std::string& name, std::initializer_list<int> sizes, matrixKernel_t kernel) {
    for (nuSIMDProcessor* p : Processors()) {
        auto* b = benchmark::RegisterBenchmark(
            (name + "/" + (p == &genericProcessor ? "generic" : "SSE2")).c_str(),
            [p, kernel](benchmark::State& state) { kernel(*p, state, static_cast<int>(state.range(0))); });
        for (int n : sizes) {
            b->Arg(n);
        }
        b->Unit(benchmark::kMicrosecond);
    }
}

// A symmetric positive definite matrix: diagonally dominant.
void MakeSymmetric(nuMatX& m, int n) {
    m.FillRandom(n, n, 3, -1.0f, 1.0f);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < i; j++) {
            m[j][i] = m[i][j];
        }
        m[i][i] = static_cast<float>(n) + 1.0f;
    }
}

void RegisterMatrixKernels() {
    RegisterMatrixKernel("MatX_MultiplyVecX", {4, 6, 16, 64, 256, 1024, 4096},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX m;
                             m.FillRandom(n, n, 1, -1.0f, 1.0f);
                             nuVecX v, d;
                             v.FillRandom(n, 2, -1.0f, 1.0f);
                             d.SetSize(n);
                             for (auto _ : state) {
                                 p.MatX_MultiplyVecX(d, m, v);
                                 benchmark::ClobberMemory();
                             }
                             state.SetBytesProcessed(state.iterations() * int64_t(n) * n * 4);
                         });
    RegisterMatrixKernel("MatX_TransposeMulVecX", {4, 6, 16, 64, 256, 1024, 4096},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX m;
                             m.FillRandom(n, n, 1, -1.0f, 1.0f);
                             nuVecX v, d;
                             v.FillRandom(n, 2, -1.0f, 1.0f);
                             d.SetSize(n);
                             for (auto _ : state) {
                                 p.MatX_TransposeMulVecX(d, m, v);
                                 benchmark::ClobberMemory();
                             }
                             state.SetBytesProcessed(state.iterations() * int64_t(n) * n * 4);
                         });
    RegisterMatrixKernel("MatX_MultiplyMatX", {4, 6, 16, 64, 256},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX a, b, d;
                             a.FillRandom(n, n, 1, -1.0f, 1.0f);
                             b.FillRandom(n, n, 2, -1.0f, 1.0f);
                             d.SetSize(n, n);
                             for (auto _ : state) {
                                 p.MatX_MultiplyMatX(d, a, b);
                                 benchmark::ClobberMemory();
                             }
                         });
    RegisterMatrixKernel("MatX_TransMultiplyMatX", {4, 6, 16, 64, 256},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX a, b, d;
                             a.FillRandom(n, n, 1, -1.0f, 1.0f);
                             b.FillRandom(n, n, 2, -1.0f, 1.0f);
                             d.SetSize(n, n);
                             for (auto _ : state) {
                                 p.MatX_TransMultiplyMatX(d, a, b);
                                 benchmark::ClobberMemory();
                             }
                         });
    RegisterMatrixKernel("MatX_LDLTFactor", {6, 16, 64, 256},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX original, m;
                             MakeSymmetric(original, n);
                             m.SetSize(n, n);
                             nuVecX inv;
                             inv.SetSize(n);
                             for (auto _ : state) {
                                 state.PauseTiming();
                                 std::memcpy(m.ToFloatPtr(), original.ToFloatPtr(), sizeof(float) * n * n);
                                 state.ResumeTiming();
                                 benchmark::DoNotOptimize(p.MatX_LDLTFactor(m, inv, n));
                                 benchmark::ClobberMemory();
                             }
                         });
    RegisterMatrixKernel("MatX_LowerTriangularSolve", {6, 16, 64, 256, 1024},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX l;
                             l.FillRandom(n, n, 1, -0.01f, 0.01f);
                             nuVecX b, x;
                             b.FillRandom(n, 2, -1.0f, 1.0f);
                             x.SetSize(n);
                             for (auto _ : state) {
                                 p.MatX_LowerTriangularSolve(l, x.ToFloatPtr(), b.ToFloatPtr(), n, 0);
                                 benchmark::ClobberMemory();
                             }
                         });
    RegisterMatrixKernel("MatX_LowerTriangularSolveT", {6, 16, 64, 256, 1024},
                         [](nuSIMDProcessor& p, benchmark::State& state, int n) {
                             nuMatX l;
                             l.FillRandom(n, n, 1, -0.01f, 0.01f);
                             nuVecX b, x;
                             b.FillRandom(n, 2, -1.0f, 1.0f);
                             x.SetSize(n);
                             for (auto _ : state) {
                                 p.MatX_LowerTriangularSolveT(l, x.ToFloatPtr(), b.ToFloatPtr(), n);
                                 benchmark::ClobberMemory();
                             }
                         });
}

//
// Sound: one mixing buffer of 4096 frames per call.
//

void RegisterSoundKernel(const std::string& name,
                         std::function<void(nuSIMDProcessor&, benchmark::State&)> kernel) {
    for (nuSIMDProcessor* p : Processors()) {
        benchmark::RegisterBenchmark((name + "/" + (p == &genericProcessor ? "generic" : "SSE2")).c_str(),
                                     [p, kernel](benchmark::State& state) { kernel(*p, state); })
            ->Unit(benchmark::kMicrosecond);
    }
}

void RegisterSoundKernels() {
    constexpr int FRAMES = 4096;
    static std::vector<float> mix(6 * FRAMES, 0.0f);
    static std::vector<float> samples(2 * FRAMES, 0.25f);
    static std::vector<short> pcm(2 * FRAMES, 1000);
    static std::vector<float> upsampled(8 * FRAMES);
    static std::vector<short> out(6 * FRAMES);
    static const float lastV[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    static const float currentV[6] = {0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};

    const struct {
        const char* name;
        void (nuSIMDProcessor::*mixer)(float*, const float*, int, const float*, const float*);
    } mixers[] = {
        {"MixSoundTwoSpeakerMono", &nuSIMDProcessor::MixSoundTwoSpeakerMono},
        {"MixSoundTwoSpeakerStereo", &nuSIMDProcessor::MixSoundTwoSpeakerStereo},
        {"MixSoundSixSpeakerMono", &nuSIMDProcessor::MixSoundSixSpeakerMono},
        {"MixSoundSixSpeakerStereo", &nuSIMDProcessor::MixSoundSixSpeakerStereo},
    };
    for (const auto& m : mixers) {
        RegisterSoundKernel(m.name, [m](nuSIMDProcessor& p, benchmark::State& state) {
            for (auto _ : state) {
                (p.*m.mixer)(mix.data(), samples.data(), FRAMES, lastV, currentV);
                benchmark::ClobberMemory();
            }
        });
    }
    RegisterSoundKernel("MixSoundTwoSpeakerMonoUnitGain", [](nuSIMDProcessor& p, benchmark::State& state) {
        for (auto _ : state) {
            p.MixSoundTwoSpeakerMonoUnitGain(mix.data(), samples.data());
            benchmark::ClobberMemory();
        }
    });
    RegisterSoundKernel("MixSoundSixSpeakerMonoUnitGain", [](nuSIMDProcessor& p, benchmark::State& state) {
        for (auto _ : state) {
            p.MixSoundSixSpeakerMonoUnitGain(mix.data(), samples.data());
            benchmark::ClobberMemory();
        }
    });
    RegisterSoundKernel("MixedSoundToSamples", [](nuSIMDProcessor& p, benchmark::State& state) {
        for (auto _ : state) {
            p.MixedSoundToSamples(out.data(), mix.data(), 6 * FRAMES);
            benchmark::ClobberMemory();
        }
    });
    RegisterSoundKernel("UpSamplePCMTo44kHz_11025_stereo", [](nuSIMDProcessor& p, benchmark::State& state) {
        for (auto _ : state) {
            p.UpSamplePCMTo44kHz(upsampled.data(), pcm.data(), FRAMES / 2, 11025, 2);
            benchmark::ClobberMemory();
        }
    });
    RegisterSoundKernel("UpSampleOGGTo44kHz_22050_stereo", [](nuSIMDProcessor& p, benchmark::State& state) {
        const float* channels[2] = {samples.data(), samples.data() + FRAMES};
        for (auto _ : state) {
            p.UpSampleOGGTo44kHz(upsampled.data(), channels, FRAMES, 22050, 2);
            benchmark::ClobberMemory();
        }
    });
}

const bool registered = [] {
    RegisterFloatArrayKernels();
    RegisterMatrixKernels();
    RegisterSoundKernels();
    return true;
}();

} // namespace
