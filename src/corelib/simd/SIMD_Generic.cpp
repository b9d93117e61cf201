// The portable kernels of the SIMD processor, in plain code.

#include <cstdint>
#include <cstring>

#include "corelib/math/MatX.h"
#include "corelib/math/VecX.h"
#include "corelib/simd/SIMD.h"

// Stack storage of n floats, 16-byte aligned (the alignment is given in bits); valid
// until the calling kernel returns.
#define STACK_FLOATS_16(n)                                                                                   \
    static_cast<float*>(__builtin_alloca_with_align(static_cast<size_t>(n) * sizeof(float), 128))

namespace {

// Inner dimensions above this accumulate in double.
constexpr int SINGLE_PRECISION_INNER = 6;

// The long sums of the dot product, the factorization and the forward solve: four double
// accumulators fed in runs of `step` products, the tail spread backwards over them. The
// grouping is fixed so that every processor gives the same last bits. count >= 4;
// product(k) is a float product widened to double.
template <typename Product>
double FourWaySum(int count, int step, Product product) {
    double s[4] = {product(0), product(1), product(2), product(3)};
    int k = 4;
    for (; k + step <= count; k += step) {
        for (int t = 0; t < step; t++) {
            s[t & 3] += product(k + t);
        }
    }
    for (int t = count - k - 1; t >= 0; t--) {
        s[((2 - t) % 4 + 4) % 4] += product(k + t);
    }
    return ((s[3] + s[2]) + s[1]) + s[0];
}

} // namespace

void nuSIMD_Generic::Mul(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] * src1[i];
    }
}

void nuSIMD_Generic::MulAdd(float* dst, float constant, const float* src, int count) {
    const double c = constant;
    for (int i = 0; i < count; i++) {
        dst[i] = static_cast<float>(static_cast<double>(src[i]) * c + static_cast<double>(dst[i]));
    }
}

void nuSIMD_Generic::Dot(float& dot, const float* src0, const float* src1, int count) {
    switch (count) {
    case 0:
        dot = 0.0f;
        return;
    case 1:
        dot = src0[0] * src1[0];
        return;
    case 2:
        dot = src0[0] * src1[0] + src0[1] * src1[1];
        return;
    case 3:
        dot = (src0[0] * src1[0] + src0[1] * src1[1]) + src0[2] * src1[2];
        return;
    default:
        dot = static_cast<float>(
            FourWaySum(count, 8, [&](int k) { return static_cast<double>(src0[k] * src1[k]); }));
        return;
    }
}

void nuSIMD_Generic::VecX_Zero(float* dst, int count) {
    if (count > 0) {
        std::memset(dst, 0, static_cast<size_t>(count) * sizeof(float));
    }
}

void nuSIMD_Generic::VecX_Negate(float* dst, int count) {
    for (int i = 0; i < count; i++) {
        uint32_t bits;
        std::memcpy(&bits, &dst[i], sizeof(bits));
        bits ^= 0x80000000u;
        std::memcpy(&dst[i], &bits, sizeof(bits));
    }
}

void nuSIMD_Generic::VecX_Copy(float* dst, const float* src, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src[i];
    }
}

void nuSIMD_Generic::VecX_Sub(float* dst, const float* src0, const float* src1, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] - src1[i];
    }
}

void nuSIMD_Generic::VecX_MulAssign(float* dst, float constant, int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant * dst[i];
    }
}

void nuSIMD_Generic::MatX_MultiplyVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    const int rows = mat.GetNumRows();
    const int columns = mat.GetNumColumns();
    const float* m = mat.ToFloatPtr();
    const float* v = vec.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    for (int i = 0; i < rows; i++) {
        const float* row = m + i * columns;
        float sum = columns > 0 ? row[0] * v[0] : 0.0f;
        for (int j = 1; j < columns; j++) {
            sum += row[j] * v[j];
        }
        d[i] = sum;
    }
}

void nuSIMD_Generic::MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) {
    const int rows = mat.GetNumRows();
    const int columns = mat.GetNumColumns();
    const float* m = mat.ToFloatPtr();
    const float* v = vec.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    for (int i = 0; i < columns; i++) {
        float sum = rows > 0 ? m[i] * v[0] : 0.0f;
        for (int j = 1; j < rows; j++) {
            sum += m[j * columns + i] * v[j];
        }
        d[i] = sum;
    }
}

