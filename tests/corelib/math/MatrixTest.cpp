// The small square matrices: inverses in both forms against an independent double-
// precision elimination, determinants, the singular threshold, products, the inertia
// transforms and the in-place rotations of 3x3 matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "MathTestUtil.h"
#include "corelib/math/Matrix.h"

namespace {

// Gauss-Jordan elimination with partial pivoting in double: the reference inverse and
// determinant.
std::vector<double> ReferenceInverse(const float* m, int n, double& det) {
    std::vector<double> a(m, m + n * n);
    std::vector<double> inv(static_cast<size_t>(n * n), 0.0);
    for (int i = 0; i < n; i++) {
        inv[i * n + i] = 1.0;
    }
    det = 1.0;
    for (int col = 0; col < n; col++) {
        int pivot = col;
        for (int r = col + 1; r < n; r++) {
            if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) {
                pivot = r;
            }
        }
        if (pivot != col) {
            for (int c = 0; c < n; c++) {
                std::swap(a[col * n + c], a[pivot * n + c]);
                std::swap(inv[col * n + c], inv[pivot * n + c]);
            }
            det = -det;
        }
        const double p = a[col * n + col];
        det *= p;
        for (int c = 0; c < n; c++) {
            a[col * n + c] /= p;
            inv[col * n + c] /= p;
        }
        for (int r = 0; r < n; r++) {
            if (r != col) {
                const double f = a[r * n + col];
                for (int c = 0; c < n; c++) {
                    a[r * n + c] -= f * a[col * n + c];
                    inv[r * n + c] -= f * inv[col * n + c];
                }
            }
        }
    }
    return inv;
}

template <typename M, int SIZE>
struct Square {
    using Mat = M;
    static constexpr int N = SIZE;
};

// Random entries in [-1, 1]; `dominance` added to the diagonal keeps every leading
// block well away from singular.
template <typename M>
M RandomMatrix(std::mt19937& engine, int n, float dominance) {
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    M m;
    float* f = m.ToFloatPtr();
    for (int i = 0; i < n * n; i++) {
        f[i] = uniform(engine);
    }
    for (int i = 0; i < n; i++) {
        f[i * n + i] += dominance;
    }
    return m;
}

template <typename M>
M Product(const M& a, const M& b, int n) {
    M result;
    const float* x = a.ToFloatPtr();
    const float* y = b.ToFloatPtr();
    float* r = result.ToFloatPtr();
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            double sum = 0.0;
            for (int k = 0; k < n; k++) {
                sum += static_cast<double>(x[i * n + k]) * y[k * n + j];
            }
            r[i * n + j] = static_cast<float>(sum);
        }
    }
    return result;
}

template <typename M>
M IdentityOf(int n) {
    M m;
    float* f = m.ToFloatPtr();
    for (int i = 0; i < n * n; i++) {
        f[i] = (i % (n + 1)) == 0 ? 1.0f : 0.0f;
    }
    return m;
}

template <typename T>
class SquareMatrixTest : public ::testing::Test {};

using SquareTypes = ::testing::Types<Square<nuMat2, 2>, Square<nuMat3, 3>, Square<nuMat4, 4>,
                                     Square<nuMat5, 5>, Square<nuMat6, 6>>;
TYPED_TEST_SUITE(SquareMatrixTest, SquareTypes);

} // namespace

TYPED_TEST(SquareMatrixTest, BothInversesMatchTheReferenceAndGiveTheIdentity) {
    using M = typename TypeParam::Mat;
    constexpr int n = TypeParam::N;
    std::mt19937 engine(1234 + n);
    const M identity = IdentityOf<M>(n);
    for (int trial = 0; trial < 25; trial++) {
        const M m = RandomMatrix<M>(engine, n, 2.0f);
        double det = 0.0;
        const std::vector<double> reference = ReferenceInverse(m.ToFloatPtr(), n, det);
        M expected;
        for (int i = 0; i < n * n; i++) {
            expected.ToFloatPtr()[i] = static_cast<float>(reference[i]);
        }

        M adjugate = m;
        ASSERT_TRUE(adjugate.InvertInPlace()) << "trial " << trial;
        EXPECT_TRUE(MatricesNear(adjugate, expected, n, 2e-6f)) << "trial " << trial;
        EXPECT_TRUE(MatricesNear(Product(m, adjugate, n), identity, n, 2e-6f)) << "trial " << trial;

        M blocks = m;
        ASSERT_TRUE(blocks.InvertInPlaceFast()) << "trial " << trial;
        EXPECT_TRUE(MatricesNear(blocks, expected, n, 1e-5f)) << "trial " << trial;
        EXPECT_TRUE(MatricesNear(Product(blocks, m, n), identity, n, 1e-5f)) << "trial " << trial;
    }
}

