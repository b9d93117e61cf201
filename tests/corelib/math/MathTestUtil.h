#pragma once
// Helpers of the math tests: a current SIMD processor for the dynamic vectors and
// matrices, reproducible random rotations, and matrix comparisons that print the
// matrices when they fail.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/simd/SIMD.h"

// Makes the generic processor current for its lifetime, unless one already is.
class SIMDScope {
public:
    SIMDScope() : created(currentSIMD == nullptr) {
        if (created) {
            nuSIMD::Init();
        }
    }
    ~SIMDScope() {
        if (created) {
            nuSIMD::Shutdown();
        }
    }
    SIMDScope(const SIMDScope&) = delete;
    SIMDScope& operator=(const SIMDScope&) = delete;

private:
    bool created;
};

// Uniformly distributed unit quaternions from a fixed seed.
class RandomRotations {
public:
    explicit RandomRotations(unsigned seed) : engine(seed) {}

    nuQuat NextQuat() {
        std::normal_distribution<float> normal(0.0f, 1.0f);
        for (;;) {
            nuQuat q(normal(engine), normal(engine), normal(engine), normal(engine));
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            if (length > 1e-3f) {
                return q * (1.0f / length);
            }
        }
    }

    float NextFloat(float lower, float upper) {
        return std::uniform_real_distribution<float>(lower, upper)(engine);
    }

private:
    std::mt19937 engine;
};

template <typename M>
std::string MatrixText(const M& m, int n) {
    std::ostringstream out;
    const float* f = m.ToFloatPtr();
    for (int r = 0; r < n; r++) {
        out << (r == 0 ? "[" : " ");
        for (int c = 0; c < n; c++) {
            out << " " << f[r * n + c];
        }
        out << (r == n - 1 ? " ]" : "\n");
    }
    return out.str();
}

// Every element within tolerance.
template <typename M>
::testing::AssertionResult MatricesNear(const M& actual, const M& expected, int n, float tolerance) {
    const float* a = actual.ToFloatPtr();
    const float* e = expected.ToFloatPtr();
    for (int i = 0; i < n * n; i++) {
        if (!(std::fabs(a[i] - e[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element (" << i / n << ", " << i % n << ") is " << a[i]
                                                 << ", expected " << e[i] << "\n"
                                                 << MatrixText(actual, n) << "\nexpected\n"
                                                 << MatrixText(expected, n);
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Mat3Near(const nuMat3& actual, const nuMat3& expected, float tolerance) {
    return MatricesNear(actual, expected, 3, tolerance);
}

inline ::testing::AssertionResult Vec3Near(const nuVec3& actual, const nuVec3& expected, float tolerance) {
    if (actual.Compare(expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}
