// Eigen solvers of the dynamic matrix: the symmetric and tridiagonal solvers give
// orthonormal eigenvectors with A·V = V·Λ, the general solver real and complex pairs
// whose vectors satisfy the eigen equation, the sorts move columns along, and the QL
// iteration on its own.

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXEigenTest = MatXFixture;

nuMatX RandomSymmetric(int n, unsigned seed) {
    nuMatX m = RandomMatX(n, n, seed);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < i; j++) {
            m[i][j] = m[j][i];
        }
    }
    return m;
}

// A·v_j = λ_j·v_j for every column, and VᵀV = I.
::testing::AssertionResult IsSymmetricEigenSystem(const nuMatX& a, const nuMatX& vectors,
                                                  const nuVecX& values, double tolerance) {
    const int n = a.GetNumRows();
    const DMat av = DMat(a) * DMat(vectors);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            const double expected = vectors[i][j] * static_cast<double>(values[j]);
            if (!(std::fabs(av(i, j) - expected) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "(A·V)(" << i << ", " << j << ") is " << av(i, j) << ", expected " << expected;
            }
        }
    }
    return MatXNear(vectors.Transpose() * vectors, DMat::Identity(n), tolerance);
}

// The general solver's eigenvectors: a real value in one column, a complex pair in two
// (real part, then imaginary part of the vector of the value with the positive imaginary
// part).
::testing::AssertionResult IsGeneralEigenSystem(const nuMatX& a, const nuMatX& vectors, const nuVecX& re,
                                                const nuVecX& im, double tolerance) {
    using Complex = std::complex<double>;
    const int n = a.GetNumRows();
    for (int j = 0; j < n; j++) {
        std::vector<Complex> x(n);
        Complex lambda(re[j], im[j]);
        if (im[j] == 0.0f) {
            for (int i = 0; i < n; i++) {
                x[i] = vectors[i][j];
            }
        } else if (im[j] > 0.0f) {
            for (int i = 0; i < n; i++) {
                x[i] = Complex(vectors[i][j], vectors[i][j + 1]);
            }
        } else {
            // The partner of the pair: the conjugate vector.
            for (int i = 0; i < n; i++) {
                x[i] = Complex(vectors[i][j - 1], -vectors[i][j]);
            }
        }
        double length = 0.0;
        for (const Complex& c : x) {
            length = std::max(length, std::abs(c));
        }
        if (length == 0.0) {
            return ::testing::AssertionFailure() << "eigenvector " << j << " is zero";
        }
        for (int i = 0; i < n; i++) {
            Complex ax = 0.0;
            for (int k = 0; k < n; k++) {
                ax += static_cast<double>(a[i][k]) * x[k];
            }
            if (!(std::abs(ax - lambda * x[i]) <= tolerance * length)) {
                return ::testing::AssertionFailure() << "eigenpair " << j << " (" << lambda << ") row " << i
                                                     << ": " << ax << " vs " << lambda * x[i];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(MatXEigenTest, SymmetricSolversOnDiagonalAndRandomMatrices) {
    nuMatX m = MakeMatX({{3, 0, 0}, {0, 1, 0}, {0, 0, 2}});
    nuVecX values;
    ASSERT_TRUE(m.Eigen_SolveSymmetric(values));
    EXPECT_TRUE(VecXNear(values, {3, 1, 2}, 0.0));
    EXPECT_TRUE(MatXNear(m, DMat::Identity(3), 0.0));
    m.Eigen_SortIncreasing(values);
    EXPECT_TRUE(VecXNear(values, {1, 2, 3}, 0.0));
    EXPECT_TRUE(MatXNear(m, MakeMatX({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), 0.0));
    m.Eigen_SortDecreasing(values);
    EXPECT_TRUE(VecXNear(values, {3, 2, 1}, 0.0));
    EXPECT_TRUE(MatXNear(m, MakeMatX({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}), 0.0));

    for (const int n : {1, 2, 5, 12}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const nuMatX a = RandomSymmetric(n, 500 + n);
        m = a;
        ASSERT_TRUE(m.Eigen_SolveSymmetric(values));
        EXPECT_TRUE(IsSymmetricEigenSystem(a, m, values, 1e-5));

        // The tridiagonal solver reads only the band.
        nuMatX band = a;
        band.TriDiagonal_ClearTriangles();
        m = a;
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                if (j > i || j < i - 1) {
                    m[i][j] = 1000.0f;
                }
            }
        }
        ASSERT_TRUE(m.Eigen_SolveSymmetricTriDiagonal(values));
        EXPECT_TRUE(IsSymmetricEigenSystem(band, m, values, 1e-5));
    }

    nuMatX empty;
    EXPECT_TRUE(empty.Eigen_SolveSymmetric(values));
    EXPECT_TRUE(empty.Eigen_SolveSymmetricTriDiagonal(values));
    EXPECT_EQ(values.GetSize(), 0);
}

TEST_F(MatXEigenTest, GeneralSolverRealAndComplexPairs) {
    // A rotation by 90 degrees: ±i, the pair in the order +i, −i.
    nuMatX m = MakeMatX({{0, -1}, {1, 0}});
    nuVecX re;
    nuVecX im;
    ASSERT_TRUE(m.Eigen_Solve(re, im));
    EXPECT_TRUE(VecXNear(re, {0, 0}, 0.0));
    EXPECT_TRUE(VecXNear(im, {1, -1}, 0.0));
    EXPECT_TRUE(IsGeneralEigenSystem(MakeMatX({{0, -1}, {1, 0}}), m, re, im, 1e-6));

    m = MakeMatX({{-7}});
    ASSERT_TRUE(m.Eigen_Solve(re, im));
    EXPECT_TRUE(VecXNear(re, {-7}, 0.0));
    EXPECT_TRUE(VecXNear(im, {0}, 0.0));
    EXPECT_TRUE(MatXNear(m, MakeMatX({{1}}), 0.0));

    struct Case {
        const char* name;
        nuMatX a;
    };
    const std::vector<Case> cases = {
        {"random 3x3", RandomMatX(3, 3, 510)},
        {"random 6x6", RandomMatX(6, 6, 511)},
        {"random 10x10", RandomMatX(10, 10, 512)},
        {"symmetric 6x6", RandomSymmetric(6, 513)},
        {"upper triangular", MakeMatX({{1, 2, 3}, {0, 4, 5}, {0, 0, 6}})},
        // Real rotation block plus a real value: one pair and one real root.
        {"rotation and scale", MakeMatX({{0.6f, -0.8f, 0}, {0.8f, 0.6f, 0}, {0, 0, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m = c.a;
        ASSERT_TRUE(m.Eigen_Solve(re, im));
        EXPECT_TRUE(IsGeneralEigenSystem(c.a, m, re, im, 1e-4));
    }
}

TEST_F(MatXEigenTest, GeneralSolverFailures) {
    // The zero matrix has no norm to work with: false, every value zero.
    for (const int n : {1, 4}) {
        nuMatX zero;
        zero.Zero(n, n);
        nuVecX re = RandomVecX(n, 520);
        nuVecX im = RandomVecX(n, 521);
        EXPECT_FALSE(zero.Eigen_Solve(re, im)) << n;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(re[i], 0.0f);
            EXPECT_EQ(im[i], 0.0f);
        }
    }

    // Elements that are not numbers never converge; the iteration gives up.
    nuMatX m = RandomMatX(5, 5, 522);
    m[2][3] = std::numeric_limits<float>::quiet_NaN();
    nuVecX re;
    nuVecX im;
    EXPECT_FALSE(m.Eigen_Solve(re, im));
}

TEST_F(MatXEigenTest, SortsKeepTheFirstOfEqualValues) {
    nuMatX m = MakeMatX({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const nuMatX before = m;
    nuVecX values = MakeVecX({1, 1, 1});
    m.Eigen_SortIncreasing(values);
    m.Eigen_SortDecreasing(values);
    EXPECT_TRUE(SameElements(m, before));

    values = MakeVecX({2, 1, 2});
    m.Eigen_SortDecreasing(values);
    EXPECT_TRUE(VecXNear(values, {2, 2, 1}, 0.0));
    EXPECT_TRUE(SameElements(m, MakeMatX({{1, 3, 2}, {4, 6, 5}, {7, 9, 8}})));
}

TEST_F(MatXEigenTest, ImplicitQL) {
    // [[2, 1], [1, 2]] in one sweep: 1 and 3 with (√½, −√½) and (√½, √½).
    nuMatX z;
    z.Identity(2, 2);
    nuVecX d = MakeVecX({2, 2});
    nuVecX e = MakeVecX({1, 0});
    ASSERT_TRUE(z.ImplicitQL(d, e));
    EXPECT_TRUE(VecXNear(d, {1, 3}, 1e-6));
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(MatXNear(z, MakeMatX({{h, h}, {-h, h}}), 1e-6));

    // Diagonal input converges at once and changes nothing.
    z.Identity(3, 3);
    d = MakeVecX({5, -1, 2});
    e = MakeVecX({0, 0, 0});
    ASSERT_TRUE(z.ImplicitQL(d, e));
    EXPECT_TRUE(VecXNear(d, {5, -1, 2}, 0.0));
    EXPECT_TRUE(MatXNear(z, DMat::Identity(3), 0.0));

    z.Identity(1, 1);
    d = MakeVecX({4});
    e = MakeVecX({123});
    ASSERT_TRUE(z.ImplicitQL(d, e));
    EXPECT_TRUE(VecXNear(d, {4}, 0.0));

    // An off-diagonal element that is not a number never splits off: the iteration
    // gives up after its sweeps.
    z.Identity(3, 3);
    d = MakeVecX({1, 2, 3});
    e = MakeVecX({std::numeric_limits<float>::quiet_NaN(), 1, 0});
    EXPECT_FALSE(z.ImplicitQL(d, e));
}
