// Complex arithmetic and the fast Fourier transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "corelib/math/Complex.h"

namespace {

::testing::AssertionResult ComplexNear(const nuComplex& actual, const nuComplex& expected, float tolerance) {
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.i - expected.i) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.i << "), expected ("
                                         << expected.r << ", " << expected.i << ")";
}

// The transform by its definition, in double precision, as the reference.
std::vector<nuComplex> NaiveDFT(const std::vector<nuComplex>& x, int sign) {
    const int n = static_cast<int>(x.size());
    std::vector<nuComplex> out(n);
    for (int k = 0; k < n; k++) {
        std::complex<double> sum = 0.0;
        for (int t = 0; t < n; t++) {
            const double angle = sign * 2.0 * M_PI * k * t / n;
            sum += std::complex<double>(x[t].r, x[t].i) * std::polar(1.0, angle);
        }
        out[k] = nuComplex(static_cast<float>(sum.real()), static_cast<float>(sum.imag()));
    }
    return out;
}

std::vector<nuComplex> RandomSamples(int n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<nuComplex> x(n);
    for (nuComplex& c : x) {
        c = nuComplex(value(engine), value(engine));
    }
    return x;
}

} // namespace

TEST(ComplexTest, Arithmetic) {
    const nuComplex a(1.0f, 2.0f);
    const nuComplex b(3.0f, 4.0f);
    EXPECT_EQ(a + b, nuComplex(4.0f, 6.0f));
    EXPECT_EQ(a - b, nuComplex(-2.0f, -2.0f));
    EXPECT_EQ(a * b, nuComplex(-5.0f, 10.0f));
    EXPECT_EQ(2.0f * a, nuComplex(2.0f, 4.0f));
    EXPECT_EQ(a * 2.0f, nuComplex(2.0f, 4.0f));

    nuComplex c = a;
    c += b;
    EXPECT_EQ(c, nuComplex(4.0f, 6.0f));
    c -= b;
    EXPECT_EQ(c, a);
    c *= b;
    EXPECT_EQ(c, a * b);

    c.Set(7.0f, -1.0f);
    EXPECT_EQ(c[0], 7.0f);
    EXPECT_EQ(c[1], -1.0f);
    c.Zero();
    EXPECT_EQ(c, nuComplex(0.0f, 0.0f));
    // Exact comparison, so 0 and -0 are equal; Compare is the same test.
    EXPECT_TRUE(nuComplex(0.0f, 0.0f) == nuComplex(-0.0f, 0.0f));
    EXPECT_TRUE(a.Compare(nuComplex(1.0f, 2.0f)));
    EXPECT_TRUE(a != b);
}

TEST(ComplexTest, SmithDivision) {
    // Second branch (|imaginary| larger), then first.
    EXPECT_TRUE(ComplexNear(nuComplex(1.0f, 2.0f) / nuComplex(3.0f, 4.0f), nuComplex(0.44f, 0.08f), 1e-7f));
    EXPECT_TRUE(ComplexNear(nuComplex(1.0f, 2.0f) / nuComplex(4.0f, 3.0f), nuComplex(0.4f, 0.2f), 1e-7f));
    EXPECT_EQ(1.0f / nuComplex(0.0f, 2.0f), nuComplex(0.0f, -0.5f));
    EXPECT_EQ(2.0f / nuComplex(4.0f, 0.0f), nuComplex(0.5f, -0.0f));
    EXPECT_TRUE(ComplexNear(5.0f / nuComplex(1.0f, 2.0f), nuComplex(1.0f, -2.0f), 1e-6f));
    // Parts near the float limit are not squared, so the quotient does not overflow.
    EXPECT_TRUE(ComplexNear(nuComplex(3e37f, 4e37f) / nuComplex(3e37f, 4e37f), nuComplex(1.0f, 0.0f), 1e-6f));
}

TEST(ComplexTest, AbsDoesNotOverflow) {
    EXPECT_EQ(nuComplex(3.0f, 4.0f).Abs(), 5.0f);
    EXPECT_EQ(nuComplex(4.0f, 3.0f).Abs(), 5.0f);
    EXPECT_EQ(nuComplex(0.0f, -2.0f).Abs(), 2.0f);
    EXPECT_EQ(nuComplex(-7.0f, 0.0f).Abs(), 7.0f);
    EXPECT_EQ(nuComplex(0.0f, 0.0f).Abs(), 0.0f);
    EXPECT_NEAR(nuComplex(3e30f, 4e30f).Abs(), 5e30f, 1e24f);
}

