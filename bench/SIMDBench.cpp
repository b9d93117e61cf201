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
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/JointTransform.h"
#include "corelib/geometry/SkinningRecords.h"
#include "corelib/geometry/TriangleRecords.h"
#include "corelib/math/Angles.h"
#include "corelib/math/MatX.h"
#include "corelib/math/Matrix.h"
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

//
// Joints, skinning, culling, surfaces and shadow volumes. These kernels need inputs that
// make sense (joint offsets inside the joint array, weights that end their vertices,
// indexes inside the vertices), so each family builds its own, sized for the largest array
// and freed when the next family starts; outputs go to the pool's third region.
//

constexpr int64_t MAX_BYTES = 512 << 20;

class FamilyData {
public:
    virtual ~FamilyData() = default;
};

std::unique_ptr<FamilyData> currentFamily;

template <typename Data>
Data& Family() {
    if (dynamic_cast<Data*>(currentFamily.get()) == nullptr) {
        currentFamily.reset();
        currentFamily = std::make_unique<Data>();
    }
    return static_cast<Data&>(*currentFamily);
}

// One kernel call on the family's data for an array of `bytes`; answers the bytes it read
// and wrote. `reset`, when given, restores what the call consumes, outside the timing.
template <typename Data>
using familyKernel_t = std::function<int64_t(nuSIMDProcessor&, Data&, Pool&, int64_t bytes)>;
template <typename Data>
using familyReset_t = std::function<void(Data&, Pool&, int64_t bytes)>;

