// QR factorization of a square dynamic matrix by Householder reflections, in a packed
// form (reflection vectors in and below the diagonal, R's strict upper triangle above it,
// normalisers c and R's diagonal d beside it), with its solver, inverse and products;
// and the updates of the explicit factors Q and R by Givens rotations. The packed
// routines sum in double and store floats; the rotations and updates work in float.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD.h"

namespace {

// Q = H_0·H_1·…·H_{n−2} from the packed reflections, multiplied in from the right.
void BuildQ(const nuMatX& packed, nuMatX& Q, const nuVecX& c) {
    const int rows = packed.GetNumRows();
    const int columns = packed.GetNumColumns();
    Q.Identity(rows, columns);
    for (int j = 0; j < columns - 1; j++) {
        if (c[j] == 0.0f) {
            continue;
        }
        for (int k = 0; k < rows; k++) {
            float* row = Q[k];
            double s = 0.0;
            for (int l = j; l < columns; l++) {
                s += static_cast<double>(packed[l][j]) * row[l];
            }
            const double scale = s / c[j];
            for (int l = j; l < columns; l++) {
                row[l] = static_cast<float>(row[l] - packed[l][j] * scale);
            }
        }
    }
}

} // namespace

bool nuMatX::QR_Factor(nuVecX& c, nuVecX& d) {
    const int n = numRows;
    bool singular = false;
    for (int i = 0; i < n - 1; i++) {
        float scale = 0.0f;
        for (int j = i; j < n; j++) {
            scale = std::max(scale, std::fabs((*this)[j][i]));
        }
        if (scale == 0.0f) {
            c[i] = 0.0f;
            d[i] = 0.0f;
            singular = true;
            continue;
        }

        const float invScale = 1.0f / scale;
        double sum = 0.0;
        for (int j = i; j < n; j++) {
            (*this)[j][i] *= invScale;
            sum += static_cast<double>((*this)[j][i]) * (*this)[j][i];
        }
        float sigma = std::sqrt(static_cast<float>(sum));
        if ((*this)[i][i] < 0.0f) {
            sigma = -sigma;
        }
        (*this)[i][i] += sigma;
        c[i] = (*this)[i][i] * sigma;
        d[i] = -scale * sigma;

        for (int k = i + 1; k < n; k++) {
            double s = 0.0;
            for (int l = i; l < n; l++) {
                s += static_cast<double>((*this)[l][i]) * (*this)[l][k];
            }
            const double tau = s / c[i];
            for (int l = i; l < n; l++) {
                (*this)[l][k] = static_cast<float>((*this)[l][k] - tau * (*this)[l][i]);
            }
        }
    }
    if (n > 0) {
        d[n - 1] = (*this)[n - 1][n - 1];
        if (d[n - 1] == 0.0f) {
            singular = true;
        }
    }
    return !singular;
}

void nuMatX::QR_Solve(nuVecX& x, const nuVecX& b, const nuVecX& c, const nuVecX& d) const {
    const int n = numRows;
    for (int i = 0; i < n; i++) {
        x[i] = b[i];
    }
    // Qᵀ·b, one reflection after the other.
    for (int j = 0; j < n - 1; j++) {
        double s = 0.0;
        for (int i = j; i < n; i++) {
            s += static_cast<double>((*this)[i][j]) * x[i];
        }
        const double tau = s / c[j];
        for (int i = j; i < n; i++) {
            x[i] = static_cast<float>(x[i] - tau * (*this)[i][j]);
        }
    }
    for (int i = n - 1; i >= 0; i--) {
        double s = x[i];
        for (int j = i + 1; j < n; j++) {
            s -= static_cast<double>((*this)[i][j]) * x[j];
        }
        x[i] = static_cast<float>(s / d[i]);
    }
}

void nuMatX::QR_Inverse(nuMatX& inv, const nuVecX& c, const nuVecX& d) const {
    const int n = numRows;
    inv.SetSize(numRows, numColumns);
    nuWorkVecX x(n);
    nuWorkVecX b(n);
    currentSIMD->VecX_Zero(b.ToFloatPtr(), n);
    for (int k = 0; k < n; k++) {
        b[k] = 1.0f;
        QR_Solve(x, b, c, d);
        for (int j = 0; j < n; j++) {
            inv[j][k] = x[j];
        }
        b[k] = 0.0f;
    }
}

void nuMatX::QR_UnpackFactors(nuMatX& Q, nuMatX& R, const nuVecX& c, const nuVecX& d) const {
    BuildQ(*this, Q, c);
    R.Zero(numRows, numColumns);
    for (int k = 0; k < numRows; k++) {
        R[k][k] = d[k];
        for (int l = k + 1; l < numColumns; l++) {
            R[k][l] = (*this)[k][l];
        }
    }
}

