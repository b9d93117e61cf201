// The portable dense-matrix kernels: matrix-vector and matrix-matrix products, the LDLᵀ
// factorization and the two unit-lower-triangular solves that use it. The precision and
// the grouping of every sum are part of each kernel's result, so they are spelled out:
// short sums in single precision from the first term, long ones in double (the four-way
// sum of SIMDSum.h where the factorization and the forward solve need it).

#include "corelib/math/MatX.h"
#include "corelib/math/VecX.h"
#include "corelib/simd/SIMDSum.h"
#include "corelib/simd/SIMD_Generic.h"

namespace {

// Inner dimensions above this accumulate in double in the matrix-matrix products.
constexpr int SINGLE_PRECISION_INNER = 6;
// Triangular solves below this many rows use single-precision chains throughout.
constexpr int SOLVE_CHAIN_ROWS = 8;

// Σ a[t·aStride] × b[t·bStride], t < n (n >= 1), left to right in single precision.
inline float SingleSum(const float* a, int aStride, const float* b, int bStride, int n) {
    float sum = a[0] * b[0];
    for (int t = 1; t < n; t++) {
        sum += a[t * aStride] * b[t * bStride];
    }
    return sum;
}

// The same products, each rounded to float, accumulated in double from 0.
inline float DoubleSum(const float* a, int aStride, const float* b, int bStride, int n) {
    double sum = 0.0;
    for (int t = 0; t < n; t++) {
        sum += static_cast<double>(a[t * aStride] * b[t * bStride]);
    }
    return static_cast<float>(sum);
}

enum class accumulate_t { SET, ADD, SUB };

inline void Store(float& dst, float sum, accumulate_t mode) {
    switch (mode) {
    case accumulate_t::SET:
        dst = sum;
        break;
    case accumulate_t::ADD:
        dst = sum + dst;
        break;
    case accumulate_t::SUB:
        dst = dst - sum;
        break;
    }
}

// dst[i] (op)= Σ_j mat[i][j]·vec[j]. An empty row writes 0 (an empty product is outside
// the contract, so this is only the sane choice).
void MultiplyVec(nuVecX& dst, const nuMatX& mat, const nuVecX& vec, accumulate_t mode) {
    const int rows = mat.GetNumRows();
    const int columns = mat.GetNumColumns();
    const float* m = mat.ToFloatPtr();
    const float* v = vec.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    for (int i = 0; i < rows; i++) {
        const float sum = columns > 0 ? SingleSum(m + i * columns, 1, v, 1, columns) : 0.0f;
        Store(d[i], sum, mode);
    }
}

// dst[i] (op)= Σ_j mat[j][i]·vec[j].
void TransposeMulVec(nuVecX& dst, const nuMatX& mat, const nuVecX& vec, accumulate_t mode) {
    const int rows = mat.GetNumRows();
    const int columns = mat.GetNumColumns();
    const float* m = mat.ToFloatPtr();
    const float* v = vec.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    for (int i = 0; i < columns; i++) {
        const float sum = rows > 0 ? SingleSum(m + i, columns, v, 1, rows) : 0.0f;
        Store(d[i], sum, mode);
    }
}

} // namespace

//
// Matrix-vector products
//

void nuSIMD_Generic::MatX_MultiplyVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    MultiplyVec(dst, mat, vec, accumulate_t::SET);
}

void nuSIMD_Generic::MatX_MultiplyAddVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    MultiplyVec(dst, mat, vec, accumulate_t::ADD);
}

void nuSIMD_Generic::MatX_MultiplySubVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    MultiplyVec(dst, mat, vec, accumulate_t::SUB);
}

void nuSIMD_Generic::MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    TransposeMulVec(dst, mat, vec, accumulate_t::SET);
}

void nuSIMD_Generic::MatX_TransposeMulAddVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    TransposeMulVec(dst, mat, vec, accumulate_t::ADD);
}

void nuSIMD_Generic::MatX_TransposeMulSubVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    TransposeMulVec(dst, mat, vec, accumulate_t::SUB);
}

//
// Matrix-matrix products
//

void nuSIMD_Generic::MatX_MultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) {
    const int k = m1.GetNumRows();
    const int n = m1.GetNumColumns();
    const int l = m2.GetNumColumns();
    const float* a = m1.ToFloatPtr();
    const float* b = m2.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    if (n <= 0) {
        return;
    }
    for (int i = 0; i < k; i++) {
        const float* row = a + i * n;
        for (int j = 0; j < l; j++) {
            *d++ =
                n <= SINGLE_PRECISION_INNER ? SingleSum(row, 1, b + j, l, n) : DoubleSum(row, 1, b + j, l, n);
        }
    }
}

void nuSIMD_Generic::MatX_TransMultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) {
    const int n = m1.GetNumRows();
    const int c = m1.GetNumColumns();
    const int l = m2.GetNumColumns();
    const float* a = m1.ToFloatPtr();
    const float* b = m2.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    if (n <= 0) {
        return;
    }
    for (int i = 0; i < c; i++) {
        for (int j = 0; j < l; j++) {
            *d++ = n <= SINGLE_PRECISION_INNER ? SingleSum(a + i, c, b + j, l, n)
                                               : DoubleSum(a + i, c, b + j, l, n);
        }
    }
}

//
// Triangular solves
//

