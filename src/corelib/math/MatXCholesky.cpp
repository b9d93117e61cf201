// Cholesky factorization A = L·Lᵀ of a symmetric positive definite dynamic matrix in
// place, its solver, inverse and product, and the updates of the factor. Sums of products
// form each product in float and add it in double; divisions by a diagonal element are
// done in double; square roots are taken in float of the rounded sum. The rank-one and
// rank-two sweeps of the updates run in double.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD.h"

namespace {

inline double FloatProduct(float a, float b) {
    return static_cast<double>(a * b);
}

// √½ as the float nearest to it.
constexpr float SQRT_HALF = 0.70710677f;

} // namespace

bool nuMatX::Cholesky_Factor() {
    const int n = numRows;
    nuWorkArray<float> invSqrt(n);
    for (int i = 0; i < n; i++) {
        float* rowI = (*this)[i];
        for (int j = 0; j < i; j++) {
            const float* rowJ = (*this)[j];
            double sum = rowI[j];
            for (int k = 0; k < j; k++) {
                sum -= FloatProduct(rowJ[k], rowI[k]);
            }
            rowI[j] = static_cast<float>(sum * invSqrt[j]);
        }
        double sum = rowI[i];
        for (int k = 0; k < i; k++) {
            sum -= FloatProduct(rowI[k], rowI[k]);
        }
        if (sum <= 0.0) {
            return false;
        }
        const float root = std::sqrt(static_cast<float>(sum));
        invSqrt[i] = 1.0f / root;
        rowI[i] = static_cast<float>(invSqrt[i] * sum);
    }
    return true;
}

void nuMatX::Cholesky_Solve(nuVecX& x, const nuVecX& b) const {
    const int n = numRows;
    for (int i = 0; i < n; i++) {
        const float* row = (*this)[i];
        double sum = b[i];
        for (int j = 0; j < i; j++) {
            sum -= FloatProduct(row[j], x[j]);
        }
        x[i] = static_cast<float>(sum / row[i]);
    }
    for (int i = n - 1; i >= 0; i--) {
        double sum = x[i];
        for (int j = i + 1; j < n; j++) {
            sum -= FloatProduct((*this)[j][i], x[j]);
        }
        x[i] = static_cast<float>(sum / (*this)[i][i]);
    }
}

void nuMatX::Cholesky_Inverse(nuMatX& inv) const {
    const int n = numRows;
    inv.SetSize(n, n);
    nuWorkVecX e(n);
    nuWorkVecX y(n);
    currentSIMD->VecX_Zero(e.ToFloatPtr(), n);
    for (int i = 0; i < n; i++) {
        e[i] = 1.0f;
        Cholesky_Solve(y, e);
        for (int j = 0; j < n; j++) {
            inv[j][i] = y[j];
        }
        e[i] = 0.0f;
    }
}

void nuMatX::Cholesky_MultiplyFactors(nuMatX& m) const {
    const int n = numRows;
    m.SetSize(n, n);
    for (int r = 0; r < n; r++) {
        const float* rowR = (*this)[r];
        for (int i = 0; i < n; i++) {
            const float* rowI = (*this)[i];
            double sum = 0.0;
            const int last = std::min(r, i);
            for (int j = 0; j <= last; j++) {
                sum += FloatProduct(rowR[j], rowI[j]);
            }
            m[r][i] = static_cast<float>(sum);
        }
    }
}

bool nuMatX::Cholesky_UpdateRankOne(const nuVecX& v, float alphaIn, int offset) {
    const int n = numRows;
    nuWorkVecX y(std::max(n, v.GetSize()));
    for (int i = 0; i < v.GetSize(); i++) {
        y[i] = v[i];
    }

    double alpha = alphaIn;
    for (int i = offset; i < n; i++) {
        const double p = y[i];
        const double d = (*this)[i][i];
        const double d2 = d * d;
        const double s = alpha * p * p + d2;
        if (s <= 0.0) {
            return false;
        }
        const double invD = 1.0 / d;
        const double newD = std::sqrt(static_cast<float>(s));
        (*this)[i][i] = static_cast<float>(newD);
        const double a = static_cast<float>(alpha / s);
        const double beta = a * p;
        alpha = static_cast<float>(a * d2);
        for (int j = i + 1; j < n; j++) {
            float& l = (*this)[j][i];
            const double t = l * invD;
            y[j] = static_cast<float>(y[j] - p * t);
            l = static_cast<float>((t + beta * y[j]) * newD);
        }
    }
    return true;
}

