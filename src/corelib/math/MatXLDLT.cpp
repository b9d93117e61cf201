// L·D·Lᵀ factorization of a symmetric dynamic matrix in place, without pivoting and
// without square roots, so that symmetric indefinite matrices factor as long as no pivot
// is exactly zero; its solver, inverse, products and updates. Only the diagonal (D) and
// the lower triangle (L, unit diagonal implied) are read or written. Sums are carried in
// double; the diagonal sum of the factorization and the updates form their products in
// double, the solver, the product and the column sums form them in float first.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD.h"

namespace {

inline double FloatProduct(float a, float b) {
    return static_cast<double>(a * b);
}

constexpr float SQRT_HALF = 0.70710677f;

} // namespace

bool nuMatX::LDLT_Factor() {
    const int n = numRows;
    nuWorkArray<float> t(n);
    for (int i = 0; i < n; i++) {
        float* rowI = (*this)[i];
        for (int k = 0; k < i; k++) {
            t[k] = (*this)[k][k] * rowI[k];
        }
        double d = rowI[i];
        for (int k = 0; k < i; k++) {
            d -= static_cast<double>(t[k]) * rowI[k];
        }
        if (d == 0.0) {
            return false;
        }
        rowI[i] = static_cast<float>(d);
        const double s = 1.0 / d;
        for (int j = i + 1; j < n; j++) {
            float* rowJ = (*this)[j];
            double sum = rowJ[i];
            for (int k = 0; k < i; k++) {
                sum -= FloatProduct(rowJ[k], t[k]);
            }
            rowJ[i] = static_cast<float>(sum * s);
        }
    }
    return true;
}

void nuMatX::LDLT_Solve(nuVecX& x, const nuVecX& b) const {
    const int n = numRows;
    for (int i = 0; i < n; i++) {
        const float* row = (*this)[i];
        double sum = b[i];
        for (int j = 0; j < i; j++) {
            sum -= FloatProduct(row[j], x[j]);
        }
        x[i] = static_cast<float>(sum);
    }
    for (int i = 0; i < n; i++) {
        x[i] /= (*this)[i][i];
    }
    for (int i = n - 2; i >= 0; i--) {
        double sum = x[i];
        for (int j = i + 1; j < n; j++) {
            sum -= FloatProduct((*this)[j][i], x[j]);
        }
        x[i] = static_cast<float>(sum);
    }
}

void nuMatX::LDLT_Inverse(nuMatX& inv) const {
    const int n = numRows;
    inv.SetSize(numRows, numColumns);
    nuWorkVecX x(n);
    nuWorkVecX b(n);
    currentSIMD->VecX_Zero(b.ToFloatPtr(), n);
    for (int k = 0; k < n; k++) {
        b[k] = 1.0f;
        LDLT_Solve(x, b);
        for (int j = 0; j < n; j++) {
            inv[j][k] = x[j];
        }
        b[k] = 0.0f;
    }
}

void nuMatX::LDLT_MultiplyFactors(nuMatX& m) const {
    const int n = numRows;
    m.SetSize(numRows, numColumns);
    nuWorkArray<float> t(n);
    for (int j = 0; j < n; j++) {
        const float* rowJ = (*this)[j];
        for (int k = 0; k < j; k++) {
            t[k] = (*this)[k][k] * rowJ[k];
        }
        for (int l = 0; l < n; l++) {
            const float* rowL = (*this)[l];
            double sum;
            if (l < j) {
                sum = rowL[l] * rowJ[l];
            } else if (l == j) {
                sum = rowJ[j];
            } else {
                sum = rowL[j] * rowJ[j];
            }
            const int last = std::min(j, l);
            for (int k = 0; k < last; k++) {
                sum += FloatProduct(rowL[k], t[k]);
            }
            m[j][l] = static_cast<float>(sum);
        }
    }
}

void nuMatX::LDLT_UnpackFactors(nuMatX& L, nuMatX& D) const {
    L.Zero(numRows, numColumns);
    D.Zero(numRows, numColumns);
    for (int k = 0; k < numRows; k++) {
        const float* row = (*this)[k];
        for (int j = 0; j < k; j++) {
            L[k][j] = row[j];
        }
        L[k][k] = 1.0f;
        D[k][k] = row[k];
    }
}

bool nuMatX::LDLT_UpdateRankOne(const nuVecX& v, float alphaIn, int offset) {
    const int n = numColumns;
    nuWorkVecX y(std::max(n, v.GetSize()));
    for (int i = 0; i < v.GetSize(); i++) {
        y[i] = v[i];
    }

    double alpha = alphaIn;
    for (int i = offset; i < n; i++) {
        const double p = y[i];
        const double d = (*this)[i][i];
        const double newD = alpha * p * p + d;
        (*this)[i][i] = static_cast<float>(newD);
        if (newD == 0.0) {
            return false;
        }
        const double g = static_cast<float>(alpha / newD);
        const double beta = g * p;
        alpha = static_cast<float>(g * d);
        for (int j = i + 1; j < numRows; j++) {
            float& l = (*this)[j][i];
            const double old = l;
            y[j] = static_cast<float>(y[j] - old * p);
            l = static_cast<float>(y[j] * beta + old);
        }
    }
    return true;
}

