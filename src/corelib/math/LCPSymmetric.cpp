// The symmetric LCP solver: L·D·Lᵀ factors of the clamped block through the SIMD
// processor's triangular kernels. A clamped variable adds one row of L from a forward
// solve (often the one its last pivoting step already made); a removed one costs one
// update-downdate pass over the rows from it on.

#include <cmath>

#include "corelib/Lib.h"
#include "corelib/math/LCP.h"
#include "corelib/simd/SIMD.h"

namespace {
// √½ in single precision: the rank-2 correction is split into halves of one update and
// one downdate.
constexpr float SQRT_HALF = 0.70710677f;
} // namespace

int nuLCP_Symmetric::ExtraScratchFloats(int n) const {
    return 2 * VECX_STORAGE_COUNT(n);
}

void nuLCP_Symmetric::TakeScratch(float* extra, int n) {
    lowerSolveCache.SetData(n, extra);
    scaledSolveCache.SetData(n, extra + VECX_STORAGE_COUNT(n));
}

bool nuLCP_Symmetric::FactorClamped() {
    firstChangedClamped = 0;
    const int c = clampedCount;
    for (int i = 0; i < c; i++) {
        currentSIMD->VecX_Copy(clamped[i], rowPointers[i], c);
    }
    return currentSIMD->MatX_LDLTFactor(clamped, diagonal, c);
}

// The forward solve reuses the rows before firstChangedClamped from the last call, which
// had the same right-hand side. x may be rhs.
void nuLCP_Symmetric::SolveClamped(float* x, const float* rhs) {
    const int c = clampedCount;
    currentSIMD->MatX_LowerTriangularSolve(clamped, lowerSolveCache.ToFloatPtr(), rhs, c,
                                           firstChangedClamped);
    currentSIMD->Mul(scaledSolveCache.ToFloatPtr(), lowerSolveCache.ToFloatPtr(), diagonal.ToFloatPtr(), c);
    currentSIMD->MatX_LowerTriangularSolveT(clamped, x, scaledSolveCache.ToFloatPtr(), c);
    firstChangedClamped = c;
}

// The matrix is symmetric, so row d serves as column d.
void nuLCP_Symmetric::CalcForceDelta(int d, float dir) {
    forceDelta[d] = dir;
    const int c = clampedCount;
    if (c == 0) {
        return;
    }
    SolveClamped(forceDelta.ToFloatPtr(), rowPointers[d]);
    if (dir > 0.0f) {
        currentSIMD->VecX_Negate(forceDelta.ToFloatPtr(), c);
    }
}

void nuLCP_Symmetric::AddClamped(int r, bool useSolveCache) {
    if (clampedCount < firstChangedClamped) {
        firstChangedClamped = clampedCount;
    }
    // Only columns at or beyond clampedCount move, so a cached solve of row r stays valid.
    Swap(clampedCount, r);
    const int c = clampedCount;
    float* rowC = clamped[c];

    float dot;
    if (useSolveCache) {
        // The last solve had this variable's row as right-hand side: L⁻¹·m and
        // D⁻¹·L⁻¹·m are the new row's v and L entries.
        currentSIMD->VecX_Copy(rowC, scaledSolveCache.ToFloatPtr(), c);
        currentSIMD->Dot(dot, scaledSolveCache.ToFloatPtr(), lowerSolveCache.ToFloatPtr(), c);
    } else {
        float* v = UpdateScratch(0);
        currentSIMD->MatX_LowerTriangularSolve(clamped, v, rowPointers[c], c, 0);
        currentSIMD->Mul(rowC, v, diagonal.ToFloatPtr(), c);
        currentSIMD->Dot(dot, rowC, v, c);
    }

    const float pivot = rowPointers[c][c] - dot;
    if (pivot == 0.0f) {
        nuLib::Printf("nuLCP_Symmetric::AddClamped: updating factorization failed\n");
        clampedCount = c + 1;
        return;
    }
    rowC[c] = pivot;
    diagonal[c] = 1.0f / pivot;
    clampedCount = c + 1;
}

