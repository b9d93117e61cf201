#pragma once
// nuComplex, a single-precision complex value (real part r, then imaginary part i, so an
// array of them reads as interleaved floats), and in-place fast Fourier transforms over
// arrays of it. The polynomial root finder is the main user of the arithmetic: division
// and magnitude are written so that no part is squared at full size, which keeps large
// coefficients from overflowing.

#include <cmath>

class nuComplex {
public:
    float r;
    float i;

    nuComplex() = default;
    constexpr nuComplex(float r_, float i_) : r(r_), i(i_) {}

    void Set(float r_, float i_) {
        r = r_;
        i = i_;
    }
    void Zero() { r = i = 0.0f; }

    float operator[](int index) const { return (&r)[index]; }
    float& operator[](int index) { return (&r)[index]; }

    nuComplex operator-() const { return nuComplex(-r, -i); }
    nuComplex operator+(const nuComplex& a) const { return nuComplex(r + a.r, i + a.i); }
    nuComplex operator-(const nuComplex& a) const { return nuComplex(r - a.r, i - a.i); }
    nuComplex operator*(const nuComplex& a) const { return nuComplex(r * a.r - i * a.i, i * a.r + r * a.i); }
    nuComplex operator*(float a) const { return nuComplex(r * a, i * a); }
    friend nuComplex operator*(float a, const nuComplex& b) { return nuComplex(a * b.r, a * b.i); }
    // Smith's division: the larger part of the divisor is divided out first.
    nuComplex operator/(const nuComplex& a) const;
    friend nuComplex operator/(float a, const nuComplex& b);

    nuComplex& operator+=(const nuComplex& a) {
        r += a.r;
        i += a.i;
        return *this;
    }
    nuComplex& operator-=(const nuComplex& a) {
        r -= a.r;
        i -= a.i;
        return *this;
    }
    nuComplex& operator*=(const nuComplex& a) {
        *this = *this * a;
        return *this;
    }

    // Exact comparison of both parts (so 0 equals −0).
    bool Compare(const nuComplex& a) const { return r == a.r && i == a.i; }
    bool operator==(const nuComplex& a) const { return Compare(a); }
    bool operator!=(const nuComplex& a) const { return !Compare(a); }

    // The magnitude, without overflow for large parts.
    float Abs() const;
    // The principal square root: real part non-negative; on the negative real axis the
    // root with the positive imaginary part.
    nuComplex Sqrt() const;

    int GetDimension() const { return 2; }
    const float* ToFloatPtr() const { return &r; }
    float* ToFloatPtr() { return &r; }
    // "r i" through nuStr::FloatArrayToString: valid until four more such texts are made.
    const char* ToString(int precision = 2) const;
};

// In-place radix-2 transforms, F[k] = Σ x[t] · e^(sign · 2πi·k·t / n), not scaled: sign −1
// is the forward transform, +1 the inverse without the 1/n factor. n must be a power of
// two; any other n (and n below 1) leaves the data untouched, since the butterflies of a
// non-power would run past the end of the samples.
//
// FFT1D transforms data[0], data[stride], ..., data[(n − 1) · stride].
void FFT1D(nuComplex* data, int n, int sign, int stride = 1);
// An n × n array of rows of n values: every row, then every column.
void FFT2D(nuComplex* data, int n, int sign);
// An n × n × n array of n slabs: every slab's rows and columns, then every depth line.
void FFT3D(nuComplex* data, int n, int sign);
