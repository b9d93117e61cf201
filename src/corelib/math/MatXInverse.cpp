// Inverses of the dynamic matrix: the general in-place inverse (closed forms, the
// fixed-size inverses, LU beyond six rows), Gauss-Jordan elimination with full pivoting,
// the Sherman-Morrison updates of an inverse the caller already holds, and the inverses
// of triangular matrices.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corelib/math/MatX.h"
#include "corelib/math/Matrix.h"
#include "corelib/simd/SIMD.h"

namespace {

// The fixed-size inverse on a copy, so that the matrix storage is only ever read and
// written as floats.
template <typename M>
bool InvertFixed(float* data) {
    M m;
    std::memcpy(m.ToFloatPtr(), data, sizeof(float) * m.GetDimension());
    if (!m.InvertInPlace()) {
        return false;
    }
    std::memcpy(data, m.ToFloatPtr(), sizeof(float) * m.GetDimension());
    return true;
}

} // namespace

bool nuMatX::InvertInPlace() {
    switch (numRows) {
    case 1:
        if (std::fabs(static_cast<double>(mat[0])) < MATRIX_INVERSE_EPSILON) {
            return false;
        }
        mat[0] = 1.0f / mat[0];
        return true;
    case 2: {
        const float det = mat[3] * mat[0] - mat[2] * mat[1];
        if (std::fabs(static_cast<double>(det)) < MATRIX_INVERSE_EPSILON) {
            return false;
        }
        const double invDet = 1.0 / static_cast<double>(det);
        const float m00 = mat[0];
        mat[0] = static_cast<float>(mat[3] * invDet);
        mat[1] = static_cast<float>(-mat[1] * invDet);
        mat[2] = static_cast<float>(-mat[2] * invDet);
        mat[3] = static_cast<float>(m00 * invDet);
        return true;
    }
    case 3:
        return InvertFixed<nuMat3>(mat);
    case 4:
        return InvertFixed<nuMat4>(mat);
    case 5:
        return InvertFixed<nuMat5>(mat);
    case 6:
        return InvertFixed<nuMat6>(mat);
    default:
        return InvertInPlaceByLU();
    }
}

bool nuMatX::InvertInPlaceByLU() {
    const int n = numRows;
    nuWorkMatX copy(numRows, numColumns);
    copy = *this;
    nuWorkArray<int> index(n);
    if (!copy.LU_Factor(index.Ptr(), nullptr)) {
        return false;
    }
    nuWorkVecX x(n);
    nuWorkVecX b(n);
    currentSIMD->VecX_Zero(b.ToFloatPtr(), n);
    for (int k = 0; k < n; k++) {
        b[k] = 1.0f;
        copy.LU_Solve(x, b, index.Ptr());
        for (int j = 0; j < n; j++) {
            (*this)[j][k] = x[j];
        }
        b[k] = 0.0f;
    }
    return true;
}

bool nuMatX::Inverse_GaussJordan() {
    const int n = numRows;
    nuWorkArray<int> pivotRows(n);
    nuWorkArray<int> pivotColumns(n);
    // One flag per row and column: after each row swap the pivot sits on the diagonal,
    // so the rows used and the columns used are the same set.
    nuWorkArray<unsigned char> used(n);
    std::memset(used.Ptr(), 0, static_cast<size_t>(n));

    for (int i = 0; i < n; i++) {
        float largest = 0.0f;
        int p = 0;
        int c = 0;
        for (int j = 0; j < n; j++) {
            if (used[j]) {
                continue;
            }
            const float* row = (*this)[j];
            for (int k = 0; k < n; k++) {
                if (!used[k] && std::fabs(row[k]) > largest) {
                    largest = std::fabs(row[k]);
                    p = j;
                    c = k;
                }
            }
        }
        if (largest == 0.0f) {
            return false;
        }

        used[c] = 1;
        SwapRows(p, c);
        pivotRows[i] = p;
        pivotColumns[i] = c;

        float* pivotRow = (*this)[c];
        const float s = 1.0f / pivotRow[c];
        pivotRow[c] = 1.0f;
        for (int j = 0; j < n; j++) {
            pivotRow[j] *= s;
        }
        for (int q = 0; q < n; q++) {
            if (q == c) {
                continue;
            }
            float* row = (*this)[q];
            const float t = row[c];
            row[c] = 0.0f;
            for (int j = 0; j < n; j++) {
                row[j] -= t * pivotRow[j];
            }
        }
    }

    for (int i = n - 1; i >= 0; i--) {
        const int a = pivotRows[i];
        const int b = pivotColumns[i];
        if (a != b) {
            for (int k = 0; k < numRows; k++) {
                std::swap((*this)[k][a], (*this)[k][b]);
            }
        }
    }
    return true;
}

