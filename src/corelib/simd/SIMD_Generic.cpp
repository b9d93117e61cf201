// The portable kernels of the SIMD processor, in plain code.

#include <cstring>

#include "corelib/math/MatX.h"
#include "corelib/math/VecX.h"
#include "corelib/simd/SIMD.h"

namespace {

// Inner dimensions above this accumulate in double.
constexpr int SINGLE_PRECISION_INNER = 6;

} // namespace

void nuSIMD_Generic::Memcpy(void* dst, const void* src, int count) {
    if (count > 0) {
        std::memcpy(dst, src, static_cast<size_t>(count));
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
