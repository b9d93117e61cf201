// Edits of the dynamic matrix by simple rules: transposition and products with the
// transpose, the tridiagonal operations, and the low-rank, row-and-column, increment and
// decrement edits that mirror the factorization updates.

#include "corelib/math/MatX.h"

#include "corelib/simd/SIMD.h"

nuMatX nuMatX::Transpose() const {
    nuMatX transpose;
    transpose.SetScratchSize(numColumns, numRows);
    for (int i = 0; i < numRows; i++) {
        for (int j = 0; j < numColumns; j++) {
            transpose.mat[j * numRows + i] = mat[i * numColumns + j];
        }
    }
    return transpose;
}

nuMatX& nuMatX::TransposeSelf() {
    const nuMatX transpose = Transpose();
    SetSize(transpose.numRows, transpose.numColumns);
    currentSIMD->VecX_Copy(mat, transpose.mat, numRows * numColumns);
    scratchIndex = 0;
    return *this;
}

void nuMatX::TransposeMultiply(nuMatX& dst, const nuMatX& a) const {
    currentSIMD->MatX_TransMultiplyMatX(dst, *this, a);
}

void nuMatX::TransposeMultiply(nuVecX& dst, const nuVecX& v) const {
    currentSIMD->MatX_TransposeMulVecX(dst, *this, v);
}

void nuMatX::TriDiagonal_ClearTriangles() {
    for (int i = 0; i < numRows - 2; i++) {
        for (int j = i + 2; j < numColumns; j++) {
            (*this)[i][j] = 0.0f;
            (*this)[j][i] = 0.0f;
        }
    }
}

bool nuMatX::TriDiagonal_Solve(nuVecX& x, const nuVecX& b) const {
    const int n = numRows;
    if (n <= 0) {
        return true;
    }
    nuWorkArray<float> t(n);
    float p = (*this)[0][0];
    if (p == 0.0f) {
        return false;
    }
    p = 1.0f / p;
    x[0] = b[0] * p;
    for (int i = 1; i < n; i++) {
        t[i] = p * (*this)[i - 1][i];
        const float q = (*this)[i][i] - (*this)[i][i - 1] * t[i];
        if (q == 0.0f) {
            return false;
        }
        p = 1.0f / q;
        x[i] = (b[i] - (*this)[i][i - 1] * x[i - 1]) * p;
    }
    for (int i = n - 2; i >= 0; i--) {
        x[i] = x[i] - t[i + 1] * x[i + 1];
    }
    return true;
}

void nuMatX::TriDiagonal_Inverse(nuMatX& inv) const {
    const int n = numRows;
    const int storage = VECX_STORAGE_COUNT(n);
    nuWorkArray<float> xData(storage);
    nuWorkArray<float> eData(storage);
    nuVecX x(n, xData.Ptr());
    nuVecX e(n, eData.Ptr());
    // x starts cleared so that a column whose solve fails holds defined values.
    currentSIMD->VecX_Zero(x.ToFloatPtr(), n);
    currentSIMD->VecX_Zero(e.ToFloatPtr(), n);

    inv.SetSize(numRows, numColumns);
    for (int k = 0; k < n; k++) {
        e[k] = 1.0f;
        TriDiagonal_Solve(x, e);
        for (int j = 0; j < n; j++) {
            inv[j][k] = x[j];
        }
        e[k] = 0.0f;
    }
}

void nuMatX::Update_RankOne(const nuVecX& v, const nuVecX& w, float alpha) {
    for (int i = 0; i < numRows; i++) {
        const float s = alpha * v[i];
        float* row = (*this)[i];
        for (int j = 0; j < numColumns; j++) {
            row[j] += s * w[j];
        }
    }
}

void nuMatX::Update_RankOneSymmetric(const nuVecX& v, float alpha) {
    for (int i = 0; i < numRows; i++) {
        const float s = alpha * v[i];
        float* row = (*this)[i];
        for (int j = 0; j < numColumns; j++) {
            row[j] += s * v[j];
        }
    }
}

void nuMatX::Update_RowColumn(const nuVecX& v, const nuVecX& w, int r) {
    for (int i = 0; i < numRows; i++) {
        (*this)[i][r] += v[i];
    }
    for (int j = 0; j < numColumns; j++) {
        (*this)[r][j] += w[j];
    }
}

void nuMatX::Update_RowColumnSymmetric(const nuVecX& v, int r) {
    for (int i = 0; i < numRows; i++) {
        if (i != r) {
            (*this)[i][r] += v[i];
            (*this)[r][i] += v[i];
        }
    }
    (*this)[r][r] += v[r];
}

void nuMatX::Update_Increment(const nuVecX& v, const nuVecX& w) {
    ChangeSize(numRows + 1, numColumns + 1, false);
    const int lastRow = numRows - 1;
    const int lastColumn = numColumns - 1;
    for (int i = 0; i < numRows; i++) {
        (*this)[i][lastColumn] = v[i];
    }
    for (int j = 0; j < lastColumn; j++) {
        (*this)[lastRow][j] = w[j];
    }
}

void nuMatX::Update_IncrementSymmetric(const nuVecX& v) {
    ChangeSize(numRows + 1, numColumns + 1, false);
    const int n = numRows - 1;
    for (int i = 0; i < n; i++) {
        (*this)[i][n] = v[i];
    }
    for (int j = 0; j <= n; j++) {
        (*this)[n][j] = v[j];
    }
}

void nuMatX::Update_Decrement(int r) {
    DeleteRowAndColumn(r);
}