TYPED_TEST(SquareMatrixTest, DeterminantMatchesTheReference) {
    using M = typename TypeParam::Mat;
    constexpr int n = TypeParam::N;
    std::mt19937 engine(99 + n);
    for (int trial = 0; trial < 25; trial++) {
        // No dominance: general matrices, determinants of either sign.
        const M m = RandomMatrix<M>(engine, n, 0.0f);
        double det = 0.0;
        ReferenceInverse(m.ToFloatPtr(), n, det);
        EXPECT_NEAR(m.Determinant(), det, 1e-5 * (1.0 + std::fabs(det))) << "trial " << trial;
    }
    // A triangular matrix: the product of the diagonal, exactly.
    M triangular = IdentityOf<M>(n);
    float* f = triangular.ToFloatPtr();
    float expected = 1.0f;
    for (int i = 0; i < n; i++) {
        f[i * n + i] = static_cast<float>(i + 2);
        expected *= static_cast<float>(i + 2);
        for (int j = i + 1; j < n; j++) {
            f[i * n + j] = 0.5f * static_cast<float>(j - i);
        }
    }
    EXPECT_EQ(triangular.Determinant(), expected);
}

TYPED_TEST(SquareMatrixTest, SingularMatricesAreLeftUntouched) {
    using M = typename TypeParam::Mat;
    constexpr int n = TypeParam::N;
    std::mt19937 engine(7 + n);
    M m = RandomMatrix<M>(engine, n, 2.0f);
    // A zero last row makes every determinant on the way exactly 0.
    for (int c = 0; c < n; c++) {
        m.ToFloatPtr()[(n - 1) * n + c] = 0.0f;
    }
    M adjugate = m;
    EXPECT_FALSE(adjugate.InvertInPlace());
    EXPECT_EQ(std::memcmp(adjugate.ToFloatPtr(), m.ToFloatPtr(), sizeof(M)), 0);
    M blocks = m;
    EXPECT_FALSE(blocks.InvertInPlaceFast());
    EXPECT_EQ(std::memcmp(blocks.ToFloatPtr(), m.ToFloatPtr(), sizeof(M)), 0);
    EXPECT_EQ(m.ElementCount(), n * n);
    EXPECT_EQ(sizeof(M), sizeof(float) * n * n);
}

TYPED_TEST(SquareMatrixTest, ToStringPrintsTheElementsRowAfterRow) {
    using M = typename TypeParam::Mat;
    constexpr int n = TypeParam::N;
    M m;
    std::string expected;
    for (int i = 0; i < n * n; i++) {
        m.ToFloatPtr()[i] = static_cast<float>(i);
        expected += (i == 0 ? "" : " ") + std::to_string(i);
    }
    EXPECT_STREQ(m.ToString(), expected.c_str());
    // Trailing zeros and then the point go; precision 0 prints whole numbers.
    m.ToFloatPtr()[0] = 0.5f;
    m.ToFloatPtr()[1] = -1.25f;
    EXPECT_EQ(std::string(m.ToString(3)).substr(0, 8), "0.5 -1.2");
    EXPECT_EQ(std::string(m.ToString(0)).substr(0, 5), "0 -1 ");
}

