// The bounded LCP solvers: small problems with known solutions, random problems judged by
// the complementarity conditions, the caller's matrix handed back intact, the reports,
// and solves that leave the engine heap untouched.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../HeapTestUtil.h"
#include "MatXTestUtil.h"
#include "TestHost.h"
#include "corelib/math/LCP.h"
#include "engine/CVar.h"

namespace {

constexpr float INF = nuLCP::INFINITY_BOUND;

enum class SolverKind { Square, Symmetric };

std::unique_ptr<nuLCP> CreateSolver(SolverKind kind) {
    return std::unique_ptr<nuLCP>(kind == SolverKind::Square ? nuLCP::CreateSquare()
                                                             : nuLCP::CreateSymmetric());
}

const char* SolverName(SolverKind kind) {
    return kind == SolverKind::Square ? "nuLCP_Square" : "nuLCP_Symmetric";
}

// One problem in the caller's terms.
struct Problem {
    Rows M;
    std::vector<float> b;
    std::vector<float> lo;
    std::vector<float> hi;
    std::vector<int> boundIndex; // empty: none

    int Size() const { return static_cast<int>(b.size()); }
};

nuVecX ToVecX(const std::vector<float>& values) {
    nuVecX v;
    v.SetSize(static_cast<int>(values.size()));
    for (int i = 0; i < v.GetSize(); i++) {
        v[i] = values[i];
    }
    return v;
}

// The bounds a variable ends with: box-indexed ones scaled by the solved force they name.
void EffectiveBounds(const Problem& p, const std::vector<float>& f, int i, double& lower, double& upper) {
    lower = p.lo[i];
    upper = p.hi[i];
    if (!p.boundIndex.empty() && p.boundIndex[i] >= 0) {
        const double s = f[p.boundIndex[i]];
        if (p.lo[i] != -INF) {
            lower = -std::fabs(p.lo[i] * s);
        }
        if (p.hi[i] != INF) {
            upper = std::fabs(p.hi[i] * s);
        }
    }
}

// Every variable at its low bound with a >= 0, at its high bound with a <= 0, or in
// between with a = 0, with a = M·f − b formed in double.
::testing::AssertionResult Complementary(const Problem& p, const std::vector<float>& f, double tolerance) {
    const int n = p.Size();
    for (int i = 0; i < n; i++) {
        double a = -static_cast<double>(p.b[i]);
        for (int j = 0; j < n; j++) {
            a += static_cast<double>(p.M[i][j]) * f[j];
        }
        double lower;
        double upper;
        EffectiveBounds(p, f, i, lower, upper);
        const bool atLower = lower != -INF && std::fabs(f[i] - lower) <= tolerance;
        const bool atUpper = upper != INF && std::fabs(f[i] - upper) <= tolerance;
        const bool inside = f[i] >= lower - tolerance && f[i] <= upper + tolerance;
        const bool ok = inside && ((atLower && a >= -tolerance) || (atUpper && a <= tolerance) ||
                                   std::fabs(a) <= tolerance);
        if (!ok) {
            return ::testing::AssertionFailure()
                   << "variable " << i << ": f " << f[i] << " in [" << lower << ", " << upper << "], a " << a;
        }
    }
    return ::testing::AssertionSuccess();
}

class LCPTest : public ::testing::TestWithParam<SolverKind> {
protected:
    void SetUp() override {
        nuMatX::ResetScratch();
        nuVecX::ResetScratch();
        lcp_showFailures.SetBool(false);
    }
    void TearDown() override { lcp_showFailures.SetBool(false); }

