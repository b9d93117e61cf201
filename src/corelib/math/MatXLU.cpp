// LU factorization of the dynamic matrix with optional partial pivoting, the solver,
// inverse and products built on it, and the O(n²) updates of the factors. Sums and the
// arithmetic of the factorization and the rank-one updates are carried in double and
// each value is rounded to float once, when stored; the solver and the product form
// each product in float before adding it in double. The increment works in float.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD.h"

namespace {

// A product formed in float, then widened for a double sum.
inline double FloatProduct(float a, float b) {
    return static_cast<double>(a * b);
}

} // namespace

bool nuMatX::LU_Factor(int* index, float* det) {
    if (index != nullptr) {
        for (int i = 0; i < numRows; i++) {
            index[i] = i;
        }
    }
    double sign = 1.0;
    const int steps = std::min(numRows, numColumns);
    for (int i = 0; i < steps; i++) {
        if (index != nullptr) {
            // Largest magnitude in the column; among equals the lowest row wins.
            int pivot = i;
            float largest = std::fabs((*this)[i][i]);
            for (int j = i + 1; j < numRows; j++) {
                const float magnitude = std::fabs((*this)[j][i]);
                if (magnitude > largest) {
                    largest = magnitude;
                    pivot = j;
                }
            }
            if (largest == 0.0f) {
                return false;
            }
            if (pivot != i) {
                std::swap(index[i], index[pivot]);
                SwapRows(i, pivot);
                sign = -sign;
            }
        } else if ((*this)[i][i] == 0.0f) {
            return false;
        }

        const float reciprocal = 1.0f / (*this)[i][i];
        for (int j = i + 1; j < numRows; j++) {
            (*this)[j][i] *= reciprocal;
        }
        if (i == steps - 1) {
            break;
        }
        const float* pivotRow = (*this)[i];
        for (int j = i + 1; j < numRows; j++) {
            float* row = (*this)[j];
            const double multiplier = row[i];
            for (int k = i + 1; k < numColumns; k++) {
                row[k] = static_cast<float>(static_cast<double>(row[k]) -
                                            static_cast<double>(pivotRow[k]) * multiplier);
            }
        }
    }
    if (det != nullptr) {
        double product = sign;
        for (int i = 0; i < numRows; i++) {
            product *= static_cast<double>((*this)[i][i]);
        }
        *det = static_cast<float>(product);
    }
    return true;
}

void nuMatX::LU_Solve(nuVecX& x, const nuVecX& b, const int* index) const {
    const int n = numRows;
    for (int i = 0; i < n; i++) {
        const float* row = (*this)[i];
        double sum = index != nullptr ? b[index[i]] : b[i];
        for (int j = 0; j < i; j++) {
            sum -= FloatProduct(row[j], x[j]);
        }
        x[i] = static_cast<float>(sum);
    }
    for (int i = n - 1; i >= 0; i--) {
        const float* row = (*this)[i];
        double sum = x[i];
        for (int j = i + 1; j < n; j++) {
            sum -= FloatProduct(row[j], x[j]);
        }
        x[i] = static_cast<float>(sum / static_cast<double>(row[i]));
    }
}

void nuMatX::LU_Inverse(nuMatX& inv, const int* index) const {
    const int n = numRows;
    inv.SetSize(numRows, numColumns);
    nuWorkVecX x(n);
    nuWorkVecX b(n);
    currentSIMD->VecX_Zero(b.ToFloatPtr(), n);
    for (int k = 0; k < n; k++) {
        b[k] = 1.0f;
        LU_Solve(x, b, index);
        for (int j = 0; j < n; j++) {
            inv[j][k] = x[j];
        }
        b[k] = 0.0f;
    }
}

void nuMatX::LU_MultiplyFactors(nuMatX& m, const int* index) const {
    m.SetSize(numRows, numColumns);
    for (int j = 0; j < numRows; j++) {
        const float* l = (*this)[j];
        float* dst = m[index != nullptr ? index[j] : j];
        for (int k = 0; k < numColumns; k++) {
            double sum = k >= j ? l[k] : 0.0;
            const int last = std::min(j - 1, k);
            for (int t = 0; t <= last; t++) {
                sum += FloatProduct(l[t], (*this)[t][k]);
            }
            dst[k] = static_cast<float>(sum);
        }
    }
}