TEST(MatrixTest, TwoByTwoInverseAndTheSingularThreshold) {
    nuMat2 m(2.0f, 0.0f, 0.0f, 4.0f);
    EXPECT_TRUE(m.InvertInPlace());
    EXPECT_EQ(m, nuMat2(0.5f, 0.0f, 0.0f, 0.25f));

    const struct {
        float det;
        bool inverted;
    } cases[] = {
        {1e-15f, false},
        {-1e-15f, false},
        {1e-13f, true},
        {-1e-13f, true},
        {std::numeric_limits<float>::quiet_NaN(), true}, // not a number is not below the threshold
    };
    for (const auto& c : cases) {
        for (const bool fast : {false, true}) {
            nuMat2 small(c.det, 0.0f, 0.0f, 1.0f);
            EXPECT_EQ(fast ? small.InvertInPlaceFast() : small.InvertInPlace(), c.inverted) << c.det;
            if (!c.inverted) {
                EXPECT_EQ(small[0][0], c.det);
            } else if (!std::isnan(c.det)) {
                EXPECT_FLOAT_EQ(small[0][0], 1.0f / c.det);
            }
        }
        nuMat3 small3(c.det, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(small3.InvertInPlace(), c.inverted) << c.det;
    }
}

TEST(MatrixTest, BlockInverseFailsOnASingularPivotBlockWhereTheAdjugateSucceeds) {
    // Swaps the first two coordinates with the last two: its own inverse, but its top-left
    // 2x2 block is zero.
    const nuMat4 swap(0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                      0.0f, 0.0f);
    nuMat4 fast = swap;
    EXPECT_FALSE(fast.InvertInPlaceFast());
    EXPECT_EQ(fast, swap);
    nuMat4 adjugate = swap;
    EXPECT_TRUE(adjugate.InvertInPlace());
    EXPECT_EQ(adjugate, swap);
    EXPECT_EQ(swap.Determinant(), 1.0f);

    // The same for the 3x3 pivot block of the 5x5 and 6x6 forms.
    // A permutation whose top-left 3x3 block holds a single 1.
    float rows5[5][5] = {};
    const int target[5] = {3, 4, 2, 0, 1};
    for (int i = 0; i < 5; i++) {
        rows5[i][target[i]] = 1.0f;
    }
    nuMat5 m5(rows5);
    const nuMat5 original5 = m5;
    EXPECT_FALSE(m5.InvertInPlaceFast());
    EXPECT_EQ(m5, original5);
    EXPECT_TRUE(m5.InvertInPlace());
    EXPECT_EQ(m5, original5.Transpose());

    float rows6[6][6] = {};
    for (int i = 0; i < 3; i++) {
        rows6[i][i + 3] = 1.0f;
        rows6[i + 3][i] = 1.0f;
    }
    nuMat6 m6(rows6);
    const nuMat6 original6 = m6;
    EXPECT_FALSE(m6.InvertInPlaceFast());
    EXPECT_EQ(m6, original6);
    EXPECT_TRUE(m6.InvertInPlace());
    EXPECT_EQ(m6, original6);
}

TEST(MatrixTest, InverseOfASingularThreeByThreeIsTheUnchangedCopy) {
    EXPECT_EQ(mat3_zero.Inverse(), mat3_zero);
    const nuMat3 m(2.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 8.0f);
    EXPECT_EQ(m.Inverse(), nuMat3(0.5f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.125f));
    nuMat3 same = m;
    EXPECT_TRUE(same.InverseSelf());
    EXPECT_EQ(same, m.Inverse());
}

TEST(MatrixTest, ThreeByThreeSumAndProduct) {
    const nuMat3 a(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    const nuMat3 b(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_EQ(a + b, nuMat3(1.0f, 3.0f, 3.0f, 3.0f, 5.0f, 6.0f, 7.0f, 8.0f, 11.0f));
    nuMat3 sum = a;
    sum += b;
    EXPECT_EQ(sum, a + b);
    // Row i of the product is Σ_k a(i, k)·row k of b.
    const nuMat3 expected(-2.0f, 1.0f, 6.0f, -5.0f, 4.0f, 12.0f, -8.0f, 7.0f, 18.0f);
    EXPECT_EQ(a * b, expected);
    nuMat3 product = a;
    product *= b;
    EXPECT_EQ(product, expected);
    EXPECT_EQ(a.Transpose().Transpose(), a);
    nuMat3 t = a;
    EXPECT_EQ(t.TransposeSelf(), a.Transpose());
}

TEST(MatrixTest, FourByFourToAndFromTheThreeByThree) {
    const nuMat3 a(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    EXPECT_EQ(a.ToMat4(), nuMat4(1.0f, 4.0f, 7.0f, 0.0f, 2.0f, 5.0f, 8.0f, 0.0f, 3.0f, 6.0f, 9.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, 1.0f));
    nuMat4 m = a.ToMat4();
    EXPECT_EQ(m.TransposeSelf(), a.ToMat4().Transpose());
    EXPECT_EQ(m * mat4_identity, m);
}

TEST(MatrixTest, InertiaTransforms) {
    const nuMat3 inertia(2.0f, -0.5f, 0.25f, -0.5f, 3.0f, -0.75f, 0.25f, -0.75f, 4.0f);
    EXPECT_EQ(inertia.InertiaRotate(mat3_identity), inertia);
    EXPECT_EQ(inertia.InertiaTranslate(5.0f, nuVec3(1.0f, 2.0f, 3.0f), vec3_zero), inertia);

    RandomRotations random(5);
    for (int trial = 0; trial < 10; trial++) {
        const nuMat3 r = random.NextQuat().ToMat3();
        EXPECT_TRUE(Mat3Near(inertia.InertiaRotate(r), r.Transpose() * inertia * r, 1e-5f));
        nuMat3 self = inertia;
        EXPECT_EQ(self.InertiaRotateSelf(r), inertia.InertiaRotate(r));
    }

    // A point mass of 2 at the reference point has no inertia there; moved to (0, 3, 0)
    // its moments about x and z are m·d² = 18 and the one about y stays 0.
    const nuMat3 moved = mat3_zero.InertiaTranslate(2.0f, vec3_zero, nuVec3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(moved, nuMat3(18.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 18.0f));
    // Parallel axis theorem off the diagonal: moving from (1, 1, 0) to (1, 2, 0) changes the
    // xy product from -m·1·1 to -m·1·2.
    const nuMat3 offDiagonal =
        mat3_zero.InertiaTranslate(1.0f, nuVec3(1.0f, 1.0f, 0.0f), nuVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(offDiagonal[0][1], -1.0f);
    EXPECT_EQ(offDiagonal[1][0], -1.0f);
    EXPECT_EQ(offDiagonal[0][0], 3.0f);
    nuMat3 self = mat3_zero;
    EXPECT_EQ(self.InertiaTranslateSelf(2.0f, vec3_zero, nuVec3(0.0f, 3.0f, 0.0f)), moved);
}

TEST(MatrixTest, RotationsAboutPrincipalAxes) {
    nuMat3 m = mat3_identity;
    m.RotateAboutPrincipalAxis(2, 90.0f);
    EXPECT_TRUE(Mat3Near(m, nuMat3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 1e-7f));

    // The X and Y matrices turn the row vectors in the right-handed sense too.
    nuMat3 x = mat3_identity;
    x.RotateAboutPrincipalAxis(0, 90.0f);
    EXPECT_TRUE(Vec3Near(nuVec3(0.0f, 1.0f, 0.0f) * x, nuVec3(0.0f, 0.0f, 1.0f), 1e-7f));
    nuMat3 y = mat3_identity;
    y.RotateAboutPrincipalAxis(1, 90.0f);
    EXPECT_TRUE(Vec3Near(nuVec3(0.0f, 0.0f, 1.0f) * y, nuVec3(1.0f, 0.0f, 0.0f), 1e-7f));

    // M·R from the right, R·M from the left.
    const nuMat3 a(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 10.0f);
    nuMat3 post = a;
    post.RotateAboutPrincipalAxis(0, 30.0f);
    nuMat3 rx = mat3_identity;
    rx.RotateAboutPrincipalAxis(0, 30.0f);
    EXPECT_TRUE(Mat3Near(post, a * rx, 1e-5f));
    nuMat3 pre = a;
    pre.PreRotateAboutPrincipalAxis(0, 30.0f);
    EXPECT_TRUE(Mat3Near(pre, rx * a, 1e-5f));

    for (const int axis : {-1, 3}) {
        nuMat3 unchanged = a;
        unchanged.RotateAboutPrincipalAxis(axis, 45.0f);
        unchanged.PreRotateAboutPrincipalAxis(axis, 45.0f);
        EXPECT_EQ(unchanged, a);
    }
}

TEST(MatrixTest, RotationAboutAnArbitraryAxis) {
    // Exact principal directions take the principal path, negative ones the negated angle.
    nuMat3 a = mat3_identity;
    a.RotateAboutAxis(nuVec3(0.0f, 0.0f, -1.0f), 30.0f);
    nuMat3 b = mat3_identity;
    b.RotateAboutPrincipalAxis(2, -30.0f);
    EXPECT_EQ(a, b);

    // A row along the axis stays put.
    const nuVec3 axis(0.6f, 0.8f, 0.0f);
    nuMat3 m(axis, nuVec3(0.0f, 0.0f, 1.0f), nuVec3(0.8f, -0.6f, 0.0f));
    m.RotateAboutAxis(axis, 70.0f);
    EXPECT_TRUE(Vec3Near(m[0], axis, 1e-6f));

    // Random unit axes: the transpose of the right-handed rotation I + s·K + (1 − c)·K².
    RandomRotations random(17);
    for (int trial = 0; trial < 20; trial++) {
        const nuQuat q = random.NextQuat();
        nuVec3 n(q.x, q.y, q.z);
        n.Normalize();
        const float angle = random.NextFloat(-180.0f, 180.0f);
        const double radians = angle * 3.14159265358979323846 / 180.0;
        const double s = std::sin(radians);
        const double c = std::cos(radians);
        const double k[3][3] = {{0.0, -n.z, n.y}, {n.z, 0.0, -n.x}, {-n.y, n.x, 0.0}};
        nuMat3 expected;
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                double k2 = 0.0;
                for (int t = 0; t < 3; t++) {
                    k2 += k[i][t] * k[t][j];
                }
                // Transposed: element (j, i).
                expected[j][i] = static_cast<float>((i == j ? 1.0 : 0.0) + s * k[i][j] + (1.0 - c) * k2);
            }
        }
        nuMat3 rotated = mat3_identity;
        rotated.RotateAboutAxis(n, angle);
        EXPECT_TRUE(Mat3Near(rotated, expected, 2e-5f)) << "trial " << trial;
    }
}
