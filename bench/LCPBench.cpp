// The bounded LCP solvers on problems shaped like an articulated figure's constraints:
// a third free joint rows, a third contacts, a third friction boxed by the contacts.
// The argument is the number of variables.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "corelib/math/LCP.h"
#include "corelib/simd/SIMD.h"

namespace {

struct lcpProblem_t {
    nuMatX M;
    nuVecX b;
    nuVecX lo;
    nuVecX hi;
    std::vector<int> boundIndex;
};

// M = AᵀA + I/2 from a fixed seed: symmetric positive definite, as a constraint matrix is.
lcpProblem_t MakeProblem(int n) {
    std::mt19937 engine(1234u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> A(static_cast<size_t>(n) * n);
    for (float& v : A) {
        v = unit(engine);
    }
    lcpProblem_t p;
    p.M.SetSize(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float sum = i == j ? 0.5f : 0.0f;
            for (int k = 0; k < n; k++) {
                sum += A[static_cast<size_t>(k) * n + i] * A[static_cast<size_t>(k) * n + j];
            }
            p.M[i][j] = sum;
        }
    }
    p.b.SetSize(n);
    p.lo.SetSize(n);
    p.hi.SetSize(n);
    p.boundIndex.assign(n, -1);
    for (int i = 0; i < n; i++) {
        p.b[i] = 2.0f * unit(engine);
        switch (i % 3) {
        case 0:
            p.lo[i] = -nuLCP::INFINITY_BOUND;
            p.hi[i] = nuLCP::INFINITY_BOUND;
            break;
        case 1:
            p.lo[i] = 0.0f;
            p.hi[i] = nuLCP::INFINITY_BOUND;
            break;
        default:
            p.lo[i] = -0.5f;
            p.hi[i] = 0.5f;
            p.boundIndex[i] = i - 1;
            break;
        }
    }
    return p;
}

template <bool symmetric>
void LCPSolve(benchmark::State& state) {
    nuSIMD::Init();
    {
        const int n = static_cast<int>(state.range(0));
        lcpProblem_t p = MakeProblem(n);
        std::unique_ptr<nuLCP> lcp(symmetric ? nuLCP::CreateSymmetric() : nuLCP::CreateSquare());
        nuVecX x;
        x.Zero(n);
        for (auto _ : state) {
            benchmark::DoNotOptimize(lcp->Solve(p.M, x, p.b, p.lo, p.hi, p.boundIndex.data()));
            benchmark::ClobberMemory();
        }
    }
    nuSIMD::Shutdown();
}

BENCHMARK(LCPSolve<false>)->Name("LCPSquareSolve")->Arg(12)->Arg(48)->Arg(96);
BENCHMARK(LCPSolve<true>)->Name("LCPSymmetricSolve")->Arg(12)->Arg(48)->Arg(96);

} // namespace