void nuLCP_Symmetric::RemoveClamped(int r) {
    if (r < firstChangedClamped) {
        firstChangedClamped = r;
    }
    clampedCount--;
    const int c = clampedCount;
    if (r == c) {
        // The last clamped variable: the leading block's factors are already right.
        return;
    }

    // The last clamped variable takes position r.
    Swap(r, c);

    float* addSub = UpdateScratch(0);
    float* v = UpdateScratch(1);
    float* w1 = UpdateScratch(2);
    float* w2 = UpdateScratch(3);

    // addSub: what row and column r of the block still lack, from r on.
    if (r == 0) {
        if (c == 1) {
            const float diag = rowPointers[0][0];
            if (diag == 0.0f) {
                nuLib::Printf("nuLCP_Symmetric::RemoveClamped: updating factorization failed\n");
                return;
            }
            clamped[0][0] = diag;
            diagonal[0] = 1.0f / diag;
            return;
        }
        addSub[0] = rowPointers[0][0] - rowPointers[c][c];
        for (int k = 1; k < c; k++) {
            addSub[k] = rowPointers[0][k] - rowPointers[c][k];
        }
    } else {
        // Row r of L before the diagonal is solved afresh for the new variable.
        float* rowR = clamped[r];
        currentSIMD->MatX_LowerTriangularSolve(clamped, v, rowPointers[r], r, 0);
        currentSIMD->Mul(rowR, v, diagonal.ToFloatPtr(), r);

        if (r == c - 1) {
            // The last row: only its pivot is left.
            float dot;
            currentSIMD->Dot(dot, rowR, v, r);
            const float diag = rowPointers[r][r] - dot;
            if (diag == 0.0f) {
                nuLib::Printf("nuLCP_Symmetric::RemoveClamped: updating factorization failed\n");
                return;
            }
            rowR[r] = diag;
            diagonal[r] = 1.0f / diag;
            return;
        }

        // The difference between the matrix's row r and the factors' row r as they now
        // stand (new L entries before r, the old pivot and column r after).
        for (int k = 0; k < r; k++) {
            v[k] = rowR[k] * clamped[k][k];
        }
        for (int k = r; k < c; k++) {
            const float* rowK = clamped[k];
            double sum = k == r ? static_cast<double>(rowR[r]) : static_cast<double>(rowR[r]) * rowK[r];
            for (int j = 0; j < r; j++) {
                sum += static_cast<double>(rowK[j]) * v[j];
            }
            addSub[k] = static_cast<float>(rowPointers[r][k] - sum);
        }
    }

    // w1·w1ᵀ − w2·w2ᵀ adds addSub to row r and to column r, the diagonal element once.
    w1[r] = (0.5f * addSub[r] + 1.0f) * SQRT_HALF;
    w2[r] = (0.5f * addSub[r] - 1.0f) * SQRT_HALF;
    for (int k = r + 1; k < c; k++) {
        w1[k] = w2[k] = addSub[k] * SQRT_HALF;
    }

    double alpha1 = 1.0;
    double alpha2 = -1.0;
    for (int k = r; k < c; k++) {
        double diag = clamped[k][k];
        const double p1 = w1[k];
        double newDiag = diag + alpha1 * p1 * p1;
        if (newDiag == 0.0) {
            nuLib::Printf("nuLCP_Symmetric::RemoveClamped: updating factorization failed\n");
            return;
        }
        alpha1 /= newDiag;
        const double beta1 = p1 * alpha1;
        alpha1 *= diag;

        diag = newDiag;
        const double p2 = w2[k];
        newDiag = diag + alpha2 * p2 * p2;
        if (newDiag == 0.0) {
            nuLib::Printf("nuLCP_Symmetric::RemoveClamped: updating factorization failed\n");
            return;
        }
        clamped[k][k] = static_cast<float>(newDiag);
        const double invNewDiag = 1.0 / newDiag;
        diagonal[k] = static_cast<float>(invNewDiag);
        alpha2 *= invNewDiag;
        const double beta2 = p2 * alpha2;
        alpha2 *= diag;

        // Column k of L.
        for (int j = k + 1; j < c; j++) {
            double sum = clamped[j][k];
            w1[j] = static_cast<float>(w1[j] - p1 * sum);
            sum += beta1 * w1[j];
            w2[j] = static_cast<float>(w2[j] - p2 * sum);
            sum += beta2 * w2[j];
            clamped[j][k] = static_cast<float>(sum);
        }
    }
}