bool nuMatX::Inverse_UpdateRankOne(const nuVecX& v, const nuVecX& w, float alpha) {
    const int n = numRows;
    nuWorkVecX y(n);
    nuWorkVecX z(numColumns);
    currentSIMD->MatX_MultiplyVecX(y, *this, v);
    currentSIMD->MatX_TransposeMulVecX(z, *this, w);

    float dot = 0.0f;
    for (int i = 0; i < n; i++) {
        dot += w[i] * y[i];
    }
    const float beta = 1.0f + alpha * dot;
    if (beta == 0.0f) {
        return false;
    }
    const float s = alpha / beta;
    for (int k = 0; k < n; k++) {
        float* row = (*this)[k];
        const float sy = s * y[k];
        for (int l = 0; l < numColumns; l++) {
            row[l] -= sy * z[l];
        }
    }
    return true;
}

bool nuMatX::Inverse_UpdateRowColumn(const nuVecX& v, const nuVecX& w, int r) {
    const int size = std::max(numRows, numColumns);
    nuWorkVecX z(size);
    currentSIMD->VecX_Zero(z.ToFloatPtr(), size);
    z[r] = 1.0f;
    return Inverse_UpdateRankOne(v, z, 1.0f) && Inverse_UpdateRankOne(z, w, 1.0f);
}

// The inverse of A extended by a zero row and column with a one on the diagonal is this
// inverse extended the same way; the row-and-column update then puts v and w in place.
bool nuMatX::Inverse_UpdateIncrement(const nuVecX& v, const nuVecX& w) {
    const int n = numRows;
    ChangeSize(n + 1, n + 1, true);
    (*this)[n][n] = 1.0f;
    nuWorkVecX p(v.GetSize());
    p = v;
    p[n] -= 1.0f;
    return Inverse_UpdateRowColumn(p, w, n);
}

// Turning row and column r of A into the unit vector gives an inverse with the same unit
// row and column; deleting them leaves the inverse of the reduced matrix.
bool nuMatX::Inverse_UpdateDecrement(const nuVecX& v, const nuVecX& w, int r) {
    nuWorkVecX p(v.GetSize());
    nuWorkVecX q(w.GetSize());
    p = -v;
    q = -w;
    p[r] += 1.0f;
    q[r] = 0.0f;
    if (!Inverse_UpdateRowColumn(p, q, r)) {
        return false;
    }
    DeleteRowAndColumn(r);
    return true;
}

bool nuMatX::LowerTriangularInverse() {
    for (int i = 0; i < numRows; i++) {
        float* row = (*this)[i];
        const double d = row[i];
        if (d == 0.0) {
            return false;
        }
        const double invD = 1.0 / d;
        row[i] = static_cast<float>(invD);
        // Row i still holds the input from column j on; the rows above hold the inverse.
        for (int j = 0; j < i; j++) {
            double sum = 0.0;
            for (int k = j; k < i; k++) {
                sum += static_cast<double>(row[k] * (*this)[k][j]);
            }
            row[j] = static_cast<float>(-sum * invD);
        }
    }
    return true;
}

bool nuMatX::UpperTriangularInverse() {
    for (int i = numRows - 1; i >= 0; i--) {
        float* row = (*this)[i];
        const double d = row[i];
        if (d == 0.0) {
            return false;
        }
        const double invD = 1.0 / d;
        row[i] = static_cast<float>(invD);
        for (int j = numRows - 1; j > i; j--) {
            double sum = 0.0;
            for (int k = j; k > i; k--) {
                sum += static_cast<double>(row[k] * (*this)[k][j]);
            }
            row[j] = static_cast<float>(-sum * invD);
        }
    }
    return true;
}