    // Solves p with a fresh solver; x comes back in the caller's order. Checks that the
    // matrix is handed back exactly as it went in.
    bool Solve(const Problem& p, std::vector<float>& f, int maxIterations = -1, int columns = 0) {
        const int n = p.Size();
        nuMatX M;
        M.Zero(n, columns > 0 ? columns : n);
        for (int r = 0; r < n; r++) {
            for (int c = 0; c < n; c++) {
                M[r][c] = p.M[r][c];
            }
            // Padding columns take no part; give them something to keep.
            for (int c = n; c < M.GetNumColumns(); c++) {
                M[r][c] = 1000.0f + c;
            }
        }
        const nuMatX original(M);
        // A marker shows what the solver leaves unwritten.
        nuVecX x;
        x.SetSize(n);
        for (int i = 0; i < n; i++) {
            x[i] = -99.0f;
        }
        std::unique_ptr<nuLCP> lcp = CreateSolver(GetParam());
        if (maxIterations >= 0) {
            lcp->SetMaxIterations(maxIterations);
        }
        const bool result = lcp->Solve(M, x, ToVecX(p.b), ToVecX(p.lo), ToVecX(p.hi),
                                       p.boundIndex.empty() ? nullptr : p.boundIndex.data());
        EXPECT_EQ(std::memcmp(M.ToFloatPtr(), original.ToFloatPtr(), sizeof(float) * n * M.GetNumColumns()),
                  0)
            << "the matrix was not restored";
        f.assign(x.ToFloatPtr(), x.ToFloatPtr() + n);
        return result;
    }

    TestHost host;
    SIMDScope simd;
};

std::string Text(const std::vector<float>& f) {
    std::ostringstream out;
    for (const float v : f) {
        out << v << " ";
    }
    return out.str();
}

} // namespace

TEST_P(LCPTest, FactoriesAllow32IterationsPerVariable) {
    std::unique_ptr<nuLCP> lcp = CreateSolver(GetParam());
    EXPECT_EQ(lcp->GetMaxIterations(), 32);
    lcp->SetMaxIterations(-5);
    EXPECT_EQ(lcp->GetMaxIterations(), -5);
}