void nuMatX::LU_UnpackFactors(nuMatX& L, nuMatX& U) const {
    L.Zero(numRows, numColumns);
    U.Zero(numRows, numColumns);
    for (int k = 0; k < numRows; k++) {
        const float* row = (*this)[k];
        // Bounded by the columns so that a tall matrix does not write past its rows.
        const int below = std::min(k, numColumns);
        for (int l = 0; l < below; l++) {
            L[k][l] = row[l];
        }
        if (k < numColumns) {
            L[k][k] = 1.0f;
        }
        for (int l = k; l < numColumns; l++) {
            U[k][l] = row[l];
        }
    }
}

bool nuMatX::LU_UpdateRankOne(const nuVecX& v, const nuVecX& w, float alpha, const int* index) {
    nuWorkVecX y(numRows);
    nuWorkVecX z(w.GetSize());
    for (int i = 0; i < numRows; i++) {
        y[i] = static_cast<float>(static_cast<double>(alpha) * (index != nullptr ? v[index[i]] : v[i]));
    }
    for (int i = 0; i < w.GetSize(); i++) {
        z[i] = w[i];
    }

    const int steps = std::min(numRows, numColumns);
    for (int i = 0; i < steps; i++) {
        float* rowI = (*this)[i];
        const double d = static_cast<double>(rowI[i]) + static_cast<double>(z[i]) * y[i];
        if (d == 0.0) {
            return false;
        }
        rowI[i] = static_cast<float>(d);

        const double zOverD = z[i] / d;
        for (int j = i + 1; j < numColumns; j++) {
            const double u = static_cast<double>(rowI[j]) + static_cast<double>(z[j]) * y[i];
            z[j] = static_cast<float>(z[j] - u * zOverD);
            rowI[j] = static_cast<float>(u);
        }
        for (int j = i + 1; j < numRows; j++) {
            float& l = (*this)[j][i];
            y[j] = static_cast<float>(y[j] - static_cast<double>(l) * y[i]);
            l = static_cast<float>(l + static_cast<double>(y[j]) * zOverD);
        }
    }
    return true;
}

// Two rank-one updates side by side, (P·v, e_r) and (P·e_r, w), skipping the leading rows
// in which both unit vectors are still zero.
bool nuMatX::LU_UpdateRowColumn(const nuVecX& v, const nuVecX& w, int r, const int* index) {
    const int vSize = v.GetSize();
    const int wSize = w.GetSize();
    nuWorkVecX y1(std::max(numRows, vSize));
    nuWorkVecX z1(wSize);
    nuWorkVecX y2(vSize);
    nuWorkVecX z2(wSize);

    int o = r;
    for (int i = 0; i < numRows; i++) {
        y1[i] = index != nullptr ? v[index[i]] : v[i];
    }
    if (index != nullptr) {
        for (int i = 0; i < numRows; i++) {
            if (index[i] == r) {
                o = i;
                break;
            }
        }
    }
    currentSIMD->VecX_Zero(z1.ToFloatPtr(), wSize);
    z1[r] = 1.0f;
    currentSIMD->VecX_Zero(y2.ToFloatPtr(), vSize);
    y2[o] = 1.0f;
    for (int i = 0; i < wSize; i++) {
        z2[i] = w[i];
    }

    const int first = std::min(r, o);
    for (int j = 0; j < first; j++) {
        const float* rowJ = (*this)[j];
        const float t = z2[j] / rowJ[j];
        (*this)[j][r] = static_cast<float>(static_cast<double>(rowJ[r]) + y1[j]);
        for (int l = j + 1; l < numColumns; l++) {
            z2[l] = static_cast<float>(z2[l] - static_cast<double>(rowJ[l]) * t);
        }
        for (int k = j + 1; k < numRows; k++) {
            y1[k] = static_cast<float>(y1[k] - static_cast<double>((*this)[k][j]) * y1[j]);
        }
        (*this)[o][j] = static_cast<float>(static_cast<double>((*this)[o][j]) + t);
    }

    const int steps = std::min(numRows, numColumns);
    for (int i = first; i < steps; i++) {
        float* rowI = (*this)[i];
        const double d1 = static_cast<double>(rowI[i]) + static_cast<double>(z1[i]) * y1[i];
        if (d1 == 0.0) {
            return false;
        }
        const double d2 = d1 + static_cast<double>(z2[i]) * y2[i];
        if (d2 == 0.0) {
            return false;
        }
        rowI[i] = static_cast<float>(d2);

        const double z1OverD1 = z1[i] / d1;
        const double z2OverD2 = z2[i] / d2;
        for (int j = i + 1; j < numColumns; j++) {
            const double f = static_cast<double>(rowI[j]) + static_cast<double>(z1[j]) * y1[i];
            z1[j] = static_cast<float>(z1[j] - f * z1OverD1);
            const double g = z2[j];
            z2[j] = static_cast<float>(g - (f + g * y2[i]) * z2OverD2);
            rowI[j] = static_cast<float>(f + g * y2[i]);
        }
        for (int j = i + 1; j < numRows; j++) {
            float& l = (*this)[j][i];
            const double e = l;
            y1[j] = static_cast<float>(y1[j] - e * y1[i]);
            y2[j] = static_cast<float>(y2[j] - (y1[j] * z1OverD1 + e) * y2[i]);
            l = static_cast<float>(y1[j] * z1OverD1 + e + y2[j] * z2OverD2);
        }
    }
    return true;
}