bool nuMatX::Cholesky_UpdateRowColumn(const nuVecX& v, int r) {
    const int n = numRows;
    nuWorkVecX w(n);

    if (r == 0) {
        if (n == 1) {
            const float s = (*this)[0][0] * (*this)[0][0] + v[0];
            if (s <= 0.0f) {
                return false;
            }
            (*this)[0][0] = std::sqrt(s);
            return true;
        }
        for (int i = 0; i < n; i++) {
            w[i] = v[i];
        }
    } else {
        float* rowR = (*this)[r];
        // Row r of A rebuilt from the factor. Only the lower triangle of row r is read, so
        // a factor whose upper triangle still holds A works as well as a cleared one.
        nuWorkArray<float> oldRow(n);
        for (int i = 0; i < n; i++) {
            const float* rowI = (*this)[i];
            const int last = std::min(i, r);
            float sum = 0.0f;
            for (int j = 0; j <= last; j++) {
                sum += rowR[j] * rowI[j];
            }
            oldRow[i] = sum;
        }
        // The new row r left of the diagonal.
        for (int i = 0; i < r; i++) {
            const float* rowI = (*this)[i];
            float sum = 0.0f;
            for (int j = 0; j < i; j++) {
                sum += rowR[j] * rowI[j];
            }
            rowR[i] = (oldRow[i] + v[i] - sum) / rowI[i];
        }
        if (r == n - 1) {
            float sum = 0.0f;
            for (int j = 0; j < r; j++) {
                sum += rowR[j] * rowR[j];
            }
            const float s = oldRow[r] + v[r] - sum;
            if (s <= 0.0f) {
                return false;
            }
            rowR[r] = std::sqrt(s);
            return true;
        }
        // What the block from (r, r) on still has to receive.
        for (int i = r; i < n; i++) {
            const float* rowI = (*this)[i];
            float sum = 0.0f;
            for (int j = 0; j <= r; j++) {
                sum += rowR[j] * rowI[j];
            }
            w[i] = v[i] - (sum - oldRow[i]);
        }
    }

    // The symmetric change w·e_rᵀ + e_r·wᵀ (w[r] once) of the trailing block is
    // y1·y1ᵀ − y2·y2ᵀ: one update and one downdate, run in one sweep.
    nuWorkVecX y1(n);
    nuWorkVecX y2(n);
    y1[r] = static_cast<float>(static_cast<double>(0.5f * w[r] + 1.0f) * SQRT_HALF);
    y2[r] = static_cast<float>(static_cast<double>(0.5f * w[r] - 1.0f) * SQRT_HALF);
    for (int i = r + 1; i < n; i++) {
        y1[i] = y2[i] = static_cast<float>(static_cast<double>(w[i]) * SQRT_HALF);
    }

    double alpha1 = 1.0;
    double alpha2 = -1.0;
    for (int i = r; i < n; i++) {
        const double p1 = y1[i];
        const double d = (*this)[i][i];
        const double s1 = p1 * alpha1 * p1 + d * d;
        if (s1 <= 0.0) {
            return false;
        }
        const double p2 = y2[i];
        const double s2 = s1 + p2 * alpha2 * p2;
        if (s2 <= 0.0) {
            return false;
        }
        const double beta1 = p1 * alpha1 / s1;
        alpha1 = d * d * (alpha1 / s1);
        const double invD = 1.0 / d;
        const double newD = std::sqrt(static_cast<float>(s2));
        (*this)[i][i] = static_cast<float>(newD);
        const double beta2 = p2 * alpha2 / s2;
        alpha2 = (alpha2 / s2) * s1;
        for (int j = i + 1; j < n; j++) {
            float& l = (*this)[j][i];
            double t = l * invD;
            y1[j] = static_cast<float>(y1[j] - p1 * t);
            t = t + beta1 * y1[j];
            y2[j] = static_cast<float>(y2[j] - p2 * t);
            t = t + beta2 * y2[j];
            l = static_cast<float>(newD * t);
        }
    }
    return true;
}

bool nuMatX::Cholesky_UpdateIncrement(const nuVecX& v) {
    ChangeSize(numRows + 1, numColumns + 1, false);
    const int n = numRows;
    nuWorkArray<float> x(n);
    for (int i = 0; i < n - 1; i++) {
        const float* row = (*this)[i];
        double sum = v[i];
        for (int j = 0; j < i; j++) {
            sum -= FloatProduct(row[j], x[j]);
        }
        x[i] = static_cast<float>(sum / row[i]);
    }
    float* last = (*this)[n - 1];
    double s = v[n - 1];
    for (int i = 0; i < n - 1; i++) {
        last[i] = x[i];
        s -= FloatProduct(x[i], x[i]);
    }
    if (s <= 0.0) {
        return false;
    }
    last[n - 1] = std::sqrt(static_cast<float>(s));
    return true;
}

// Row and column r of A become the unit row and column, whose factor row and column can
// then be deleted.
bool nuMatX::Cholesky_UpdateDecrement(const nuVecX& v, int r) {
    nuWorkVecX y(std::max(numRows, v.GetSize()));
    y = -v;
    y[r] += 1.0f;
    if (!Cholesky_UpdateRowColumn(y, r)) {
        return false;
    }
    DeleteRowAndColumn(r);
    return true;
}