TEST_P(LCPTest, SolvesSmallProblemsWithKnownSolutions) {
    const struct {
        const char* name;
        Problem problem;
        std::vector<float> expected;
    } cases[] = {
        {"upper bound limits the force", {{{2}}, {4}, {0}, {1}, {}}, {1}},
        {"force inside its bounds", {{{2}}, {1}, {0}, {10}, {}}, {0.5f}},
        {"no push stays at the low bound", {{{1}}, {1e-6f}, {0}, {INF}, {}}, {0}},
        {"pulling variable stays at the low bound", {{{3}}, {-2}, {0}, {INF}, {}}, {0}},
        {"fixed at zero", {{{1}}, {5}, {0}, {0}, {}}, {0}},
        {"two contacts, both pushed", {{{1, 0}, {0, 1}}, {1, 1}, {0, 0}, {INF, INF}, {}}, {1, 1}},
        {"unbounded only", {{{2, 1}, {1, 2}}, {3, 3}, {-INF, -INF}, {INF, INF}, {}}, {1, 1}},
        // The unconstrained solution (1, 1) breaks the bound of the second variable.
        {"unbounded with a bounded one",
         {{{2, 1}, {1, 2}}, {3, 3}, {-INF, 0}, {INF, 0.5f}, {}},
         {1.25f, 0.5f}},
        // The second variable's push releases the first contact: (0, 0.6), a0 = 0.2.
        {"a contact released", {{{1, 2}, {2, 5}}, {1, 3}, {0, 0}, {INF, INF}, {}}, {0, 0.6f}},
        {"lower bound only", {{{1, 0}, {0, 1}}, {-2, 3}, {-1, -INF}, {INF, 1}, {}}, {-1, 1}},
        // Friction (variable 0) bounded by half the normal force (variable 1).
        {"friction within its box",
         {{{1, 0}, {0, 1}}, {0.5f, 2}, {-0.5f, 0}, {0.5f, INF}, {1, -1}},
         {0.5f, 2}},
        {"friction at its box", {{{1, 0}, {0, 1}}, {3, 2}, {-0.5f, 0}, {0.5f, INF}, {1, -1}}, {1, 2}},
        {"friction at its negative box",
         {{{1, 0}, {0, 1}}, {-3, 2}, {-0.5f, 0}, {0.5f, INF}, {1, -1}},
         {-1, 2}},
        {"box of a separating contact",
         {{{1, 0}, {0, 1}}, {3, -1}, {-0.5f, 0}, {0.5f, INF}, {1, -1}},
         {0, 0}},
        // Bounds that exclude 0: the force starts from the nearer bound.
        {"positive lower bound", {{{1}}, {0}, {1}, {2}, {}}, {1}},
        {"negative upper bound", {{{1}}, {0}, {-2}, {-1}, {}}, {-1}},
        {"inside bounds that exclude 0", {{{1}}, {3}, {1}, {5}, {}}, {3}},
        {"fixed away from 0", {{{2, 1}, {1, 2}}, {0, 0}, {-INF, 2}, {INF, 2}, {}}, {-1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> f;
        ASSERT_TRUE(Solve(c.problem, f));
        for (size_t i = 0; i < c.expected.size(); i++) {
            EXPECT_NEAR(f[i], c.expected[i], 1e-5f) << "variable " << i << " of " << Text(f);
        }
        EXPECT_TRUE(Complementary(c.problem, f, 1e-5));
    }
    EXPECT_EQ(host.common.printed, "");
}

TEST_P(LCPTest, EmptyProblemWritesNothing) {
    nuMatX M;
    nuVecX x;
    nuVecX empty;
    std::unique_ptr<nuLCP> lcp = CreateSolver(GetParam());
    EXPECT_TRUE(lcp->Solve(M, x, empty, empty, empty, nullptr));
    EXPECT_EQ(x.GetSize(), 0);
}

// Random problems with every kind of variable: free, contact, two-sided, fixed, and
// friction boxed by a contact. Box bounds are scaled once, by the forces solved before
// the boxed variables are pivoted in: the solution of the problem without them. With
// those bounds fixed the problem has a positive definite matrix and so exactly one
// solution, which both solvers must find.
TEST_P(LCPTest, RandomProblemsMeetTheComplementarityConditions) {
    std::mt19937 engine(20240611u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    lcp_showFailures.SetBool(true);
    int boxedSolves = 0;
    for (int n = 1; n <= 16; n++) {
        for (int round = 0; round < 12; round++) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " round " << round);
            Problem p;
            // M = AᵀA + I/2: symmetric positive definite.
            std::vector<std::vector<double>> A(n, std::vector<double>(n));
            for (auto& row : A) {
                for (double& v : row) {
                    v = unit(engine);
                }
            }
            p.M.assign(n, std::vector<float>(n));
            for (int i = 0; i < n; i++) {
                for (int j = 0; j < n; j++) {
                    double sum = i == j ? 0.5 : 0.0;
                    for (int k = 0; k < n; k++) {
                        sum += A[k][i] * A[k][j];
                    }
                    p.M[i][j] = static_cast<float>(sum);
                }
            }
            p.b.resize(n);
            p.lo.resize(n);
            p.hi.resize(n);
            p.boundIndex.assign(n, -1);
            std::vector<int> contacts;
            for (int i = 0; i < n; i++) {
                p.b[i] = 2.0f * unit(engine);
                int kind = static_cast<int>((unit(engine) + 1.0f) * 3.0f);
                // Every other problem without free variables, so that the first
                // position can leave the clamped set too.
                if (kind == 0 && round % 2 == 1) {
                    kind = 1;
                }
                switch (kind) {
                case 0:
                    p.lo[i] = -INF;
                    p.hi[i] = INF;
                    break;
                case 1:
                case 2:
                    p.lo[i] = 0.0f;
                    p.hi[i] = INF;
                    contacts.push_back(i);
                    break;
                case 3:
                    p.lo[i] = -0.3f;
                    p.hi[i] = 0.4f;
                    break;
                case 4:
                    p.lo[i] = 0.0f;
                    p.hi[i] = 0.0f;
                    break;
                default:
                    p.lo[i] = -0.5f;
                    p.hi[i] = 0.5f;
                    if (!contacts.empty()) {
                        p.boundIndex[i] = contacts[static_cast<size_t>(round) % contacts.size()];
                    }
                    break;
                }
            }

            // The problem without its boxed variables gives the forces that scale them.
            std::vector<int> unboxed;
            for (int i = 0; i < n; i++) {
                if (p.boundIndex[i] < 0) {
                    unboxed.push_back(i);
                }
            }
            Problem fixed = p;
            fixed.boundIndex.clear();
            if (unboxed.size() < static_cast<size_t>(n)) {
                Problem sub;
                for (const int i : unboxed) {
                    sub.M.emplace_back();
                    for (const int j : unboxed) {
                        sub.M.back().push_back(p.M[i][j]);
                    }
                    sub.b.push_back(p.b[i]);
                    sub.lo.push_back(p.lo[i]);
                    sub.hi.push_back(p.hi[i]);
                }
                std::vector<float> subForces;
                ASSERT_TRUE(Solve(sub, subForces));
                ASSERT_TRUE(Complementary(sub, subForces, 1e-3));
                std::vector<float> scale(n, 0.0f);
                for (size_t k = 0; k < unboxed.size(); k++) {
                    scale[unboxed[k]] = subForces[k];
                }
                for (int i = 0; i < n; i++) {
                    double lower;
                    double upper;
                    EffectiveBounds(p, scale, i, lower, upper);
                    fixed.lo[i] = static_cast<float>(lower);
                    fixed.hi[i] = static_cast<float>(upper);
                }
                boxedSolves++;
            }

            std::vector<float> f;
            ASSERT_TRUE(Solve(p, f));
            EXPECT_TRUE(Complementary(fixed, f, 1e-3));

            // The other solver agrees.
            std::unique_ptr<nuLCP> other =
                CreateSolver(GetParam() == SolverKind::Square ? SolverKind::Symmetric : SolverKind::Square);
            nuMatX M = MakeMatX(p.M);
            nuVecX x;
            x.Zero(n);
            ASSERT_TRUE(other->Solve(M, x, ToVecX(p.b), ToVecX(p.lo), ToVecX(p.hi), p.boundIndex.data()));
            for (int i = 0; i < n; i++) {
                EXPECT_NEAR(x[i], f[i], 1e-3f) << "variable " << i;
            }
        }
    }
    // No variable was ignored or left unsolved, and boxes were tried.
    EXPECT_EQ(host.common.printed, "");
    EXPECT_GT(boxedSolves, 40);
}

// The square solver takes any matrix it can factor; strictly diagonally dominant ones
// with a positive diagonal give every problem exactly one solution.
TEST(LCPSquareTest, SolvesUnsymmetricMatrices) {
    TestHost host;
    SIMDScope simd;
    lcp_showFailures.SetBool(true);
    std::mt19937 engine(77u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int n = 2; n <= 10; n++) {
        for (int round = 0; round < 10; round++) {
            Problem p;
            p.M.assign(n, std::vector<float>(n));
            for (int i = 0; i < n; i++) {
                float rowSum = 0.0f;
                for (int j = 0; j < n; j++) {
                    if (i != j) {
                        p.M[i][j] = unit(engine);
                        rowSum += std::fabs(p.M[i][j]);
                    }
                }
                p.M[i][i] = rowSum + 0.5f + unit(engine) * 0.25f;
                p.b.push_back(2.0f * unit(engine));
                const bool free = i % 3 == 0;
                p.lo.push_back(free ? -INF : 0.0f);
                p.hi.push_back(free ? INF : (i % 3 == 1 ? INF : 0.6f));
            }
            nuMatX M = MakeMatX(p.M);
            const nuMatX original(M);
            nuVecX x;
            x.Zero(n);
            std::unique_ptr<nuLCP> lcp(nuLCP::CreateSquare());
            ASSERT_TRUE(lcp->Solve(M, x, ToVecX(p.b), ToVecX(p.lo), ToVecX(p.hi), nullptr));
            std::vector<float> f(x.ToFloatPtr(), x.ToFloatPtr() + n);
            EXPECT_TRUE(Complementary(p, f, 1e-3)) << "n " << n << " round " << round;
            EXPECT_TRUE(M.Compare(original, 0.0f));
        }
    }
    EXPECT_EQ(host.common.printed, "");
    lcp_showFailures.SetBool(false);
}

TEST_P(LCPTest, PaddedRowsTakeNoPart) {
    const Problem p{{{4, 1, 0}, {1, 3, 1}, {0, 1, 2}}, {1, -2, 3}, {0, -1, -INF}, {INF, 1, INF}, {}};
    std::vector<float> tight;
    std::vector<float> padded;
    ASSERT_TRUE(Solve(p, tight));
    ASSERT_TRUE(Solve(p, padded, -1, 4));
    EXPECT_EQ(tight, padded);
    EXPECT_TRUE(Complementary(p, padded, 1e-5));
}

TEST_P(LCPTest, SingularUnboundedBlockFails) {
    // The free variables are not first, so their block is gathered by swapping columns;
    // the matrix still comes back as it went in (checked by Solve).
    const Problem p{{{2, 0, 0}, {0, 1, 1}, {0, 1, 1}}, {1, 1, 1}, {0, -INF, -INF}, {INF, INF, INF}, {}};
    std::vector<float> f;
    EXPECT_FALSE(Solve(p, f));
    EXPECT_EQ(f, std::vector<float>({-99, -99, -99})) << "x must stay untouched";
    EXPECT_EQ(host.common.printed,
              std::string(SolverName(GetParam())) + "::Solve: unbounded factorization failed\n");
}

TEST_P(LCPTest, IterationLimitLeavesTheRestAtZero) {
    // Variable 0 sits at its bound without pivoting; variable 1 needs a step.
    const Problem p{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-1, 1, 1}, {0, 0, 0}, {INF, INF, INF}, {}};
    for (const bool show : {false, true}) {
        host.common.Clear();
        lcp_showFailures.SetBool(show);
        std::vector<float> f;
        ASSERT_TRUE(Solve(p, f, 0));
        EXPECT_EQ(f, std::vector<float>({0, 0, 0}));
        EXPECT_EQ(host.common.printed,
                  show ? std::string(SolverName(GetParam())) +
                             "::Solve: max iterations 0 (2 of 3 bounded variables ignored)\n"
                       : "");
    }
}