template <typename Data>
void RegisterFamilyKernel(const std::string& name, familyKernel_t<Data> kernel,
                          familyReset_t<Data> reset = nullptr) {
    for (nuSIMDProcessor* p : Processors()) {
        auto* b =
            benchmark::RegisterBenchmark((name + "/" + (p == &genericProcessor ? "generic" : "SSE2")).c_str(),
                                         [p, kernel, reset](benchmark::State& state) {
                                             Pool& pool = GetPool();
                                             Data& data = Family<Data>();
                                             int64_t bytes = 0;
                                             for (auto _ : state) {
                                                 if (reset) {
                                                     state.PauseTiming();
                                                     reset(data, pool, state.range(0));
                                                     state.ResumeTiming();
                                                 }
                                                 bytes = kernel(*p, data, pool, state.range(0));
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

// A few hundred distinct random values, tiled over a large array: building millions of
// rotations one by one would take longer than the benchmarks.
template <typename T, typename Make>
std::vector<T> Tiled(size_t count, Make make) {
    std::vector<T> distinct(1024);
    for (T& t : distinct) {
        t = make();
    }
    std::vector<T> out(count);
    for (size_t i = 0; i < count; i++) {
        out[i] = distinct[i & 1023];
    }
    return out;
}

struct randomJoints_t {
    std::mt19937 engine{3};
    std::uniform_real_distribution<float> angle{-180.0f, 180.0f};
    std::uniform_real_distribution<float> offset{-2.0f, 2.0f};

    nuAngles Angles() {
        const float pitch = angle(engine), yaw = angle(engine), roll = angle(engine);
        return nuAngles(pitch, yaw, roll);
    }
    nuVec3 Offset() {
        const float x = offset(engine), y = offset(engine), z = offset(engine);
        return nuVec3(x, y, z);
    }
    nuJointMat Mat() {
        nuJointMat m;
        m.SetRotation(Angles().ToMat3());
        m.SetTranslation(Offset());
        return m;
    }
    nuJointQuat Quat() {
        nuJointQuat q;
        q.q = Angles().ToQuat();
        q.t = Offset();
        q.w = 0.0f;
        return q;
    }
};

// Rigid joint matrices and joint quaternions, every index listed, a binary-tree hierarchy.
struct JointData : FamilyData {
    JointData() {
        randomJoints_t random;
        mats = Tiled<nuJointMat>(MAX_BYTES / sizeof(nuJointMat), [&] { return random.Mat(); });
        quats = Tiled<nuJointQuat>(MAX_BYTES / sizeof(nuJointQuat), [&] { return random.Quat(); });
        index.resize(quats.size());
        parents.resize(quats.size());
        for (size_t i = 0; i < quats.size(); i++) {
            index[i] = static_cast<int>(i);
            parents[i] = static_cast<int>(i / 2);
        }
    }
    // The quaternions' floats (unit rotations, small translations) as a second matrix array.
    const nuJointMat* OtherMats() const { return reinterpret_cast<const nuJointMat*>(quats.data()); }

    std::vector<nuJointMat> mats;
    std::vector<nuJointQuat> quats;
    std::vector<int> index, parents;
};

// Two weights per vertex over 64 joints: one base vector per weight, four per vertex for
// the tangent forms, and the index pairs of the plain form.
struct SkinData : FamilyData {
    static constexpr size_t MAX_VERTS = MAX_BYTES / sizeof(nuDrawVert);

    SkinData() : weights(2 * MAX_VERTS), pairs(4 * MAX_VERTS) {
        randomJoints_t random;
        for (nuJointMat& joint : joints) {
            joint = random.Mat();
        }
        std::mt19937 engine(4);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        base = Tiled<nuVec4>(4 * MAX_VERTS, [&] {
            const float x = value(engine), y = value(engine), z = value(engine);
            return nuVec4(x, y, z, 0.5f);
        });
        for (size_t i = 0; i < weights.size(); i++) {
            const int32_t offset = static_cast<int32_t>(((i * 7) % 64) * sizeof(nuJointMat));
            weights[i] = {0.5f, offset, (i & 1) != 0 ? 12 : 24};
            pairs[2 * i] = offset;
            pairs[2 * i + 1] = static_cast<int>(i & 1);
        }
    }

    nuJointMat joints[64];
    std::vector<nuVec4> base;
    std::vector<jointWeight_t> weights;
    std::vector<int> pairs;
};

// Compact skinned vertices of 32 bytes with four joints of 64.
struct CompactSkinData : FamilyData {
    CompactSkinData() {
        std::mt19937 engine(5);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (nuMat4& joint : joints) {
            joint = nuMat4(value(engine), value(engine), value(engine), value(engine), value(engine),
                           value(engine), value(engine), value(engine), value(engine), value(engine),
                           value(engine), value(engine), 0.0f, 0.0f, 0.0f, 1.0f);
        }
        verts = Tiled<compactSkinVert_t>(MAX_BYTES / sizeof(compactSkinVert_t), [&] {
            compactSkinVert_t v;
            v.xyz.Set(value(engine), value(engine), value(engine));
            for (int k = 0; k < 4; k++) {
                v.jointIndexes[k] = static_cast<uint8_t>(engine() % 64);
                v.jointWeights[k] = 0.25f;
            }
            return v;
        });
    }

    nuMat4 joints[64];
    std::vector<compactSkinVert_t> verts;
};

// Triangles of a grid GRID_WIDTH vertices wide, row after row, so that any prefix of the
// list up to the last whole row uses only the vertices of those rows.
constexpr int GRID_WIDTH = 16;

std::vector<int> GridIndexes(size_t numVerts) {
    std::vector<int> out;
    const int rows = static_cast<int>(numVerts / GRID_WIDTH);
    out.reserve(static_cast<size_t>(rows) * (GRID_WIDTH - 1) * 6);
    for (int r = 0; r + 1 < rows; r++) {
        for (int c = 0; c + 1 < GRID_WIDTH; c++) {
            const int v0 = r * GRID_WIDTH + c;
            out.insert(out.end(),
                       {v0, v0 + GRID_WIDTH, v0 + 1, v0 + 1, v0 + GRID_WIDTH, v0 + GRID_WIDTH + 1});
        }
    }
    return out;
}

// The indexes of the whole rows of a grid of numVerts vertices.
int GridIndexCount(int numVerts) {
    const int rows = numVerts / GRID_WIDTH;
    return rows < 2 ? 0 : 6 * (GRID_WIDTH - 1) * (rows - 1);
}

// Render vertices with sane frames, the same positions as an array of nuVec4, grid indexes
// (32-bit, and 16-bit ones that wrap at 65536), dominant triangles and a vertex map that
// emits every other vertex into a shadow cache.
struct SurfaceData : FamilyData {
    static constexpr size_t MAX_VERTS = MAX_BYTES / sizeof(nuDrawVert);

    SurfaceData() : points(MAX_VERTS), dominant(MAX_VERTS), remapInitial(MAX_VERTS), remap(MAX_VERTS) {
        std::mt19937 engine(6);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        verts = Tiled<nuDrawVert>(MAX_VERTS, [&] {
            nuDrawVert v;
            v.position.Set(value(engine), value(engine), value(engine));
            v.normal.Set(unit(engine), unit(engine), unit(engine));
            v.tangent.Set(unit(engine), unit(engine), unit(engine));
            v.bitangent.Set(unit(engine), unit(engine), unit(engine));
            v.SetTexCoord(v.position.x * 0.01f, v.position.y * 0.01f);
            return v;
        });
        for (size_t i = 0; i < MAX_VERTS; i++) {
            const nuVec3& p = verts[i].position;
            points[i].Set(p.x, p.y, p.z, 1.0f);
            dominant[i] = {static_cast<int>((i + 1) % MAX_VERTS),
                           static_cast<int>((i + GRID_WIDTH) % MAX_VERTS),
                           {1.0f, 1.0f, 1.0f}};
            remapInitial[i] = (i & 1) != 0 ? -1 : 0;
        }
        indexes = GridIndexes(MAX_VERTS);
        shortIndexes.resize(indexes.size());
        for (size_t i = 0; i < indexes.size(); i++) {
            shortIndexes[i] = static_cast<uint16_t>(indexes[i]);
        }
        for (int k = 0; k < 6; k++) {
            planes[k] = nuPlane(unit(engine), unit(engine), unit(engine), value(engine));
        }
    }

    std::vector<nuDrawVert> verts;
    std::vector<nuVec4> points;
    std::vector<int> indexes;
    std::vector<uint16_t> shortIndexes;
    std::vector<dominantTri_t> dominant;
    std::vector<int> remapInitial, remap;
    nuPlane planes[6];
};

// Grid triangles with every other one facing the light, vertex cull bits, and silhouette
// edges of which every other one separates a facing triangle from one that is not.
struct ShadowIndexData : FamilyData {
    static constexpr size_t MAX_FACES = MAX_BYTES / (3 * sizeof(int));

    ShadowIndexData()
        : facing(MAX_BYTES), markInitial(MAX_FACES), mark(MAX_FACES),
          silEdges(MAX_BYTES / sizeof(silEdge_t)) {
        indexes = GridIndexes(MAX_FACES / 2 + 2 * GRID_WIDTH);
        indexes.resize(3 * MAX_FACES);
        cullBits.resize(MAX_FACES);
        std::mt19937 engine(7);
        for (size_t i = 0; i < facing.size(); i++) {
            facing[i] = static_cast<byte>(i & 1);
        }
        for (size_t i = 0; i < MAX_FACES; i++) {
            markInitial[i] = static_cast<byte>(i & 1);
            // A quarter of the vertices outside plane 0, so a few triangles get culled.
            cullBits[i] = static_cast<byte>(engine() % 4 == 0 ? 1 : 0);
        }
        for (size_t e = 0; e < silEdges.size(); e++) {
            const int t = static_cast<int>((2 * e) % (MAX_FACES - 2));
            silEdges[e] = {t, t + ((e & 1) != 0 ? 2 : 1), static_cast<int>(e % MAX_FACES),
                           static_cast<int>((e + 1) % MAX_FACES)};
        }
    }

    std::vector<byte> facing, markInitial, mark, cullBits;
    std::vector<int> indexes;
    std::vector<silEdge_t> silEdges;
};

void RegisterJointKernels() {
    RegisterFamilyKernel<JointData>(
        "BlendJoints",
        [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuJointQuat));
            p.BlendJoints(reinterpret_cast<nuJointQuat*>(pool.regions[2]), d.quats.data() + 1, 0.3f,
                          d.index.data(), n - 1);
            return bytes * 3 + 4 * n;
        },
        [](JointData& d, Pool& pool, int64_t bytes) {
            std::memcpy(pool.regions[2], d.quats.data(),
                        Count(bytes, sizeof(nuJointQuat)) * sizeof(nuJointQuat));
        });
    RegisterFamilyKernel<JointData>(
        "ConvertJointQuatsToJointMats", [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuJointMat));
            p.ConvertJointQuatsToJointMats(reinterpret_cast<nuJointMat*>(pool.regions[2]), d.quats.data(), n);
            return bytes + n * int64_t(sizeof(nuJointQuat));
        });
    RegisterFamilyKernel<JointData>(
        "ConvertJointMatsToJointQuats", [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuJointMat));
            p.ConvertJointMatsToJointQuats(reinterpret_cast<nuJointQuat*>(pool.regions[2]), d.mats.data(), n);
            return bytes + n * int64_t(sizeof(nuJointQuat));
        });
    const familyReset_t<JointData> restoreMats = [](JointData& d, Pool& pool, int64_t bytes) {
        std::memcpy(pool.regions[2], d.mats.data(), Count(bytes, sizeof(nuJointMat)) * sizeof(nuJointMat));
    };
    RegisterFamilyKernel<JointData>(
        "TransformJoints",
        [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuJointMat));
            p.TransformJoints(reinterpret_cast<nuJointMat*>(pool.regions[2]), d.parents.data(), 1, n - 1);
            return 2 * bytes + 4 * n;
        },
        restoreMats);
    RegisterFamilyKernel<JointData>(
        "UntransformJoints",
        [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuJointMat));
            p.UntransformJoints(reinterpret_cast<nuJointMat*>(pool.regions[2]), d.parents.data(), 1, n - 1);
            return 2 * bytes + 4 * n;
        },
        restoreMats);
    RegisterFamilyKernel<JointData>(
        "MultiplyJoints", [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuJointMat));
            p.MultiplyJoints(reinterpret_cast<nuJointMat*>(pool.regions[2]), d.mats.data(), d.OtherMats(), n);
            return 3 * bytes;
        });
    RegisterFamilyKernel<JointData>(
        "MultiplyJointsToMat4s", [](nuSIMDProcessor& p, JointData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(nuMat4));
            p.MultiplyJointsToMat4s(reinterpret_cast<nuMat4*>(pool.regions[2]), d.mats.data(), d.OtherMats(),
                                    d.index.data(), n);
            return bytes + n * int64_t(2 * sizeof(nuJointMat) + 4);
        });
}