void nuSIMD_Generic::MatX_MultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) {
    const int k = m1.GetNumRows();
    const int n = m1.GetNumColumns();
    const int l = m2.GetNumColumns();
    const float* a = m1.ToFloatPtr();
    const float* b = m2.ToFloatPtr();
    float* d = dst.ToFloatPtr();
    for (int i = 0; i < k; i++) {
        const float* row = a + i * n;
        for (int j = 0; j < l; j++) {
            if (n <= SINGLE_PRECISION_INNER) {
                float sum = n > 0 ? row[0] * b[j] : 0.0f;
                for (int t = 1; t < n; t++) {
                    sum += row[t] * b[t * l + j];
                }
                *d++ = sum;
            } else {
                double sum = 0.0;
                for (int t = 0; t < n; t++) {
                    sum += static_cast<double>(row[t] * b[t * l + j]);
                }
                *d++ = static_cast<float>(sum);
            }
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
    for (int i = 0; i < c; i++) {
        for (int j = 0; j < l; j++) {
            if (n <= SINGLE_PRECISION_INNER) {
                float sum = n > 0 ? a[i] * b[j] : 0.0f;
                for (int t = 1; t < n; t++) {
                    sum += a[t * c + i] * b[t * l + j];
                }
                *d++ = sum;
            } else {
                double sum = 0.0;
                for (int t = 0; t < n; t++) {
                    sum += static_cast<double>(a[t * c + i] * b[t * l + j]);
                }
                *d++ = static_cast<float>(sum);
            }
        }
    }
}

void nuSIMD_Generic::MatX_LowerTriangularSolve(const nuMatX& lower, float* x, const float* b, int n,
                                               int skip) {
    if (skip >= n) {
        return;
    }
    const int stride = lower.GetNumColumns();
    const float* l = lower.ToFloatPtr();
    // Short rows subtract in single precision, left to right; long ones (of a system of 8
    // rows or more) take the four-way double sum.
    const int firstLong = n < 8 ? n : 4;
    int i = skip;
    for (; i < firstLong; i++) {
        const float* row = l + i * stride;
        float sum = b[i];
        for (int j = 0; j < i; j++) {
            sum -= row[j] * x[j];
        }
        x[i] = sum;
    }
    for (; i < n; i++) {
        const float* row = l + i * stride;
        const double sum = FourWaySum(i, 8, [&](int j) { return static_cast<double>(row[j] * x[j]); });
        x[i] = static_cast<float>(static_cast<double>(b[i]) - sum);
    }
}

void nuSIMD_Generic::MatX_LowerTriangularSolveT(const nuMatX& lower, float* x, const float* b, int n) {
    if (n <= 0) {
        return;
    }
    const int stride = lower.GetNumColumns();
    const float* l = lower.ToFloatPtr();
    auto L = [&](int row, int column) { return l[row * stride + column]; };

    if (n < 8) {
        x[n - 1] = b[n - 1];
        for (int r = n - 2; r >= 0; r--) {
            float sum = b[r];
            for (int m = n - 1; m > r; m--) {
                sum -= L(m, r) * x[m];
            }
            x[r] = sum;
        }
        return;
    }

    // Blocks of four rows from the bottom: the part of each row that the rows already
    // solved contribute, then the small triangle within the block, all in double.
    int e = n;
    for (; e >= 4; e -= 4) {
        double s[4];
        for (int t = 0; t < 4; t++) {
            const int r = e - 4 + t;
            s[t] = b[r];
            for (int m = e; m < n; m++) {
                s[t] -= static_cast<double>(x[m] * L(m, r));
            }
        }
        s[2] -= L(e - 1, e - 2) * s[3];
        s[1] -= L(e - 1, e - 3) * s[3];
        s[1] -= L(e - 2, e - 3) * s[2];
        s[0] -= L(e - 1, e - 4) * s[3];
        s[0] -= L(e - 2, e - 4) * s[2];
        s[0] -= L(e - 3, e - 4) * s[1];
        for (int t = 0; t < 4; t++) {
            x[e - 4 + t] = static_cast<float>(s[t]);
        }
    }
    for (int r = e - 1; r >= 0; r--) {
        double sum = b[r];
        for (int m = r + 1; m < n; m++) {
            sum -= static_cast<double>(L(m, r) * x[m]);
        }
        x[r] = static_cast<float>(sum);
    }
}

bool nuSIMD_Generic::MatX_LDLTFactor(nuMatX& mat, nuVecX& invDiagonal, int n) {
    if (n <= 0) {
        return true;
    }
    const int stride = mat.GetNumColumns();
    float* m = mat.ToFloatPtr();
    float* invDiag = invDiagonal.ToFloatPtr();
    // v: the current row scaled by the pivots; d: the pivots as floats.
    float* v = STACK_FLOATS_16(n);
    float* d = STACK_FLOATS_16(n);

    for (int i = 0; i < n; i++) {
        float* rowI = m + i * stride;
        for (int k = 0; k < i; k++) {
            v[k] = rowI[k] * d[k];
        }

        double pivot = rowI[i];
        if (i >= 4) {
            pivot -= FourWaySum(i, 4, [&](int k) { return static_cast<double>(v[k] * rowI[k]); });
        } else {
            for (int k = 0; k < i; k++) {
                pivot -= static_cast<double>(v[k] * rowI[k]);
            }
        }
        if (pivot == 0.0) {
            return false;
        }
        rowI[i] = static_cast<float>(pivot);
        d[i] = static_cast<float>(pivot);
        const double r = 1.0 / pivot;
        invDiag[i] = static_cast<float>(r);

        for (int j = i + 1; j < n; j++) {
            float* rowJ = m + j * stride;
            if (i >= 4) {
                const double sum =
                    FourWaySum(i, 8, [&](int k) { return static_cast<double>(rowJ[k] * v[k]); });
                rowJ[i] = static_cast<float>((static_cast<double>(rowJ[i]) - sum) * r);
            } else {
                float c = rowJ[i];
                for (int k = 0; k < i; k++) {
                    c -= rowJ[k] * v[k];
                }
                rowJ[i] = static_cast<float>(static_cast<double>(c) * r);
            }
        }
    }
    return true;
}