TEST_P(LCPTest, VariableThatCannotMoveIsIgnored) {
    // With a zero diagonal the force changes nothing: no step makes progress.
    const Problem p{{{0, 0}, {0, 1}}, {1, 2}, {0, 0}, {INF, INF}, {}};
    for (const bool show : {false, true}) {
        host.common.Clear();
        lcp_showFailures.SetBool(show);
        std::vector<float> f;
        ASSERT_TRUE(Solve(p, f));
        EXPECT_EQ(f, std::vector<float>({0, 2}));
        EXPECT_EQ(host.common.printed,
                  show ? std::string(SolverName(GetParam())) + "::Solve: 1 of 2 bounded variables ignored\n"
                       : "");
    }
}

// A singular clamped block: the second variable starts with a = 0 inside its bounds and
// is clamped at once, its pivot 0. The symmetric solver tests the pivot and says so; the
// square one does not test it. Both still meet the conditions here, the singular
// variable being the last.
TEST_P(LCPTest, SingularClampedBlock) {
    const Problem p{{{1, 1}, {1, 1}}, {1, 1}, {0, -1}, {INF, INF}, {}};
    std::vector<float> f;
    ASSERT_TRUE(Solve(p, f));
    EXPECT_EQ(f, std::vector<float>({1, 0}));
    EXPECT_TRUE(Complementary(p, f, 1e-6));
    EXPECT_EQ(host.common.printed, GetParam() == SolverKind::Symmetric
                                       ? "nuLCP_Symmetric::AddClamped: updating factorization failed\n"
                                       : "");
}

