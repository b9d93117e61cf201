// Polynomials: storage, evaluation and the real and complex root finders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "corelib/Heap.h"
#include "corelib/math/Polynomial.h"

namespace {

// Builds a polynomial from its coefficients, constant term first.
nuPolynomial FromCoefficients(const std::vector<float>& c) {
    nuPolynomial p;
    p.Resize(static_cast<int>(c.size()) - 1, false);
    for (size_t i = 0; i < c.size(); i++) {
        p[static_cast<int>(i)] = c[i];
    }
    return p;
}

::testing::AssertionResult RootsNear(const float* actual, int count, const std::vector<float>& expected,
                                     float tolerance) {
    if (count != static_cast<int>(expected.size())) {
        return ::testing::AssertionFailure() << count << " roots, expected " << expected.size();
    }
    for (int i = 0; i < count; i++) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "root " << i << " is " << actual[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<float> Sorted(const float* roots, int count) {
    std::vector<float> sorted(roots, roots + count);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

TEST(PolynomialTest, ConstructorsTakeTheHighestPowerFirst) {
    const nuPolynomial linear(2.0f, 3.0f);
    EXPECT_EQ(linear.GetDegree(), 1);
    EXPECT_EQ(linear[0], 3.0f);
    EXPECT_EQ(linear[1], 2.0f);

    const nuPolynomial quartic(1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
    EXPECT_EQ(quartic.GetDegree(), 4);
    EXPECT_EQ(std::string(quartic.ToString(2)), "5 4 3 2 1");
    // 3x² + 2x + 1 prints lowest power first, trailing zeros and points dropped.
    EXPECT_EQ(std::string(nuPolynomial(3.0f, 2.0f, 1.0f).ToString(2)), "1 2 3");
    EXPECT_EQ(std::string(nuPolynomial(1.0f, 0.5f, -0.25f, 2.0f).ToString(3)), "2 -0.25 0.5 1");

    const nuPolynomial empty;
    EXPECT_EQ(empty.GetDegree(), -1);
    EXPECT_EQ(empty.ToFloatPtr(), nullptr);
    EXPECT_EQ(std::string(empty.ToString(2)), "");
    EXPECT_EQ(empty.GetValue(3.0f), 0.0f);
}

TEST(PolynomialTest, StorageGrowsInBlocksOfFourAndKeepsOnRequest) {
    nuPolynomial p(1.0f, 2.0f, 3.0f, 4.0f);
    const float* block = p.ToFloatPtr();
    // A smaller degree keeps the block.
    p.Resize(1, true);
    EXPECT_EQ(p.GetDegree(), 1);
    EXPECT_EQ(p.ToFloatPtr(), block);
    p.Resize(3, true);
    EXPECT_EQ(p.ToFloatPtr(), block);
    EXPECT_EQ(p[3], 1.0f);
    // Degree 4 needs 5 floats: a new block of 8, the four old coefficients copied.
    p.Resize(4, true);
    EXPECT_EQ(p.GetDegree(), 4);
    EXPECT_EQ(p[0], 4.0f);
    EXPECT_EQ(p[1], 3.0f);
    EXPECT_EQ(p[2], 2.0f);
    EXPECT_EQ(p[3], 1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.ToFloatPtr()) % 16, 0u);
    // Up to degree 7 the block of 8 serves.
    block = p.ToFloatPtr();
    p.Resize(7, false);
    EXPECT_EQ(p.ToFloatPtr(), block);
    p.Resize(-1, false);
    EXPECT_EQ(p.GetDegree(), -1);
}

TEST(PolynomialTest, CopiesAreDeep) {
    nuPolynomial a(1.0f, -2.0f, 1.0f);
    nuPolynomial b(a);
    nuPolynomial c;
    c = a;
    a[0] = 9.0f;
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_NE(b.ToFloatPtr(), a.ToFloatPtr());
    c = c;
    EXPECT_EQ(c.GetDegree(), 2);
    EXPECT_EQ(c[2], 1.0f);
    c = nuPolynomial();
    EXPECT_EQ(c.GetDegree(), -1);
}

TEST(PolynomialTest, StorageComesFromTheEngineHeap) {
    moduleMemoryStats_t before;
    Mem_GetLocalStats(before);
    {
        nuPolynomial p(1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
        moduleMemoryStats_t during;
        Mem_GetLocalStats(during);
        EXPECT_EQ(during.num, before.num + 1);
    }
    moduleMemoryStats_t after;
    Mem_GetLocalStats(after);
    EXPECT_EQ(after.num, before.num);
    EXPECT_EQ(after.totalSize, before.totalSize);
}

TEST(PolynomialTest, ValuesAtRealAndComplexPoints) {
    const nuPolynomial p(2.0f, -3.0f, 0.0f, 5.0f); // 2x³ − 3x² + 5
    EXPECT_EQ(p.GetValue(0.0f), 5.0f);
    EXPECT_EQ(p.GetValue(2.0f), 9.0f);
    EXPECT_EQ(p.GetValue(-1.0f), 0.0f);
    // At i: −2i + 3 + 5.
    const nuComplex v = p.GetValue(nuComplex(0.0f, 1.0f));
    EXPECT_EQ(v, nuComplex(8.0f, -2.0f));
    EXPECT_EQ(FromCoefficients({7.0f}).GetValue(100.0f), 7.0f);
}

TEST(PolynomialTest, ClosedFormRealRoots) {
    struct {
        std::vector<float> coefficients; // constant term first
        std::vector<float> roots;        // ascending
    } cases[] = {
        {{4.0f, -5.0f}, {0.8f}},
        {{1.0f, -2.0f, 1.0f}, {1.0f}}, // a double root, reported once
        {{-6.0f, 1.0f, 1.0f}, {-3.0f, 2.0f}},
        {{1.0f, 0.0f, 1.0f}, {}}, // x² + 1
        {{-6.0f, 11.0f, -6.0f, 1.0f}, {1.0f, 2.0f, 3.0f}},
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}, // a triple root, reported three times
        {{-1.0f, 0.0f, 0.0f, 1.0f}, {1.0f}},            // x³ − 1: one real root
        {{4.0f, 0.0f, -5.0f, 0.0f, 1.0f}, {-2.0f, -1.0f, 1.0f, 2.0f}},
        {{-1.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {-1.0f, 1.0f}}, // x⁴ − 1
        {{1.0f, 0.0f, 1.0f, 0.0f, 1.0f}, {}},             // no real roots
        {{24.0f, -50.0f, 35.0f, -10.0f, 1.0f}, {1.0f, 2.0f, 3.0f, 4.0f}},
    };
    for (const auto& c : cases) {
        const nuPolynomial p = FromCoefficients(c.coefficients);
        float roots[4];
        std::vector<float> sorted = Sorted(roots, p.GetRoots(roots));
        EXPECT_TRUE(RootsNear(sorted.data(), static_cast<int>(sorted.size()), c.roots, 2e-3f))
            << p.ToString(2);

        // Every coefficient doubled: the leading coefficient is divided out first.
        nuPolynomial doubled = p;
        for (int i = 0; i <= doubled.GetDegree(); i++) {
            doubled[i] *= 2.0f;
        }
        sorted = Sorted(roots, doubled.GetRoots(roots));
        EXPECT_TRUE(RootsNear(sorted.data(), static_cast<int>(sorted.size()), c.roots, 2e-3f))
            << doubled.ToString(2);
    }
}

TEST(PolynomialTest, ClosedFormsGiveTheirRootsInFormulaOrder) {
    // The trigonometric cubic gives 3, 1, 2; Ferrari's quartic the outer pair first.
    float roots[4];
    EXPECT_TRUE(
        RootsNear(roots, nuPolynomial(1.0f, -6.0f, 11.0f, -6.0f).GetRoots(roots), {3.0f, 1.0f, 2.0f}, 1e-5f));
    EXPECT_TRUE(RootsNear(roots, nuPolynomial(1.0f, 0.0f, -5.0f, 0.0f, 4.0f).GetRoots(roots),
                          {2.0f, 1.0f, -1.0f, -2.0f}, 1e-5f));
    EXPECT_TRUE(
        RootsNear(roots, nuPolynomial::SolveQuadratic(2.0f, 2.0f, -12.0f, roots), {-3.0f, 2.0f}, 0.0f));
    EXPECT_EQ(nuPolynomial::SolveLinear(2.0f, -1.0f, roots), 1);
    EXPECT_EQ(roots[0], 0.5f);
    EXPECT_EQ(nuPolynomial::SolveQuadratic(1.0f, -2.0f, 1.0f, roots), 1);
    EXPECT_EQ(roots[0], 1.0f);
    EXPECT_EQ(nuPolynomial::SolveCubic(1.0f, 0.0f, 0.0f, 0.0f, roots), 3);
    EXPECT_EQ(roots[0], 0.0f);
    EXPECT_EQ(roots[1], 0.0f);
    EXPECT_EQ(roots[2], 0.0f);
}

TEST(PolynomialTest, EmptyAndConstantPolynomialsHaveNoRoots) {
    float roots[1];
    nuComplex complexRoots[1];
    const nuPolynomial empty;
    EXPECT_EQ(empty.GetRoots(roots), 0);
    EXPECT_EQ(empty.GetRoots(complexRoots), -1);
    const nuPolynomial constant = FromCoefficients({3.0f});
    EXPECT_EQ(constant.GetRoots(roots), 0);
    EXPECT_EQ(constant.GetRoots(complexRoots), 0);
}

TEST(PolynomialTest, ComplexRootsAreSortedByRealPart) {
    nuComplex roots[4];
    ASSERT_EQ(FromCoefficients({1.0f, 0.0f, 1.0f}).GetRoots(roots), 2);
    EXPECT_NEAR(roots[0].r, 0.0f, 1e-6f);
    EXPECT_NEAR(roots[1].r, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(roots[0].i), 1.0f, 1e-6f);
    EXPECT_NEAR(roots[0].i, -roots[1].i, 1e-6f);

    // (x + 2)(x − 1)(x − 3)(x² + 2x + 5): roots −2, −1 ± 2i, 1, 3.
    const nuPolynomial quintic = FromCoefficients({30.0f, -13.0f, -14.0f, -4.0f, 0.0f, 1.0f});
    nuComplex quinticRoots[5];
    ASSERT_EQ(quintic.GetRoots(quinticRoots), 5);
    const float expectedReal[] = {-2.0f, -1.0f, -1.0f, 1.0f, 3.0f};
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(quinticRoots[i].r, expectedReal[i], 1e-4f) << i;
        EXPECT_NEAR(std::fabs(quinticRoots[i].i), (i == 1 || i == 2) ? 2.0f : 0.0f, 1e-4f) << i;
        // Each root is a root: the value there is small against the coefficients.
        EXPECT_LT(quintic.GetValue(quinticRoots[i]).Abs(), 1e-3f) << i;
    }
    // The nearly real roots were snapped onto the real axis.
    EXPECT_EQ(quinticRoots[0].i, 0.0f);
    EXPECT_EQ(quinticRoots[4].i, 0.0f);
}

TEST(PolynomialTest, HighDegreeRealRootsComeFromTheComplexOnes) {
    // (x − 1)(x − 2)(x + 3)(x² + 1)(x − 0.5): the real roots in ascending order.
    const nuPolynomial p = FromCoefficients({-3.0f, 9.5f, -10.0f, 9.0f, -6.0f, -0.5f, 1.0f});
    float roots[6];
    EXPECT_TRUE(RootsNear(roots, p.GetRoots(roots), {-3.0f, 0.5f, 1.0f, 2.0f}, 1e-4f));
}

TEST(PolynomialTest, LaguerreRefinesTowardsARoot) {
    // z² + 1 from 0: the first step lands on i.
    const nuComplex work[3] = {nuComplex(1.0f, 0.0f), nuComplex(0.0f, 0.0f), nuComplex(1.0f, 0.0f)};
    nuComplex x(0.0f, 0.0f);
    const int iterations = nuPolynomial::LaguerreRoot(work, 2, x);
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, 3);
    EXPECT_EQ(x, nuComplex(0.0f, 1.0f));

    // Starting on a root it stops at once.
    nuComplex root(0.0f, -1.0f);
    EXPECT_EQ(nuPolynomial::LaguerreRoot(work, 2, root), 1);
    EXPECT_EQ(root, nuComplex(0.0f, -1.0f));

    // A constant has no root: the search gives up after 80 iterations, without harm.
    nuComplex nowhere(0.5f, 0.5f);
    EXPECT_EQ(nuPolynomial::LaguerreRoot(work, 0, nowhere), 81);
    EXPECT_TRUE(std::isfinite(nowhere.r) && std::isfinite(nowhere.i));
}

TEST(PolynomialTest, SelfTestLeavesTheHeapAsItFoundIt) {
    moduleMemoryStats_t before;
    Mem_GetLocalStats(before);
    nuPolynomial::SelfTest();
    nuPolynomial::Test();
    moduleMemoryStats_t after;
    Mem_GetLocalStats(after);
    EXPECT_EQ(after.num, before.num);
    EXPECT_EQ(after.totalSize, before.totalSize);
}