bool nuMatX::LDLT_UpdateRowColumn(const nuVecX& v, int r) {
    const int n = numColumns;
    if (r == 0 && n == 1) {
        (*this)[0][0] += v[0];
        return true;
    }

    nuWorkVecX a(n);
    if (r == 0) {
        for (int i = 0; i < n; i++) {
            a[i] = v[i];
        }
    } else {
        float* rowR = (*this)[r];
        const double dr = rowR[r];
        nuWorkArray<float> y(n);
        nuWorkArray<float> o(n);
        for (int i = 0; i < r; i++) {
            y[i] = (*this)[i][i] * rowR[i];
        }
        // o is column r of A before the change.
        for (int t = 0; t < n; t++) {
            const float* rowT = (*this)[t];
            double sum;
            if (t < r) {
                sum = static_cast<double>(rowT[t]) * rowR[t];
            } else if (t == r) {
                sum = dr;
            } else {
                sum = static_cast<double>(rowT[r]) * dr;
            }
            const int last = std::min(t, r);
            for (int c = 0; c < last; c++) {
                sum += static_cast<double>(rowT[c]) * y[c];
            }
            o[t] = static_cast<float>(sum);
        }
        // The new row r of L by forward substitution.
        for (int i = 0; i < r; i++) {
            const float* rowI = (*this)[i];
            double sum = v[i] + o[i];
            for (int j = 0; j < i; j++) {
                sum -= static_cast<double>(rowI[j]) * y[j];
            }
            y[i] = static_cast<float>(sum);
        }
        for (int i = 0; i < r; i++) {
            rowR[i] = y[i] / (*this)[i][i];
        }
        if (r == n - 1) {
            double d = v[r] + o[r];
            for (int i = 0; i < r; i++) {
                d -= static_cast<double>(rowR[i]) * y[i];
            }
            if (d == 0.0) {
                return false;
            }
            rowR[r] = static_cast<float>(d);
            return true;
        }
        // What the rows from r on still have to receive after the new row r.
        for (int i = 0; i < r; i++) {
            y[i] = (*this)[i][i] * rowR[i];
        }
        for (int t = r; t < n; t++) {
            const float* rowT = (*this)[t];
            double c = t == r ? dr : static_cast<double>(rowT[r]) * dr;
            for (int l = 0; l < r; l++) {
                c += static_cast<double>(rowT[l]) * y[l];
            }
            a[t] = static_cast<float>(v[t] - (c - o[t]));
        }
    }

    // The symmetric change a·e_rᵀ + e_r·aᵀ (a[r] once) as p·pᵀ − q·qᵀ, both rank-one
    // updates run side by side.
    nuWorkVecX p(n);
    nuWorkVecX q(n);
    p[r] = static_cast<float>(static_cast<double>(a[r] * 0.5f + 1.0f) * SQRT_HALF);
    q[r] = static_cast<float>(static_cast<double>(a[r] * 0.5f - 1.0f) * SQRT_HALF);
    for (int t = r + 1; t < n; t++) {
        p[t] = q[t] = static_cast<float>(static_cast<double>(a[t]) * SQRT_HALF);
    }

    double alpha1 = 1.0;
    double alpha2 = -1.0;
    for (int i = r; i < n; i++) {
        const double d = (*this)[i][i];
        const double pi = p[i];
        const double d1 = pi * alpha1 * pi + d;
        if (d1 == 0.0) {
            return false;
        }
        const double qi = q[i];
        const double d2 = d1 + qi * alpha2 * qi;
        if (d2 == 0.0) {
            return false;
        }
        const double beta1 = pi * (alpha1 / d1);
        alpha1 = d * (alpha1 / d1);
        const double beta2 = qi * (alpha2 / d2);
        alpha2 = (alpha2 / d2) * d1;
        (*this)[i][i] = static_cast<float>(d2);
        for (int j = i + 1; j < numRows; j++) {
            float& l = (*this)[j][i];
            const double old = l;
            p[j] = static_cast<float>(p[j] - pi * old);
            const double l1 = p[j] * beta1 + old;
            q[j] = static_cast<float>(q[j] - qi * l1);
            l = static_cast<float>(q[j] * beta2 + l1);
        }
    }
    return true;
}

bool nuMatX::LDLT_UpdateIncrement(const nuVecX& v) {
    ChangeSize(numRows + 1, numColumns + 1, false);
    const int n = numRows;
    nuWorkArray<float> x(n);
    for (int i = 0; i < n - 1; i++) {
        const float* row = (*this)[i];
        double sum = v[i];
        for (int j = 0; j < i; j++) {
            sum -= static_cast<double>(row[j]) * x[j];
        }
        x[i] = static_cast<float>(sum);
    }
    float* last = (*this)[n - 1];
    double d = v[n - 1];
    for (int i = 0; i < n - 1; i++) {
        last[i] = x[i] / (*this)[i][i];
        d -= static_cast<double>(x[i]) * last[i];
    }
    if (d == 0.0) {
        return false;
    }
    last[n - 1] = static_cast<float>(d);
    return true;
}

bool nuMatX::LDLT_UpdateDecrement(const nuVecX& v, int r) {
    nuWorkVecX p(std::max(numRows, v.GetSize()));
    p = -v;
    p[r] += 1.0f;
    if (!LDLT_UpdateRowColumn(p, r)) {
        return false;
    }
    DeleteRowAndColumn(r);
    return true;
}