// The solvers take all their working storage from the stack: the engine heap's live
// blocks and its counts of the frame's allocations and frees stay where they were.
TEST_P(LCPTest, SolvingAllocatesNothing) {
    const int n = 24;
    std::mt19937 engine(5u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    nuMatX A = RandomMatX(n, n, 11u);
    nuMatX M;
    M.SetSize(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float sum = i == j ? 0.25f : 0.0f;
            for (int k = 0; k < n; k++) {
                sum += A[k][i] * A[k][j];
            }
            M[i][j] = sum;
        }
    }
    nuVecX b;
    nuVecX lo;
    nuVecX hi;
    nuVecX x;
    b.SetSize(n);
    lo.SetSize(n);
    hi.SetSize(n);
    x.Zero(n);
    std::vector<int> boundIndex(n, -1);
    for (int i = 0; i < n; i++) {
        b[i] = 3.0f * unit(engine);
        lo[i] = i % 4 == 0 ? -INF : (i % 4 == 3 ? -0.5f : 0.0f);
        hi[i] = i % 4 == 0 ? INF : (i % 4 == 2 ? 0.3f : (i % 4 == 3 ? 0.5f : INF));
        if (i % 4 == 3) {
            boundIndex[i] = i - 2;
        }
    }
    std::unique_ptr<nuLCP> lcp = CreateSolver(GetParam());

    Mem_ClearFrameStats();
    const moduleMemoryStats_t live = LocalStats();
    ASSERT_TRUE(lcp->Solve(M, x, b, lo, hi, boundIndex.data()));
    ASSERT_TRUE(lcp->Solve(M, x, b, lo, hi, nullptr));
    // All variables free: the early return that copies the forces into x.
    for (int i = 0; i < n; i++) {
        lo[i] = -INF;
        hi[i] = INF;
    }
    ASSERT_TRUE(lcp->Solve(M, x, b, lo, hi, nullptr));

    EXPECT_EQ(LocalStats(), live);
    moduleMemoryStats_t allocs;
    moduleMemoryStats_t frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_EQ(allocs.num, 0);
    EXPECT_EQ(frees.num, 0);
}

