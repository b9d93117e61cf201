// The square LCP solver: LU factors of the clamped block without pivoting, grown by one
// row and column when a variable is clamped and corrected by a rank-2 update (two
// simultaneous rank-one updates) when one leaves, so no step refactors the block.

#include <cmath>

#include "corelib/Lib.h"
#include "corelib/math/LCP.h"
#include "corelib/simd/SIMD.h"

bool nuLCP_Square::FactorClamped() {
    const int c = clampedCount;
    for (int i = 0; i < c; i++) {
        currentSIMD->VecX_Copy(clamped[i], rowPointers[i], c);
    }
    for (int i = 0; i < c; i++) {
        if (clamped[i][i] == 0.0f) {
            return false;
        }
        diagonal[i] = 1.0f / clamped[i][i];
        const float* rowI = clamped[i];
        for (int j = i + 1; j < c; j++) {
            float* rowJ = clamped[j];
            rowJ[i] *= diagonal[i];
            for (int k = i + 1; k < c; k++) {
                rowJ[k] -= rowJ[i] * rowI[k];
            }
        }
    }
    return true;
}

// Forward through L (unit diagonal), backward through U. x may be rhs.
void nuLCP_Square::SolveClamped(float* x, const float* rhs) {
    const int c = clampedCount;
    for (int i = 0; i < c; i++) {
        float sum;
        currentSIMD->Dot(sum, clamped[i], x, i);
        x[i] = rhs[i] - sum;
    }
    for (int i = c - 1; i >= 0; i--) {
        float sum;
        currentSIMD->Dot(sum, clamped[i] + i + 1, x + i + 1, c - 1 - i);
        x[i] = (x[i] - sum) * diagonal[i];
    }
}

void nuLCP_Square::AddClamped(int r, bool) {
    Swap(clampedCount, r);
    const int c = clampedCount;
    float* rowC = clamped[c];
    const float* matrixRowC = rowPointers[c];

    // The new row of L.
    for (int k = 0; k < c; k++) {
        float sum = matrixRowC[k];
        for (int j = 0; j < k; j++) {
            sum -= rowC[j] * clamped[j][k];
        }
        rowC[k] = sum * diagonal[k];
    }
    // The new column of U, its diagonal element last.
    for (int k = 0; k <= c; k++) {
        const float* rowK = clamped[k];
        float sum = rowPointers[k][c];
        for (int j = 0; j < k; j++) {
            sum -= rowK[j] * clamped[j][c];
        }
        clamped[k][c] = sum;
    }
    // A zero pivot is not tested here; it shows as an infinite reciprocal.
    diagonal[c] = 1.0f / rowC[c];
    clampedCount = c + 1;
}

void nuLCP_Square::RemoveClamped(int r) {
    clampedCount--;
    const int c = clampedCount;
    if (r == c) {
        // The last clamped variable: the leading block's factors are already right.
        return;
    }

    // The block after moving the last clamped variable into position r differs from the
    // factored one only in row and column r: by y0·z0ᵀ + y1·z1ᵀ, with y0 the change of
    // column r, z1 the change of row r (without the diagonal) and y1 = z0 = e_r.
    float* y0 = UpdateScratch(0);
    float* y1 = UpdateScratch(1);
    float* z0 = UpdateScratch(2);
    float* z1 = UpdateScratch(3);
    for (int k = 0; k < c; k++) {
        y0[k] = -rowPointers[k][r];
        y1[k] = 0.0f;
        z0[k] = 0.0f;
        z1[k] = -rowPointers[r][k];
    }
    y1[r] = 1.0f;
    z0[r] = 1.0f;

    Swap(r, c);

    for (int k = 0; k < c; k++) {
        y0[k] += rowPointers[k][r];
        z1[k] += rowPointers[r][k];
    }
    z1[r] = 0.0f;

    // Rows and columns before r: y1 and z0 are zero there, so only U's column r and L's
    // row r change.
    for (int k = 0; k < r; k++) {
        const double p0 = y0[k];
        const double beta1 = static_cast<double>(z1[k]) * diagonal[k];
        clamped[k][r] = static_cast<float>(clamped[k][r] + p0);
        for (int j = k + 1; j < c; j++) {
            z1[j] = static_cast<float>(z1[j] - beta1 * clamped[k][j]);
        }
        for (int j = k + 1; j < c; j++) {
            y0[j] = static_cast<float>(y0[j] - p0 * clamped[j][k]);
        }
        clamped[r][k] = static_cast<float>(clamped[r][k] + beta1);
    }

    // From r on, both rank-one updates in one pass.
    for (int k = r; k < c; k++) {
        double diag = static_cast<double>(clamped[k][k]) + static_cast<double>(y0[k]) * z0[k];
        if (diag == 0.0) {
            nuLib::Printf("nuLCP_Square::RemoveClamped: updating factorization failed\n");
            return;
        }
        const double beta0 = z0[k] / diag;
        diag += static_cast<double>(y1[k]) * z1[k];
        if (diag == 0.0) {
            nuLib::Printf("nuLCP_Square::RemoveClamped: updating factorization failed\n");
            return;
        }
        const double invDiag = 1.0 / diag;
        const double beta1 = z1[k] * invDiag;
        clamped[k][k] = static_cast<float>(diag);
        diagonal[k] = static_cast<float>(invDiag);

        // Row k of U.
        float* rowK = clamped[k];
        for (int j = k + 1; j < c; j++) {
            double d = rowK[j] + static_cast<double>(y0[k]) * z0[j];
            z0[j] = static_cast<float>(z0[j] - beta0 * d);
            d += static_cast<double>(y1[k]) * z1[j];
            z1[j] = static_cast<float>(z1[j] - beta1 * d);
            rowK[j] = static_cast<float>(d);
        }
        // Column k of L.
        for (int j = k + 1; j < c; j++) {
            double d = clamped[j][k];
            y0[j] = static_cast<float>(y0[j] - y0[k] * d);
            d += beta0 * y0[j];
            y1[j] = static_cast<float>(y1[j] - y1[k] * d);
            d += beta1 * y1[j];
            clamped[j][k] = static_cast<float>(d);
        }
    }
}

// The clamped forces move against column d of the matrix so that their accelerations
// stay 0 while force d moves by dir.
void nuLCP_Square::CalcForceDelta(int d, float dir) {
    forceDelta[d] = dir;
    const int c = clampedCount;
    if (c == 0) {
        return;
    }
    float* delta = forceDelta.ToFloatPtr();
    for (int k = 0; k < c; k++) {
        delta[k] = rowPointers[k][d];
    }
    SolveClamped(delta, delta);
    if (dir > 0.0f) {
        currentSIMD->VecX_Negate(delta, c);
    }
}
