// Complex arithmetic that is more than a line, and the fast Fourier transforms.

#include "corelib/math/Complex.h"

#include <utility>

#include "corelib/Str.h"

nuComplex nuComplex::operator/(const nuComplex& a) const {
    if (std::fabs(a.r) >= std::fabs(a.i)) {
        const float s = a.i / a.r;
        const float den = 1.0f / (a.r + a.i * s);
        return nuComplex((r + i * s) * den, (i - r * s) * den);
    }
    const float s = a.r / a.i;
    const float den = 1.0f / (a.r * s + a.i);
    return nuComplex((r * s + i) * den, (i * s - r) * den);
}

nuComplex operator/(float a, const nuComplex& b) {
    if (std::fabs(b.r) >= std::fabs(b.i)) {
        const float s = b.i / b.r;
        const float t = a / (b.r + b.i * s);
        return nuComplex(t, -s * t);
    }
    const float s = b.r / b.i;
    const float t = a / (b.r * s + b.i);
    return nuComplex(s * t, -t);
}

float nuComplex::Abs() const {
    const float x = std::fabs(r);
    const float y = std::fabs(i);
    if (x == 0.0f) {
        return y;
    }
    if (y == 0.0f) {
        return x;
    }
    if (x > y) {
        const float t = y / x;
        return x * std::sqrt(1.0f + t * t);
    }
    const float t = x / y;
    return y * std::sqrt(1.0f + t * t);
}

nuComplex nuComplex::Sqrt() const {
    if (r == 0.0f && i == 0.0f) {
        return nuComplex(0.0f, 0.0f);
    }
    const float x = std::fabs(r);
    const float y = std::fabs(i);
    float w;
    if (x >= y) {
        const float t = y / x;
        w = std::sqrt(x) * std::sqrt(0.5f * (1.0f + std::sqrt(1.0f + t * t)));
    } else {
        const float t = x / y;
        w = std::sqrt(y) * std::sqrt(0.5f * (t + std::sqrt(1.0f + t * t)));
    }
    if (w == 0.0f) {
        return nuComplex(0.0f, 0.0f);
    }
    if (r >= 0.0f) {
        return nuComplex(w, i * 0.5f / w);
    }
    return nuComplex(y * 0.5f / w, i >= 0.0f ? w : -w);
}

const char* nuComplex::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

//
// Fast Fourier transforms
//

void FFT1D(nuComplex* data, int n, int sign, int stride) {
    if (n < 1 || (n & (n - 1)) != 0) {
        return;
    }

    // Bit-reversal reordering.
    for (int i = 0, j = 0; i < n; i++) {
        if (i < j) {
            std::swap(data[i * stride], data[j * stride]);
        }
        int k = n >> 1;
        while (k >= 1 && j >= k) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }

    // Butterflies. The twiddle factor advances by a recurrence in double precision; its
    // step comes from single-precision sines, which is what the data sets were made with.
    const double theta = sign * 3.1415927;
    for (int half = 1; half < n; half <<= 1) {
        const double t = theta / half;
        const double s = std::sin(static_cast<float>(t * 0.5));
        const double wpr = -2.0 * s * s;
        const double wpi = std::sin(static_cast<float>(t));
        double wr = 1.0;
        double wi = 0.0;
        for (int k = 0; k < half; k++) {
            for (int i = k; i < n; i += 2 * half) {
                nuComplex& a = data[i * stride];
                nuComplex& b = data[(i + half) * stride];
                const nuComplex product(static_cast<float>(wr * b.r - wi * b.i),
                                        static_cast<float>(wr * b.i + wi * b.r));
                b = a - product;
                a = a + product;
            }
            const double wrOld = wr;
            wr = wr + wr * wpr - wi * wpi;
            wi = wi + wi * wpr + wrOld * wpi;
        }
    }
}

void FFT2D(nuComplex* data, int n, int sign) {
    for (int row = 0; row < n; row++) {
        FFT1D(data + row * n, n, sign, 1);
    }
    for (int column = 0; column < n; column++) {
        FFT1D(data + column, n, sign, n);
    }
}

void FFT3D(nuComplex* data, int n, int sign) {
    const int slabSize = n * n;
    for (int slab = 0; slab < n; slab++) {
        nuComplex* base = data + slab * slabSize;
        for (int row = 0; row < n; row++) {
            FFT1D(base + row * n, n, sign, 1);
        }
        for (int column = 0; column < n; column++) {
            FFT1D(base + column, n, sign, n);
        }
    }
    for (int line = 0; line < slabSize; line++) {
        FFT1D(data + line, n, sign, slabSize);
    }
}