// Beyond what a thread's stack can safely hold, the working storage is one block from
// the engine heap, given back before the solve returns.
TEST_P(LCPTest, HugeProblemBorrowsOneHeapBlock) {
    const int n = 520;
    nuMatX M;
    M.Zero(n, n);
    nuVecX b;
    nuVecX lo;
    nuVecX hi;
    nuVecX x;
    b.SetSize(n);
    lo.SetSize(n);
    hi.SetSize(n);
    x.Zero(n);
    for (int i = 0; i < n; i++) {
        M[i][i] = 2.0f;
        if (i > 0) {
            M[i][i - 1] = M[i - 1][i] = -0.5f;
        }
        b[i] = i % 2 == 0 ? 1.0f : -1.0f;
        lo[i] = 0.0f;
        hi[i] = INF;
    }
    std::unique_ptr<nuLCP> lcp = CreateSolver(GetParam());
    Mem_ClearFrameStats();
    const moduleMemoryStats_t live = LocalStats();
    ASSERT_TRUE(lcp->Solve(M, x, b, lo, hi, nullptr));
    // The block is gone again (the largest size seen may have grown).
    EXPECT_EQ(LocalStats().num, live.num);
    EXPECT_EQ(LocalStats().totalSize, live.totalSize);
    moduleMemoryStats_t allocs;
    moduleMemoryStats_t frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_EQ(allocs.num, 1);
    EXPECT_EQ(frees.num, 1);
    // Odd contacts pull away; even ones are pushed by 1 and feel their neighbours not at
    // all: f = 1/2 there.
    for (int i = 0; i < n; i++) {
        EXPECT_NEAR(x[i], i % 2 == 0 ? 0.5f : 0.0f, 1e-5f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, LCPTest, ::testing::Values(SolverKind::Square, SolverKind::Symmetric),
                         [](const ::testing::TestParamInfo<SolverKind>& info) {
                             return std::string(info.param == SolverKind::Square ? "Square" : "Symmetric");
                         });
