#pragma once
// Helpers of the tests of the dynamic matrix's factorizations and solvers: building
// matrices from rows, reference arithmetic in double to judge the float results by, and
// comparisons that say where a result went wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "MathTestUtil.h"
#include "TestHost.h"
#include "corelib/math/MatX.h"

using Rows = std::vector<std::vector<float>>;

// A test fixture with a host, a SIMD processor and fresh scratch areas.
class MatXFixture : public ::testing::Test {
protected:
    void SetUp() override {
        nuMatX::ResetScratch();
        nuVecX::ResetScratch();
    }

    TestHost host;
    SIMDScope simd;
};

inline nuMatX MakeMatX(const Rows& rows) {
    nuMatX m;
    m.SetSize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int r = 0; r < m.GetNumRows(); r++) {
        for (int c = 0; c < m.GetNumColumns(); c++) {
            m[r][c] = rows[r][c];
        }
    }
    return m;
}

inline nuVecX MakeVecX(std::initializer_list<float> values) {
    nuVecX v;
    v.SetSize(static_cast<int>(values.size()));
    int i = 0;
    for (const float f : values) {
        v[i++] = f;
    }
    return v;
}

inline nuVecX MakeVecX(const std::vector<double>& values) {
    nuVecX v;
    v.SetSize(static_cast<int>(values.size()));
    for (int i = 0; i < v.GetSize(); i++) {
        v[i] = static_cast<float>(values[i]);
    }
    return v;
}

// Elements uniformly in [lower, upper) from a fixed seed.
inline nuMatX RandomMatX(int rows, int columns, unsigned seed, float lower = -1.0f, float upper = 1.0f) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(lower, upper);
    nuMatX m;
    m.SetSize(rows, columns);
    for (int i = 0; i < rows * columns; i++) {
        m.ToFloatPtr()[i] = dist(engine);
    }
    return m;
}

inline nuVecX RandomVecX(int size, unsigned seed, float lower = -1.0f, float upper = 1.0f) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> dist(lower, upper);
    nuVecX v;
    v.SetSize(size);
    for (int i = 0; i < size; i++) {
        v[i] = dist(engine);
    }
    return v;
}

// Reference matrices in double.
struct DMat {
    int rows = 0;
    int columns = 0;
    std::vector<double> a;

    DMat() = default;
    DMat(int r, int c) : rows(r), columns(c), a(static_cast<size_t>(r) * c, 0.0) {}
    explicit DMat(const nuMatX& m) : DMat(m.GetNumRows(), m.GetNumColumns()) {
        for (int i = 0; i < rows * columns; i++) {
            a[i] = m.ToFloatPtr()[i];
        }
    }

    double& operator()(int r, int c) { return a[static_cast<size_t>(r) * columns + c]; }
    double operator()(int r, int c) const { return a[static_cast<size_t>(r) * columns + c]; }

    static DMat Identity(int n) {
        DMat m(n, n);
        for (int i = 0; i < n; i++) {
            m(i, i) = 1.0;
        }
        return m;
    }
    DMat operator*(const DMat& b) const {
        DMat m(rows, b.columns);
        for (int i = 0; i < rows; i++) {
            for (int j = 0; j < b.columns; j++) {
                double sum = 0.0;
                for (int k = 0; k < columns; k++) {
                    sum += (*this)(i, k) * b(k, j);
                }
                m(i, j) = sum;
            }
        }
        return m;
    }
    DMat Transpose() const {
        DMat m(columns, rows);
        for (int i = 0; i < rows; i++) {
            for (int j = 0; j < columns; j++) {
                m(j, i) = (*this)(i, j);
            }
        }
        return m;
    }
    double MaxAbs() const {
        double largest = 0.0;
        for (const double x : a) {
            largest = std::max(largest, std::fabs(x));
        }
        return largest;
    }
    // Gauss-Jordan with partial pivoting; nothing for a singular matrix.
    std::optional<DMat> Inverse() const {
        const int n = rows;
        DMat m = *this;
        DMat inv = Identity(n);
        for (int c = 0; c < n; c++) {
            int p = c;
            for (int r = c + 1; r < n; r++) {
                if (std::fabs(m(r, c)) > std::fabs(m(p, c))) {
                    p = r;
                }
            }
            if (m(p, c) == 0.0) {
                return std::nullopt;
            }
            for (int k = 0; k < n; k++) {
                std::swap(m(c, k), m(p, k));
                std::swap(inv(c, k), inv(p, k));
            }
            const double s = 1.0 / m(c, c);
            for (int k = 0; k < n; k++) {
                m(c, k) *= s;
                inv(c, k) *= s;
            }
            for (int r = 0; r < n; r++) {
                if (r != c && m(r, c) != 0.0) {
                    const double f = m(r, c);
                    for (int k = 0; k < n; k++) {
                        m(r, k) -= f * m(c, k);
                        inv(r, k) -= f * inv(c, k);
                    }
                }
            }
        }
        return inv;
    }
};

inline std::vector<double> Column(const DMat& m, int c) {
    std::vector<double> v(m.rows);
    for (int i = 0; i < m.rows; i++) {
        v[i] = m(i, c);
    }
    return v;
}

inline std::vector<double> Row(const DMat& m, int r) {
    return std::vector<double>(m.a.begin() + static_cast<long>(r) * m.columns,
                               m.a.begin() + static_cast<long>(r + 1) * m.columns);
}

