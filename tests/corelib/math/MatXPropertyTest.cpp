// Property tests of the dynamic matrix: squareness, identity, symmetry, self-inverse and
// the definiteness tests, each at the edge of its epsilon.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "MatXTestUtil.h"

namespace {

using MatXPropertyTest = MatXFixture;

// Every predicate's answer for one matrix, in a fixed order.
struct Answers {
    bool square, identity, symmetric, offDiagonalAtMost, selfInverse, selfInverseUnitColumns, recursive,
        definite, semiDefinite, symmetricDefinite, symmetricSemiDefinite;

    bool operator==(const Answers&) const = default;
};

Answers Ask(const nuMatX& m, float epsilon) {
    return {m.IsSquare(),
            m.IsIdentity(epsilon),
            m.IsSymmetric(epsilon),
            m.IsOffDiagonalAtMost(epsilon),
            m.IsSelfInverse(epsilon),
            m.IsSelfInverseUnitColumns(epsilon),
            m.IsPositiveDefiniteRecursive(epsilon),
            m.IsPositiveDefinite(epsilon),
            m.IsPositiveSemiDefinite(epsilon),
            m.IsSymmetricPositiveDefinite(epsilon),
            m.IsSymmetricPositiveSemiDefinite(epsilon)};
}

void PrintTo(const Answers& a, std::ostream* os) {
    *os << "square " << a.square << ", identity " << a.identity << ", symmetric " << a.symmetric
        << ", offDiagonalAtMost " << a.offDiagonalAtMost << ", selfInverse " << a.selfInverse
        << ", selfInverseUnitColumns " << a.selfInverseUnitColumns << ", recursive " << a.recursive
        << ", definite " << a.definite << ", semiDefinite " << a.semiDefinite << ", symmetricDefinite "
        << a.symmetricDefinite << ", symmetricSemiDefinite " << a.symmetricSemiDefinite;
}

} // namespace

TEST_F(MatXPropertyTest, AnswersForCharacteristicMatrices) {
    constexpr bool T = true;
    constexpr bool F = false;
    struct Case {
        const char* name;
        nuMatX m;
        float epsilon;
        Answers expected;
    };
    const std::vector<Case> cases = {
        // sq   id sym off  si  siu rec def semi sdef ssemi
        {"empty", nuMatX(), 0.0f, {T, T, T, T, T, T, T, T, T, T, T}},
        {"identity", MakeMatX({{1, 0}, {0, 1}}), 0.0f, {T, T, T, T, T, T, T, T, T, T, T}},
        // The identity in its left block, a zero column beside it: only the identity test
        // does not ask for a square matrix.
        {"2x3", MakeMatX({{1, 0, 0}, {0, 1, 0}}), 0.0f, {F, T, F, F, F, F, F, F, F, F, F}},
        // Negative off-diagonal elements of any size pass the signed test.
        {"negative coupling", MakeMatX({{1, -5}, {-5, 1}}), 0.0f, {T, F, T, T, F, F, F, F, F, F, F}},
        {"positive coupling", MakeMatX({{1, 5}, {5, 1}}), 0.0f, {T, F, T, F, F, F, F, F, F, F, F}},
        // A reflection is its own inverse with unit columns; semi-definite it is not.
        {"reflection", MakeMatX({{0, 1}, {1, 0}}), 1e-6f, {T, F, T, F, T, T, F, F, F, F, F}},
        {"rotation by 90 degrees", MakeMatX({{0, -1}, {1, 0}}), 1e-6f, {T, F, F, F, F, F, F, F, T, F, F}},
        {"semi-definite", MakeMatX({{1, 0}, {0, 0}}), 1e-4f, {T, F, T, T, F, F, F, F, T, F, T}},
        // M + Mᵀ = 2·I: definite without being symmetric.
        {"skew part", MakeMatX({{1, 2}, {-2, 1}}), 1e-4f, {T, F, F, F, F, F, T, T, T, F, F}},
        {"definite", MakeMatX({{4, 2}, {2, 3}}), 1e-4f, {T, F, T, F, F, F, T, T, T, T, T}},
        {"indefinite", MakeMatX({{1, 2}, {2, 1}}), 1e-4f, {T, F, T, F, F, F, F, F, F, F, F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.m, c.epsilon), c.expected) << c.name;
    }
}

TEST_F(MatXPropertyTest, EpsilonEdges) {
    // A difference of exactly epsilon passes; one a step above fails.
    const float epsilon = 0.25f;
    EXPECT_TRUE(MakeMatX({{1.25f, 0}, {0, 1}}).IsIdentity(epsilon));
    EXPECT_FALSE(MakeMatX({{1.25f, 0}, {0.2500001f, 1}}).IsIdentity(epsilon));
    EXPECT_TRUE(MakeMatX({{1, 0.5f}, {0.25f, 1}}).IsSymmetric(epsilon));
    EXPECT_TRUE(MakeMatX({{1, 0.25f}, {-9, 1}}).IsOffDiagonalAtMost(epsilon));

    // A pivot of exactly epsilon fails the definite tests (M + Mᵀ doubles it).
    EXPECT_FALSE(MakeMatX({{0.125f, 0}, {0, 1}}).IsPositiveDefinite(epsilon));
    EXPECT_TRUE(MakeMatX({{0.126f, 0}, {0, 1}}).IsPositiveDefinite(epsilon));
    EXPECT_FALSE(MakeMatX({{0.25f, 0}, {0, 1}}).IsPositiveDefiniteRecursive(epsilon));

    // A difference that is not a number does not fail a closeness test.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(MakeMatX({{nan, 0}, {0, 1}}).IsIdentity(0.0f));
    EXPECT_FALSE(MakeMatX({{nan, 0}, {0, 1}}).IsPositiveDefiniteRecursive(0.0f));
}

TEST_F(MatXPropertyTest, DefinitenessOfLargerMatrices) {
    const nuMatX spd = RandomSPD(7, 600);
    EXPECT_TRUE(spd.IsPositiveDefinite(1e-4f));
    EXPECT_TRUE(spd.IsPositiveDefiniteRecursive(1e-4f));
    EXPECT_TRUE(spd.IsSymmetricPositiveDefinite(1e-4f));
    EXPECT_TRUE(spd.IsSymmetricPositiveSemiDefinite(1e-4f));

    // R·Rᵀ of a 5 × 3 R is semi-definite of rank 3 with exact zeros where it matters:
    // make it so by a zero row and column.
    nuMatX semi = RandomSPD(4, 601);
    semi.ChangeSize(5, 5, true);
    EXPECT_TRUE(semi.IsPositiveSemiDefinite(1e-4f));
    EXPECT_FALSE(semi.IsPositiveDefinite(1e-4f));
    EXPECT_FALSE(semi.IsSymmetricPositiveDefinite(1e-4f));
    // A zero diagonal element beside a non-zero one in its row is not semi-definite.
    semi[4][0] = semi[0][4] = 1.0f;
    EXPECT_FALSE(semi.IsPositiveSemiDefinite(1e-4f));

    // The tests leave the matrix alone.
    const nuMatX copy = spd;
    (void)Ask(spd, 1e-4f);
    EXPECT_TRUE(SameElements(spd, copy));
}