void nuMatX::QR_MultiplyFactors(nuMatX& m, const nuVecX& c, const nuVecX& d) const {
    nuMatX Q;
    BuildQ(*this, Q, c);
    m.SetSize(numRows, numColumns);
    for (int i = 0; i < numRows; i++) {
        const float* q = Q[i];
        for (int j = 0; j < numColumns; j++) {
            double sum = static_cast<double>(q[j]) * d[j];
            for (int k = 0; k < j; k++) {
                sum += static_cast<double>(q[k]) * (*this)[k][j];
            }
            m[i][j] = static_cast<float>(sum);
        }
    }
}

void nuMatX::QR_SolveUnpacked(nuVecX& x, const nuVecX& b, const nuMatX& R) const {
    const int n = numRows;
    currentSIMD->MatX_TransposeMulVecX(x, *this, b);
    for (int i = n - 1; i >= 0; i--) {
        double s = x[i];
        for (int j = i + 1; j < n; j++) {
            s -= static_cast<double>(R[i][j]) * x[j];
        }
        x[i] = static_cast<float>(s / R[i][i]);
    }
}

// c = a / ρ and s = b / ρ with ρ = √(a² + b²), formed without squaring the larger value.
void nuMatX::QR_ApplyGivens(nuMatX& R, int i, float a, float b) {
    float c;
    float s;
    if (a == 0.0f) {
        c = 0.0f;
        s = b < 0.0f ? -1.0f : 1.0f;
    } else if (std::fabs(a) > std::fabs(b)) {
        const float t = b / a;
        c = std::copysign(1.0f / std::sqrt(1.0f + t * t), a);
        s = t * c;
    } else {
        const float t = a / b;
        s = std::copysign(1.0f / std::sqrt(1.0f + t * t), b);
        c = t * s;
    }

    const int n = numRows;
    float* r0 = R[i];
    float* r1 = R[i + 1];
    for (int k = i; k < n; k++) {
        const float x = r0[k];
        const float y = r1[k];
        r0[k] = c * x - s * y;
        r1[k] = s * x + c * y;
    }
    for (int k = 0; k < numRows; k++) {
        float* q = (*this)[k];
        const float x = q[i];
        const float y = q[i + 1];
        q[i] = c * x - s * y;
        q[i + 1] = s * x + c * y;
    }
}

bool nuMatX::QR_UpdateRankOne(nuMatX& R, const nuVecX& v, const nuVecX& w, float alpha) {
    // The size of Q rather than of v: a longer v must not rotate past the factors.
    const int n = numRows;
    nuWorkVecX z(std::max(n, numColumns));
    currentSIMD->MatX_TransposeMulVecX(z, *this, v);
    currentSIMD->VecX_MulAssign(z.ToFloatPtr(), alpha, n);

    int k = 0;
    for (int i = n - 1; i > 0; i--) {
        if (z[i] != 0.0f) {
            k = i;
            break;
        }
    }
    // Gather the length of z into z[0]; R becomes upper Hessenberg.
    for (int i = k - 1; i >= 0; i--) {
        QR_ApplyGivens(R, i, z[i], -z[i + 1]);
        const float a = std::fabs(z[i]);
        const float b = std::fabs(z[i + 1]);
        if (z[i] == 0.0f) {
            z[i] = b;
        } else if (a > b) {
            const float t = b / a;
            z[i] = a * std::sqrt(1.0f + t * t);
        } else {
            const float t = a / b;
            z[i] = b * std::sqrt(1.0f + t * t);
        }
    }
    float* r0 = R[0];
    for (int l = 0; l < n; l++) {
        r0[l] += z[0] * w[l];
    }
    // Back to upper triangular.
    for (int i = 0; i < k; i++) {
        QR_ApplyGivens(R, i, -R[i][i], R[i + 1][i]);
    }
    return true;
}

bool nuMatX::QR_UpdateRowColumn(nuMatX& R, const nuVecX& v, const nuVecX& w, int r) {
    const int size = std::max(numRows, numColumns);
    nuWorkVecX z(size);
    currentSIMD->VecX_Zero(z.ToFloatPtr(), size);
    z[r] = 1.0f;
    const bool first = QR_UpdateRankOne(R, v, z, 1.0f);
    const bool second = QR_UpdateRankOne(R, z, w, 1.0f);
    return first && second;
}

bool nuMatX::QR_UpdateIncrement(nuMatX& R, const nuVecX& v, const nuVecX& w) {
    const int n = numRows;
    ChangeSize(n + 1, n + 1, true);
    (*this)[n][n] = 1.0f;
    R.ChangeSize(n + 1, n + 1, true);
    R[n][n] = 1.0f;
    nuWorkVecX p(v.GetSize());
    p = v;
    p[n] -= 1.0f;
    return QR_UpdateRowColumn(R, p, w, n);
}

bool nuMatX::QR_UpdateDecrement(nuMatX& R, const nuVecX& v, const nuVecX& w, int r) {
    nuWorkVecX p(v.GetSize());
    nuWorkVecX q(w.GetSize());
    p = -v;
    q = -w;
    p[r] += 1.0f;
    q[r] = 0.0f;
    if (!QR_UpdateRowColumn(R, p, q, r)) {
        return false;
    }
    DeleteRowAndColumn(r);
    R.DeleteRowAndColumn(r);
    return true;
}