void RegisterSkinningKernels() {
    // Sizes are those of the skinned vertices.
    using skin_t = void (nuSIMDProcessor::*)(nuDrawVert*, int, nuBounds&, const nuJointMat*, const nuVec4*,
                                             const jointWeight_t*, int);
    const struct {
        const char* name;
        skin_t skin;
        int64_t baseBytes; // base vectors read per vertex
    } forms[] = {
        {"TransformVertsNew", &nuSIMDProcessor::TransformVertsNew, 2 * 16},
        {"TransformVertsAndTangents", &nuSIMDProcessor::TransformVertsAndTangents, 4 * 16},
        {"TransformVertsAndTangentsFast", &nuSIMDProcessor::TransformVertsAndTangentsFast, 4 * 16},
    };
    for (const auto& form : forms) {
        RegisterFamilyKernel<SkinData>(
            form.name, [form](nuSIMDProcessor& p, SkinData& d, Pool& pool, int64_t bytes) {
                const int n = Count(bytes, sizeof(nuDrawVert));
                nuBounds bounds;
                (p.*form.skin)(reinterpret_cast<nuDrawVert*>(pool.regions[2]), n, bounds, d.joints,
                               d.base.data(), d.weights.data(), 2 * n);
                benchmark::DoNotOptimize(bounds);
                return bytes + n * (form.baseBytes + 2 * int64_t(sizeof(jointWeight_t)));
            });
    }
    RegisterFamilyKernel<SkinData>("TransformVerts",
                                   [](nuSIMDProcessor& p, SkinData& d, Pool& pool, int64_t bytes) {
                                       const int n = Count(bytes, sizeof(nuDrawVert));
                                       p.TransformVerts(reinterpret_cast<nuDrawVert*>(pool.regions[2]), n,
                                                        d.joints, d.base.data(), d.pairs.data(), 2 * n);
                                       return bytes + n * int64_t(2 * 16 + 2 * 8);
                                   });

    // Sizes are those of the compact records.
    RegisterFamilyKernel<CompactSkinData>(
        "TransformVertsFourWeights", [](nuSIMDProcessor& p, CompactSkinData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(compactSkinVert_t));
            nuVec3 mins, maxs;
            p.TransformVertsFourWeights(reinterpret_cast<nuVec4*>(pool.regions[2]), mins, maxs,
                                        d.verts.data(), int(sizeof(compactSkinVert_t)), n, d.joints);
            benchmark::DoNotOptimize(mins);
            return bytes + 16 * int64_t(n);
        });
    RegisterFamilyKernel<CompactSkinData>(
        "TransformVertsOneJoint", [](nuSIMDProcessor& p, CompactSkinData& d, Pool& pool, int64_t bytes) {
            const int n = Count(bytes, sizeof(compactSkinVert_t));
            nuVec3 mins, maxs;
            p.TransformVertsOneJoint(reinterpret_cast<nuVec4*>(pool.regions[2]), mins, maxs, d.verts.data(),
                                     int(sizeof(compactSkinVert_t)), n, d.joints);
            benchmark::DoNotOptimize(mins);
            return bytes / 2 + 16 * int64_t(n);
        });
}