TEST(ComplexTest, SqrtIsThePrincipalRoot) {
    struct {
        nuComplex value;
        nuComplex root;
    } cases[] = {
        {nuComplex(-4.0f, 0.0f), nuComplex(0.0f, 2.0f)},  {nuComplex(0.0f, 2.0f), nuComplex(1.0f, 1.0f)},
        {nuComplex(0.0f, 0.0f), nuComplex(0.0f, 0.0f)},   {nuComplex(4.0f, 0.0f), nuComplex(2.0f, 0.0f)},
        {nuComplex(0.0f, -2.0f), nuComplex(1.0f, -1.0f)}, {nuComplex(-3.0f, -4.0f), nuComplex(1.0f, -2.0f)},
        {nuComplex(3.0f, 4.0f), nuComplex(2.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        const nuComplex root = c.value.Sqrt();
        EXPECT_TRUE(ComplexNear(root, c.root, 1e-6f)) << c.value.r << " " << c.value.i;
        EXPECT_GE(root.r, 0.0f);
        EXPECT_TRUE(ComplexNear(root * root, c.value, 1e-5f));
    }
    const nuComplex value(-4.0f, 0.0f);
    value.Sqrt();
    EXPECT_EQ(value, nuComplex(-4.0f, 0.0f));
}

TEST(ComplexTest, ReadsAsTwoFloats) {
    nuComplex values[2] = {nuComplex(1.5f, -2.0f), nuComplex(3.0f, 0.25f)};
    EXPECT_EQ(values[0].GetDimension(), 2);
    const float* f = values[0].ToFloatPtr();
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[1], -2.0f);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(f[3], 0.25f);
    EXPECT_EQ(std::string(values[0].ToString(2)), "1.5 -2");
    EXPECT_EQ(std::string(values[1].ToString(3)), "3 0.25");
}

//
// Fast Fourier transforms
//

TEST(ComplexTest, FFTSmallCases) {
    nuComplex one[1] = {nuComplex(3.0f, -1.0f)};
    FFT1D(one, 1, -1);
    EXPECT_EQ(one[0], nuComplex(3.0f, -1.0f));

    nuComplex two[2] = {nuComplex(1.0f, 0.0f), nuComplex(0.0f, 0.0f)};
    FFT1D(two, 2, -1);
    EXPECT_EQ(two[0], nuComplex(1.0f, 0.0f));
    EXPECT_EQ(two[1], nuComplex(1.0f, 0.0f));

    nuComplex constant[4] = {nuComplex(1.0f, 0.0f), nuComplex(1.0f, 0.0f), nuComplex(1.0f, 0.0f),
                             nuComplex(1.0f, 0.0f)};
    FFT1D(constant, 4, -1);
    EXPECT_TRUE(ComplexNear(constant[0], nuComplex(4.0f, 0.0f), 1e-6f));
    for (int k = 1; k < 4; k++) {
        EXPECT_TRUE(ComplexNear(constant[k], nuComplex(0.0f, 0.0f), 1e-6f)) << k;
    }
}

TEST(ComplexTest, FFTMatchesTheDefinition) {
    for (int n : {2, 4, 8, 16, 64}) {
        for (int sign : {-1, 1}) {
            std::vector<nuComplex> x = RandomSamples(n, static_cast<unsigned>(n * 3 + sign));
            const std::vector<nuComplex> expected = NaiveDFT(x, sign);
            FFT1D(x.data(), n, sign);
            for (int k = 0; k < n; k++) {
                EXPECT_TRUE(ComplexNear(x[k], expected[k], 2e-5f * n))
                    << "n " << n << " sign " << sign << " k " << k;
            }
        }
    }
    // A pure tone lands in its own bin: e^(+2πi·3t/8) forward is 8 at k = 3.
    std::vector<nuComplex> tone(8);
    for (int t = 0; t < 8; t++) {
        const double angle = 2.0 * M_PI * 3 * t / 8;
        tone[t] = nuComplex(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    }
    FFT1D(tone.data(), 8, -1);
    for (int k = 0; k < 8; k++) {
        EXPECT_TRUE(ComplexNear(tone[k], nuComplex(k == 3 ? 8.0f : 0.0f, 0.0f), 1e-5f)) << k;
    }
}

TEST(ComplexTest, FFTInverseGivesBackNTimesTheInput) {
    const int n = 32;
    const std::vector<nuComplex> input = RandomSamples(n, 7);
    std::vector<nuComplex> x = input;
    FFT1D(x.data(), n, -1);
    FFT1D(x.data(), n, 1);
    for (int t = 0; t < n; t++) {
        EXPECT_TRUE(ComplexNear(x[t], input[t] * static_cast<float>(n), 1e-4f)) << t;
    }
}

TEST(ComplexTest, FFTWithStrideTouchesOnlyItsSamples) {
    const int n = 8;
    const int stride = 3;
    std::vector<nuComplex> data = RandomSamples(n * stride, 11);
    const std::vector<nuComplex> before = data;
    std::vector<nuComplex> samples(n);
    for (int t = 0; t < n; t++) {
        samples[t] = data[t * stride];
    }
    const std::vector<nuComplex> expected = NaiveDFT(samples, -1);
    FFT1D(data.data(), n, -1, stride);
    for (int i = 0; i < n * stride; i++) {
        if (i % stride == 0) {
            EXPECT_TRUE(ComplexNear(data[i], expected[i / stride], 1e-4f)) << i;
        } else {
            EXPECT_EQ(data[i], before[i]) << i;
        }
    }
}

TEST(ComplexTest, FFTRefusesSizesThatAreNotPowersOfTwo) {
    // Butterflies over 6 samples would run past the end: the data is left alone.
    for (int n : {0, -4, 3, 6, 12}) {
        std::vector<nuComplex> data = RandomSamples(n > 0 ? n : 1, 5);
        const std::vector<nuComplex> before = data;
        FFT1D(data.data(), n, -1);
        for (size_t i = 0; i < data.size(); i++) {
            EXPECT_EQ(data[i], before[i]) << "n " << n;
        }
    }
}

TEST(ComplexTest, FFT2DAnd3DTransformEveryAxis) {
    const int n = 4;
    // 2D: F[u][v] = Σ x[r][c] · e^(−2πi(u·r + v·c)/n).
    std::vector<nuComplex> plane = RandomSamples(n * n, 13);
    std::vector<nuComplex> expected2D(n * n);
    for (int u = 0; u < n; u++) {
        for (int v = 0; v < n; v++) {
            std::complex<double> sum = 0.0;
            for (int r = 0; r < n; r++) {
                for (int c = 0; c < n; c++) {
                    const nuComplex& x = plane[r * n + c];
                    sum +=
                        std::complex<double>(x.r, x.i) * std::polar(1.0, -2.0 * M_PI * (u * r + v * c) / n);
                }
            }
            expected2D[u * n + v] = nuComplex(static_cast<float>(sum.real()), static_cast<float>(sum.imag()));
        }
    }
    FFT2D(plane.data(), n, -1);
    for (int i = 0; i < n * n; i++) {
        EXPECT_TRUE(ComplexNear(plane[i], expected2D[i], 1e-4f)) << i;
    }

    // 3D: a single sample at (1, 2, 3) gives e^(+2πi(1·a + 2·b + 3·c)/n) with sign +1.
    std::vector<nuComplex> volume(n * n * n, nuComplex(0.0f, 0.0f));
    volume[(1 * n + 2) * n + 3] = nuComplex(1.0f, 0.0f);
    FFT3D(volume.data(), n, 1);
    for (int a = 0; a < n; a++) {
        for (int b = 0; b < n; b++) {
            for (int c = 0; c < n; c++) {
                const double angle = 2.0 * M_PI * (1 * a + 2 * b + 3 * c) / n;
                const nuComplex expected(static_cast<float>(std::cos(angle)),
                                         static_cast<float>(std::sin(angle)));
                EXPECT_TRUE(ComplexNear(volume[(a * n + b) * n + c], expected, 1e-5f)) << a << b << c;
            }
        }
    }
}