bool nuMatX::LU_UpdateIncrement(const nuVecX& v, const nuVecX& w, int* index) {
    ChangeSize(numRows + 1, numColumns + 1, true);
    const int n = numRows;
    float* last = (*this)[n - 1];

    for (int i = 0; i < n - 1; i++) {
        float sum = w[i];
        for (int j = 0; j < i; j++) {
            sum -= last[j] * (*this)[j][i];
        }
        last[i] = sum / (*this)[i][i];
    }
    if (index != nullptr) {
        index[n - 1] = n - 1;
    }
    // The last entry is the new pivot; it is not tested here.
    for (int i = 0; i < n; i++) {
        float sum = index != nullptr ? v[index[i]] : v[i];
        for (int j = 0; j < i; j++) {
            sum -= (*this)[i][j] * (*this)[j][n - 1];
        }
        (*this)[i][n - 1] = sum;
    }
    return true;
}

// Row and column r of A are first turned into the unit row and column, after which
// deleting row and column r of the factors leaves the factors of the reduced matrix.
bool nuMatX::LU_UpdateDecrement(const nuVecX& v, const nuVecX& w, const nuVecX& u, int r, int* index) {
    const int n = numRows;
    nuWorkVecX p(std::max(n, v.GetSize()));
    nuWorkVecX q(std::max(n, w.GetSize()));

    if (index != nullptr) {
        int o = 0;
        for (int i = 0; i < n; i++) {
            if (index[i] == r) {
                o = i;
                break;
            }
        }
        p = -v;
        q = -u;
        if (o != r) {
            std::swap(p[index[r]], p[index[o]]);
            std::swap(index[r], index[o]);
        }
        p[r] += 1.0f;
        q[r] = 0.0f;
        if (!LU_UpdateRowColumn(p, q, r, index)) {
            return false;
        }
        if (o != r) {
            // With the index swapped, row index[o] of the factored matrix still holds
            // row r's values; the rank-one term gives it its own (u) back.
            p.SetSize(v.GetSize());
            currentSIMD->VecX_Zero(p.ToFloatPtr(), v.GetSize());
            p[index[o]] = 1.0f;
            q.SetSize(u.GetSize());
            currentSIMD->VecX_Sub(q.ToFloatPtr(), u.ToFloatPtr(), w.ToFloatPtr(), u.GetSize());
            if (!LU_UpdateRankOne(p, q, 1.0f, index)) {
                return false;
            }
        }
        for (int k = r; k < n - 1; k++) {
            index[k] = index[k + 1];
        }
        for (int k = 0; k < n - 1; k++) {
            if (index[k] > r) {
                index[k]--;
            }
        }
    } else {
        p = -v;
        q = -w;
        p[r] += 1.0f;
        q[r] = 0.0f;
        if (!LU_UpdateRowColumn(p, q, r, nullptr)) {
            return false;
        }
    }
    DeleteRowAndColumn(r);
    return true;
}

float nuMatX::DeterminantByLU() const {
    // Factor a copy in working storage; the permutation only flips the sign.
    nuWorkMatX copy(numRows, numColumns);
    nuWorkArray<int> index(numRows);
    copy = *this;
    float det;
    if (!copy.LU_Factor(index.Ptr(), &det)) {
        return 0.0f;
    }
    return det;
}