void RegisterSurfaceKernels() {
    // Sizes are those of the render vertices; the nuVec4 forms read the same number of
    // points, a quarter of the bytes.
    const auto verts = [](int64_t bytes) { return Count(bytes, sizeof(nuDrawVert)); };
    const auto cullBits = [](Pool& pool) { return reinterpret_cast<byte*>(pool.regions[2]); };

    RegisterFamilyKernel<SurfaceData>(
        "TracePointCull_vec4s", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            byte total;
            p.TracePointCull(cullBits(pool), total, 2.0f, d.planes, d.points.data(), verts(bytes));
            benchmark::DoNotOptimize(total);
            return int64_t(17) * verts(bytes);
        });
    RegisterFamilyKernel<SurfaceData>(
        "TracePointCull_drawverts", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            byte total;
            p.TracePointCull(cullBits(pool), total, 2.0f, d.planes, d.verts.data(), verts(bytes));
            benchmark::DoNotOptimize(total);
            return bytes + verts(bytes);
        });
    RegisterFamilyKernel<SurfaceData>(
        "DecalPointCull_vec4s", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            p.DecalPointCull(cullBits(pool), d.planes, d.points.data(), verts(bytes));
            return int64_t(17) * verts(bytes);
        });
    RegisterFamilyKernel<SurfaceData>(
        "DecalPointCull_drawverts", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            p.DecalPointCull(cullBits(pool), d.planes, d.verts.data(), verts(bytes));
            return bytes + verts(bytes);
        });
    RegisterFamilyKernel<SurfaceData>(
        "OverlayPointCull_vec4s", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            p.OverlayPointCull(cullBits(pool), reinterpret_cast<nuVec2*>(pool.regions[1]), d.planes,
                               d.points.data(), verts(bytes));
            return int64_t(25) * verts(bytes);
        });
    RegisterFamilyKernel<SurfaceData>(
        "OverlayPointCull_drawverts", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            p.OverlayPointCull(cullBits(pool), reinterpret_cast<nuVec2*>(pool.regions[1]), d.planes,
                               d.verts.data(), verts(bytes));
            return bytes + int64_t(9) * verts(bytes);
        });

    const auto planes = [](Pool& pool) { return reinterpret_cast<nuPlane*>(pool.regions[2]); };
    RegisterFamilyKernel<SurfaceData>(
        "DeriveTriPlanes_vec4s_16bit", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            // 16-bit indexes wrap at 65536: the positions read stay within the first 1 MB.
            const int numIndexes = GridIndexCount(verts(bytes));
            p.DeriveTriPlanes(planes(pool), d.points.data(), verts(bytes), d.shortIndexes.data(), numIndexes);
            return int64_t(numIndexes) * (2 + 16 + 16 / 3);
        });
    RegisterFamilyKernel<SurfaceData>(
        "DeriveTriPlanes_vec4s", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            const int numIndexes = GridIndexCount(verts(bytes));
            p.DeriveTriPlanes(planes(pool), d.points.data(), verts(bytes), d.indexes.data(), numIndexes);
            return int64_t(numIndexes) * (4 + 16 / 3) + 16 * int64_t(verts(bytes));
        });
    RegisterFamilyKernel<SurfaceData>(
        "DeriveTriPlanes_drawverts", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            const int numIndexes = GridIndexCount(verts(bytes));
            p.DeriveTriPlanes(planes(pool), d.verts.data(), verts(bytes), d.indexes.data(), numIndexes);
            return int64_t(numIndexes) * (4 + 16 / 3) + bytes;
        });
    RegisterFamilyKernel<SurfaceData>(
        "DeriveTangents", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            const int numIndexes = GridIndexCount(verts(bytes));
            p.DeriveTangents(planes(pool), d.verts.data(), verts(bytes), d.indexes.data(), numIndexes);
            return int64_t(numIndexes) * (4 + 16 / 3) + 2 * bytes;
        });
    RegisterFamilyKernel<SurfaceData>(
        "DeriveUnsmoothedTangents", [=](nuSIMDProcessor& p, SurfaceData& d, Pool&, int64_t bytes) {
            p.DeriveUnsmoothedTangents(d.verts.data(), d.dominant.data(), verts(bytes));
            return 2 * bytes + int64_t(sizeof(dominantTri_t)) * verts(bytes);
        });
    RegisterFamilyKernel<SurfaceData>("NormalizeTangents",
                                      [=](nuSIMDProcessor& p, SurfaceData& d, Pool&, int64_t bytes) {
                                          p.NormalizeTangents(d.verts.data(), verts(bytes));
                                          return 2 * bytes;
                                      });
    const nuVec3 light(10.0f, -20.0f, 300.0f);
    const nuVec3 view(-50.0f, 5.0f, 100.0f);
    RegisterFamilyKernel<SurfaceData>(
        "CreateTextureSpaceLightVectors", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            const int numIndexes = GridIndexCount(verts(bytes));
            p.CreateTextureSpaceLightVectors(reinterpret_cast<nuVec3*>(pool.regions[2]), light,
                                             d.verts.data(), verts(bytes), d.indexes.data(), numIndexes);
            return bytes + 4 * int64_t(numIndexes) + 12 * int64_t(verts(bytes));
        });
    RegisterFamilyKernel<SurfaceData>(
        "CreateSpecularTextureCoords", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            const int numIndexes = GridIndexCount(verts(bytes));
            p.CreateSpecularTextureCoords(reinterpret_cast<nuVec4*>(pool.regions[2]), light, view,
                                          d.verts.data(), verts(bytes), d.indexes.data(), numIndexes);
            return bytes + 4 * int64_t(numIndexes) + 16 * int64_t(verts(bytes));
        });
    RegisterFamilyKernel<SurfaceData>(
        "CreateShadowCache",
        [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            const int written = p.CreateShadowCache(reinterpret_cast<nuVec4*>(pool.regions[2]),
                                                    d.remap.data(), light, d.verts.data(), verts(bytes));
            return bytes + 8 * int64_t(verts(bytes)) + 16 * int64_t(written);
        },
        [=](SurfaceData& d, Pool&, int64_t bytes) {
            std::memcpy(d.remap.data(), d.remapInitial.data(),
                        sizeof(int) * static_cast<size_t>(verts(bytes)));
        });
    RegisterFamilyKernel<SurfaceData>(
        "CreateVertexProgramShadowCache", [=](nuSIMDProcessor& p, SurfaceData& d, Pool& pool, int64_t bytes) {
            p.CreateVertexProgramShadowCache(reinterpret_cast<nuVec4*>(pool.regions[2]), d.verts.data(),
                                             verts(bytes));
            return bytes + 32 * int64_t(verts(bytes));
        });
}

