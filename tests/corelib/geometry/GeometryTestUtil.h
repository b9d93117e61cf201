#pragma once
// Helpers of the geometry tests: comparisons that print what differs, and random
// placements from a fixed seed.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../math/MathTestUtil.h"
#include "corelib/geometry/Bounds.h"
#include "corelib/math/Quat.h"

inline ::testing::AssertionResult BoundsNear(const nuBounds& actual, const nuBounds& expected,
                                             float tolerance) {
    if (actual.Compare(expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual[0].x << ", " << actual[0].y << ", " << actual[0].z << ") - (" << actual[1].x
           << ", " << actual[1].y << ", " << actual[1].z << "), expected (" << expected[0].x << ", "
           << expected[0].y << ", " << expected[0].z << ") - (" << expected[1].x << ", " << expected[1].y
           << ", " << expected[1].z << ")";
}

inline std::string Text(const nuVec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

// The rows of an axis matrix are unit vectors at right angles.
inline ::testing::AssertionResult Orthonormal(const nuMat3& axis, float tolerance = 1e-5f) {
    if (Mat3Near(axis * axis.Transpose(), mat3_identity, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "axis rows are not orthonormal\n" << MatrixText(axis, 3);
}

// Random placements.
class RandomGeometry {
public:
    explicit RandomGeometry(unsigned seed) : rotations(seed), engine(seed + 1) {}

    float Float(float lower, float upper) {
        return std::uniform_real_distribution<float>(lower, upper)(engine);
    }
    nuVec3 Vec(float lower, float upper) {
        return nuVec3(Float(lower, upper), Float(lower, upper), Float(lower, upper));
    }
    nuMat3 Axis() { return rotations.NextQuat().ToMat3(); }

private:
    RandomRotations rotations;
    std::mt19937 engine;
};