void nuSIMD_Generic::MatX_LowerTriangularSolve(const nuMatX& lower, float* x, const float* b, int n,
                                               int skip) {
    const int stride = lower.GetNumColumns();
    const float* m = lower.ToFloatPtr();
    if (skip < 0) {
        skip = 0;
    }
    // Short rows: b[i] − p0 − p1 − … in single precision. Below 8 rows every row is one.
    const int chainEnd = n < SOLVE_CHAIN_ROWS ? n : 4;
    int i = skip;
    for (; i < chainEnd; i++) {
        const float* row = m + i * stride;
        float s = b[i];
        for (int j = 0; j < i; j++) {
            s -= row[j] * x[j];
        }
        x[i] = s;
    }
    // Long rows: the four-way sum of the i products in double.
    for (; i < n; i++) {
        const float* row = m + i * stride;
        const auto product = [row, x](int j) { return row[j] * x[j]; };
        x[i] = static_cast<float>(static_cast<double>(b[i]) - nuSIMDSum::FourWay<8>(product, i));
    }
}

void nuSIMD_Generic::MatX_LowerTriangularSolveT(const nuMatX& lower, float* x, const float* b, int n) {
    if (n <= 0) {
        return;
    }
    const int stride = lower.GetNumColumns();
    const float* m = lower.ToFloatPtr();
    const auto L = [m, stride](int row, int column) { return m[row * stride + column]; };

    if (n < SOLVE_CHAIN_ROWS) {
        // Single-precision chains from the bottom row up, in decreasing m.
        x[n - 1] = b[n - 1];
        for (int r = n - 2; r >= 0; r--) {
            float s = b[r];
            for (int k = n - 1; k > r; k--) {
                s -= L(k, r) * x[k];
            }
            x[r] = s;
        }
        return;
    }

    // Blocks of four rows from the bottom: the part already solved below the block in
    // double, then the block's own triangle on the unrounded values.
    int e = n;
    for (; e >= 4; e -= 4) {
        double s[4];
        for (int t = 0; t < 4; t++) {
            const int r = e - 4 + t;
            double v = b[r];
            for (int k = e; k < n; k++) {
                v -= static_cast<double>(x[k] * L(k, r));
            }
            s[t] = v;
        }
        s[2] -= static_cast<double>(L(e - 1, e - 2)) * s[3];
        s[1] -= static_cast<double>(L(e - 1, e - 3)) * s[3];
        s[1] -= static_cast<double>(L(e - 2, e - 3)) * s[2];
        s[0] -= static_cast<double>(L(e - 1, e - 4)) * s[3];
        s[0] -= static_cast<double>(L(e - 2, e - 4)) * s[2];
        s[0] -= static_cast<double>(L(e - 3, e - 4)) * s[1];
        for (int t = 0; t < 4; t++) {
            x[e - 4 + t] = static_cast<float>(s[t]);
        }
    }
    // The n mod 4 rows left at the top, the lowest first.
    for (int r = e - 1; r >= 0; r--) {
        double v = b[r];
        for (int k = r + 1; k < n; k++) {
            v -= static_cast<double>(L(k, r) * x[k]);
        }
        x[r] = static_cast<float>(v);
    }
}

//
// LDLᵀ factorization
//

bool nuSIMD_Generic::MatX_LDLTFactor(nuMatX& mat, nuVecX& invDiagonal, int n) {
    if (n <= 0) {
        return true;
    }
    const int stride = mat.GetNumColumns();
    float* m = mat.ToFloatPtr();
    float* invDiag = invDiagonal.ToFloatPtr();
    // v: the current row scaled by the pivots; d: the pivots as floats. Small systems
    // keep them on the stack; a large one spills to the heap rather than overflow it.
    nuWorkArray<float, 256> vStore(n);
    nuWorkArray<float, 256> dStore(n);
    float* v = vStore.Ptr();
    float* d = dStore.Ptr();

    for (int i = 0; i < n; i++) {
        float* rowI = m + i * stride;
        for (int k = 0; k < i; k++) {
            v[k] = rowI[k] * d[k];
        }

        double p;
        if (i == 0) {
            p = rowI[0];
        } else if (i < 4) {
            p = rowI[i];
            for (int k = 0; k < i; k++) {
                p -= static_cast<double>(v[k] * rowI[k]);
            }
        } else {
            const auto product = [v, rowI](int k) { return v[k] * rowI[k]; };
            p = static_cast<double>(rowI[i]) - nuSIMDSum::FourWay<4>(product, i);
        }

        // Only an exact zero stops; a NaN pivot goes on.
        if (p == 0.0) {
            return false;
        }
        rowI[i] = static_cast<float>(p);
        d[i] = static_cast<float>(p);
        const double r = 1.0 / p;
        invDiag[i] = static_cast<float>(r);

        for (int j = i + 1; j < n; j++) {
            float* rowJ = m + j * stride;
            if (i == 0) {
                rowJ[0] = static_cast<float>(static_cast<double>(rowJ[0]) * r);
            } else if (i < 4) {
                float c = rowJ[i];
                for (int k = 0; k < i; k++) {
                    c -= rowJ[k] * v[k];
                }
                rowJ[i] = static_cast<float>(static_cast<double>(c) * r);
            } else {
                const auto product = [v, rowJ](int k) { return rowJ[k] * v[k]; };
                rowJ[i] = static_cast<float>(
                    (static_cast<double>(rowJ[i]) - nuSIMDSum::FourWay<8>(product, i)) * r);
            }
        }
    }
    return true;
}