// A + alpha·v·wᵀ.
inline DMat RankOne(const DMat& a, const nuVecX& v, const nuVecX& w, double alpha) {
    DMat m = a;
    for (int i = 0; i < m.rows; i++) {
        for (int j = 0; j < m.columns; j++) {
            m(i, j) += alpha * v[i] * w[j];
        }
    }
    return m;
}

// A with v added to column r and w to row r.
inline DMat RowColumn(const DMat& a, const nuVecX& v, const nuVecX& w, int r) {
    DMat m = a;
    for (int i = 0; i < m.rows; i++) {
        m(i, r) += v[i];
    }
    for (int j = 0; j < m.columns; j++) {
        m(r, j) += w[j];
    }
    return m;
}

// A grown by the column v (n + 1 elements) and the row w (first n elements).
inline DMat Increment(const DMat& a, const nuVecX& v, const nuVecX& w) {
    const int n = a.rows;
    DMat m(n + 1, n + 1);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            m(i, j) = a(i, j);
        }
    }
    for (int i = 0; i <= n; i++) {
        m(i, n) = v[i];
    }
    for (int j = 0; j < n; j++) {
        m(n, j) = w[j];
    }
    return m;
}

inline DMat WithoutRowAndColumn(const DMat& a, int r) {
    DMat m(a.rows - 1, a.columns - 1);
    for (int i = 0; i < m.rows; i++) {
        for (int j = 0; j < m.columns; j++) {
            m(i, j) = a(i < r ? i : i + 1, j < r ? j : j + 1);
        }
    }
    return m;
}

// A well-conditioned symmetric positive definite matrix: R·Rᵀ + n·I.
inline nuMatX RandomSPD(int n, unsigned seed) {
    const DMat r(RandomMatX(n, n, seed));
    DMat a = r * r.Transpose();
    for (int i = 0; i < n; i++) {
        a(i, i) += n;
    }
    nuMatX m;
    m.SetSize(n, n);
    for (int i = 0; i < n * n; i++) {
        m.ToFloatPtr()[i] = static_cast<float>(a.a[i]);
    }
    return m;
}

// The Hilbert matrix 1 / (i + j + 1): regular but ill-conditioned (about 5e5 for n = 5).
inline nuMatX Hilbert(int n) {
    nuMatX m;
    m.SetSize(n, n);
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            m[i][j] = 1.0f / static_cast<float>(i + j + 1);
        }
    }
    return m;
}

// A random matrix made well-conditioned by a heavy diagonal.
inline nuMatX RandomRegular(int n, unsigned seed) {
    nuMatX m = RandomMatX(n, n, seed);
    for (int i = 0; i < n; i++) {
        m[i][i] += (i % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>(n);
    }
    return m;
}

// Every element of actual within tolerance of expected, shapes equal.
inline ::testing::AssertionResult MatXNear(const nuMatX& actual, const DMat& expected, double tolerance) {
    if (actual.GetNumRows() != expected.rows || actual.GetNumColumns() != expected.columns) {
        return ::testing::AssertionFailure()
               << "shape " << actual.GetNumRows() << "x" << actual.GetNumColumns() << ", expected "
               << expected.rows << "x" << expected.columns;
    }
    for (int i = 0; i < expected.rows; i++) {
        for (int j = 0; j < expected.columns; j++) {
            const double a = actual[i][j];
            if (!(std::fabs(a - expected(i, j)) <= tolerance)) {
                std::ostringstream text;
                text << "element (" << i << ", " << j << ") is " << a << ", expected " << expected(i, j)
                     << " (tolerance " << tolerance << ")";
                return ::testing::AssertionFailure() << text.str();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatXNear(const nuMatX& actual, const nuMatX& expected, double tolerance) {
    return MatXNear(actual, DMat(expected), tolerance);
}

inline ::testing::AssertionResult VecXNear(const nuVecX& actual, const std::vector<double>& expected,
                                           double tolerance) {
    if (actual.GetSize() != static_cast<int>(expected.size())) {
        return ::testing::AssertionFailure()
               << "size " << actual.GetSize() << ", expected " << expected.size();
    }
    for (int i = 0; i < actual.GetSize(); i++) {
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected "
                                                 << expected[i] << " (tolerance " << tolerance << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// x solving A·x = b, in double.
inline std::vector<double> SolveReference(const DMat& a, const nuVecX& b) {
    const DMat inv = *a.Inverse();
    std::vector<double> x(a.rows, 0.0);
    for (int i = 0; i < a.rows; i++) {
        for (int j = 0; j < a.rows; j++) {
            x[i] += inv(i, j) * b[j];
        }
    }
    return x;
}

inline DMat ToDMat(const nuMatX& m) {
    return DMat(m);
}

// Bitwise equality of every element, shapes included.
inline ::testing::AssertionResult SameElements(const nuMatX& actual, const nuMatX& expected) {
    if (actual.GetNumRows() != expected.GetNumRows() || actual.GetNumColumns() != expected.GetNumColumns()) {
        return ::testing::AssertionFailure() << "shape differs";
    }
    for (int i = 0; i < actual.ElementCount(); i++) {
        if (actual.ToFloatPtr()[i] != expected.ToFloatPtr()[i]) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.ToFloatPtr()[i]
                                                 << ", expected " << expected.ToFloatPtr()[i];
        }
    }
    return ::testing::AssertionSuccess();
}