void RegisterShadowIndexKernels() {
    const auto out = [](Pool& pool) { return reinterpret_cast<int*>(pool.regions[2]); };
    // Sizes are those of the facing bytes.
    RegisterFamilyKernel<ShadowIndexData>(
        "CountFacing", [](nuSIMDProcessor& p, ShadowIndexData& d, Pool&, int64_t bytes) {
            benchmark::DoNotOptimize(p.CountFacing(d.facing.data(), static_cast<int>(bytes)));
            return bytes;
        });
    // Sizes are those of the triangle indexes.
    RegisterFamilyKernel<ShadowIndexData>(
        "MarkCulledTrianglesFacing",
        [](nuSIMDProcessor& p, ShadowIndexData& d, Pool&, int64_t bytes) {
            const int numFaces = Count(bytes, 3 * sizeof(int));
            benchmark::DoNotOptimize(
                p.MarkCulledTrianglesFacing(d.mark.data(), numFaces, d.indexes.data(), d.cullBits.data()));
            return bytes + 2 * int64_t(numFaces);
        },
        [](ShadowIndexData& d, Pool&, int64_t bytes) {
            std::memcpy(d.mark.data(), d.markInitial.data(), static_cast<size_t>(bytes / (3 * sizeof(int))));
        });
    RegisterFamilyKernel<ShadowIndexData>(
        "CreateCapShadowIndexes", [=](nuSIMDProcessor& p, ShadowIndexData& d, Pool& pool, int64_t bytes) {
            const int numIndexes = 3 * Count(bytes, 3 * sizeof(int));
            const int written =
                p.CreateCapShadowIndexes(out(pool), d.markInitial.data(), d.indexes.data(), numIndexes);
            return bytes + numIndexes / 3 + 4 * int64_t(written);
        });
    // Sizes are those of the silhouette edges.
    RegisterFamilyKernel<ShadowIndexData>(
        "CreateSilShadowIndexes", [=](nuSIMDProcessor& p, ShadowIndexData& d, Pool& pool, int64_t bytes) {
            const int numEdges = Count(bytes, sizeof(silEdge_t));
            const int written =
                p.CreateSilShadowIndexes(out(pool), d.markInitial.data(), d.silEdges.data(), numEdges);
            return bytes + 2 * int64_t(numEdges) + 4 * int64_t(written);
        });
}

const bool registered = [] {
    RegisterFloatArrayKernels();
    RegisterMatrixKernels();
    RegisterSoundKernels();
    RegisterJointKernels();
    RegisterSkinningKernels();
    RegisterSurfaceKernels();
    RegisterShadowIndexKernels();
    return true;
}();

} // namespace
