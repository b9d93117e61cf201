// Polynomials with float coefficients and their roots.

#include "corelib/math/Polynomial.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/math/VecX.h"

namespace {

// The float constants of the closed forms.
constexpr float ONE_THIRD = 0.33333334f;
constexpr float ONE_TWENTYSEVENTH = 0.037037037f;
constexpr float SQRT_THREE = 1.7320508f;

float CubeRoot(float v) {
    return v >= 0.0f ? std::pow(v, ONE_THIRD) : -std::pow(-v, ONE_THIRD);
}

} // namespace

//
// Construction and storage
//

nuPolynomial::nuPolynomial(float a, float b) : nuPolynomial() {
    Resize(1, false);
    coefficient[0] = b;
    coefficient[1] = a;
}

nuPolynomial::nuPolynomial(float a, float b, float c) : nuPolynomial() {
    Resize(2, false);
    coefficient[0] = c;
    coefficient[1] = b;
    coefficient[2] = a;
}

nuPolynomial::nuPolynomial(float a, float b, float c, float d) : nuPolynomial() {
    Resize(3, false);
    coefficient[0] = d;
    coefficient[1] = c;
    coefficient[2] = b;
    coefficient[3] = a;
}

nuPolynomial::nuPolynomial(float a, float b, float c, float d, float e) : nuPolynomial() {
    Resize(4, false);
    coefficient[0] = e;
    coefficient[1] = d;
    coefficient[2] = c;
    coefficient[3] = b;
    coefficient[4] = a;
}

nuPolynomial::nuPolynomial(const nuPolynomial& p) : nuPolynomial() {
    *this = p;
}

nuPolynomial::~nuPolynomial() {
    Mem_Free16(coefficient);
}

nuPolynomial& nuPolynomial::operator=(const nuPolynomial& p) {
    if (this != &p) {
        Resize(p.degree, false);
        if (p.degree >= 0) {
            std::memcpy(coefficient, p.coefficient, static_cast<size_t>(p.degree + 1) * sizeof(float));
        }
    }
    return *this;
}

void nuPolynomial::Resize(int newDegree, bool keep) {
    if (newDegree < -1) {
        newDegree = -1;
    }
    // The smallest multiple of 4 that holds newDegree + 1 values.
    const int64_t needed = (static_cast<int64_t>(newDegree) + 4) & ~int64_t(3);
    if (allocated < needed) {
        float* block =
            static_cast<float*>(Mem_Alloc16(static_cast<size_t>(needed) * sizeof(float), TAG_MATH));
        if (block == nullptr) {
            nuLib::FatalError("nuPolynomial::Resize: no storage for degree %d", newDegree);
            return;
        }
        if (keep && degree >= 0) {
            std::memcpy(block, coefficient, static_cast<size_t>(degree + 1) * sizeof(float));
        }
        Mem_Free16(coefficient);
        coefficient = block;
        allocated = static_cast<int>(needed);
    }
    degree = newDegree;
}

//
// Evaluation
//

float nuPolynomial::GetValue(float x) const {
    if (degree < 0) {
        return 0.0f;
    }
    // From the constant term up, not Horner's rule: the rounding follows this order.
    float sum = coefficient[0];
    float power = x;
    for (int i = 1; i <= degree; i++) {
        sum += coefficient[i] * power;
        power *= x;
    }
    return sum;
}

nuComplex nuPolynomial::GetValue(const nuComplex& x) const {
    if (degree < 0) {
        return nuComplex(0.0f, 0.0f);
    }
    nuComplex sum(coefficient[0], 0.0f);
    nuComplex power = x;
    for (int i = 1; i <= degree; i++) {
        sum += coefficient[i] * power;
        power *= x;
    }
    return sum;
}

//
// Roots
//

int nuPolynomial::GetRoots(float* roots) const {
    switch (degree) {
    case 0:
        return 0;
    case 1:
        roots[0] = -coefficient[0] / coefficient[1];
        return 1;
    case 2:
        return SolveQuadratic(coefficient[2], coefficient[1], coefficient[0], roots);
    case 3:
        return SolveCubic(coefficient[3], coefficient[2], coefficient[1], coefficient[0], roots);
    case 4:
        return SolveQuartic(coefficient[4], coefficient[3], coefficient[2], coefficient[1], coefficient[0],
                            roots);
    default:
        break;
    }
    if (degree < 0) {
        return 0;
    }
    nuWorkArray<nuComplex, 64> complexRoots(degree);
    GetRoots(complexRoots.Ptr());
    int count = 0;
    for (int i = 0; i < degree; i++) {
        if (complexRoots[i].i == 0.0f) {
            roots[count++] = complexRoots[i].r;
        }
    }
    return count;
}

int nuPolynomial::GetRoots(nuComplex* roots) const {
    if (degree < 0) {
        return -1;
    }
    nuWorkArray<nuComplex, 64> work(degree + 1);
    for (int i = 0; i <= degree; i++) {
        work[i].Set(coefficient[i], 0.0f);
    }

    // Find one root of the remaining polynomial, then divide it out.
    for (int j = degree - 1; j >= 0; j--) {
        nuComplex x(0.0f, 0.0f);
        LaguerreRoot(work.Ptr(), j + 1, x);
        if (std::fabs(x.r) * 2e-6f > std::fabs(x.i)) {
            x.i = 0.0f;
        }
        roots[j] = x;
        nuComplex b = work[j + 1];
        for (int k = j; k >= 0; k--) {
            const nuComplex c = work[k];
            work[k] = b;
            b = x * b + c;
        }
    }

    // Deflation loses precision: polish every root against the whole polynomial.
    for (int i = 0; i <= degree; i++) {
        work[i].Set(coefficient[i], 0.0f);
    }
    for (int j = 0; j < degree; j++) {
        LaguerreRoot(work.Ptr(), degree, roots[j]);
    }

    // Insertion sort by real part; equal real parts keep their order.
    for (int i = 1; i < degree; i++) {
        const nuComplex x = roots[i];
        int j = i - 1;
        while (j >= 0 && roots[j].r > x.r) {
            roots[j + 1] = roots[j];
            j--;
        }
        roots[j + 1] = x;
    }
    return degree;
}

int nuPolynomial::SolveLinear(float a, float b, float* roots) {
    roots[0] = -b / a;
    return 1;
}

int nuPolynomial::SolveQuadratic(float a, float b, float c, float* roots) {
    if (a != 1.0f) {
        const float inva = 1.0f / a;
        b *= inva;
        c *= inva;
    }
    const float ds = b * b - c * 4.0f;
    if (ds < 0.0f) {
        return 0;
    }
    if (ds > 0.0f) {
        const float s = std::sqrt(ds);
        roots[0] = (-b - s) * 0.5f;
        roots[1] = (s - b) * 0.5f;
        return 2;
    }
    roots[0] = b * -0.5f;
    return 1;
}

int nuPolynomial::SolveCubic(float a, float b, float c, float d, float* roots) {
    if (a != 1.0f) {
        const float inva = 1.0f / a;
        b *= inva;
        c *= inva;
        d *= inva;
    }
    // Depressed cubic t³ + p·t + q with x = t − b/3.
    const float p = (c * 3.0f - b * b) * ONE_THIRD;
    const float q = ((b + b) * b * b - c * 9.0f * b + d * 27.0f) * ONE_TWENTYSEVENTH;
    const float disc = p * ONE_TWENTYSEVENTH * p * p + q * 0.25f * q;
    const float halfQ = q * 0.5f;
    const float bThird = b * ONE_THIRD;

    if (disc < 0.0f) {
        // Three real roots, by the trigonometric formula.
        const float r = std::sqrt(p * -ONE_THIRD);
        const float theta = std::atan2(std::sqrt(-disc), -halfQ) * ONE_THIRD;
        const float cosTheta = std::cos(theta);
        const float sinTheta = std::sin(theta);
        roots[0] = 2.0f * r * cosTheta - bThird;
        roots[1] = (SQRT_THREE * sinTheta + cosTheta) * -r - bThird;
        roots[2] = (cosTheta - SQRT_THREE * sinTheta) * -r - bThird;
        return 3;
    }
    if (disc > 0.0f) {
        const float s = std::sqrt(disc);
        roots[0] = CubeRoot(s - halfQ) + CubeRoot(-halfQ - s) - bThird;
        return 1;
    }
    const float A = CubeRoot(-halfQ);
    roots[0] = 2.0f * A - bThird;
    roots[1] = -A - bThird;
    roots[2] = roots[1];
    return 3;
}

int nuPolynomial::SolveQuartic(float a, float b, float c, float d, float e, float* roots) {
    if (a != 1.0f) {
        const float inva = 1.0f / a;
        b *= inva;
        c *= inva;
        d *= inva;
        e *= inva;
    }

    // Ferrari: one real root y of the resolvent cubic y³ + B·y² + C·y + D.
    const float B = -c;
    const float C = b * d - e * 4.0f;
    const float D = c * 4.0f * e - b * b * e - d * d;
    const float p = (C * 3.0f - B * B) * ONE_THIRD;
    const float q = ((B + B) * B * B - C * 9.0f * B + D * 27.0f) * ONE_TWENTYSEVENTH;
    const float disc = p * ONE_TWENTYSEVENTH * p * p + q * 0.25f * q;
    const float halfQ = q * 0.5f;
    const float BThird = B * ONE_THIRD;
    float y;
    if (disc < 0.0f) {
        y = std::cos(std::atan2(std::sqrt(-disc), -halfQ) * ONE_THIRD) * 2.0f * std::sqrt(p * -ONE_THIRD) -
            BThird;
    } else if (disc > 0.0f) {
        const float s = std::sqrt(disc);
        y = CubeRoot(s - halfQ) + CubeRoot(-halfQ - s) - BThird;
    } else {
        y = 2.0f * CubeRoot(-halfQ) - BThird;
    }

    const float R2 = (b * 0.25f) * b - c + y;
    if (R2 < 0.0f) {
        return 0;
    }
    int count = 0;
    if (R2 > 0.0f) {
        const float R = std::sqrt(R2);
        const float t = (b * 4.0f * c - d * 8.0f - b * b * b) / (R * 4.0f);
        const float u = b * 0.75f * b - R2 - 2.0f * c;
        const float D2 = u + t;
        const float E2 = u - t;
        if (D2 >= 0.0f) {
            const float Dr = std::sqrt(D2);
            roots[0] = (Dr + R) * 0.5f - b * 0.25f;
            roots[1] = (R - Dr) * 0.5f - b * 0.25f;
            count = 2;
        }
        if (E2 >= 0.0f) {
            const float Er = std::sqrt(E2);
            roots[count] = (Er - R) * 0.5f - b * 0.25f;
            roots[count + 1] = b * -0.25f - (Er + R) * 0.5f;
            count += 2;
        }
        return count;
    }
    const float T = y * y - e * 4.0f;
    if (T < 0.0f) {
        return 0;
    }
    const float t2 = 2.0f * std::sqrt(T);
    const float u = b * 0.75f * b - 2.0f * c;
    const float D2 = t2 + u;
    const float E2 = u - t2;
    if (D2 >= 0.0f) {
        const float Dr = std::sqrt(D2) * 0.5f;
        roots[0] = Dr - b * 0.25f;
        roots[1] = b * -0.25f - Dr;
        count = 2;
    }
    if (E2 >= 0.0f) {
        const float Er = std::sqrt(E2) * 0.5f;
        roots[count] = Er - b * 0.25f;
        roots[count + 1] = b * -0.25f - Er;
        count += 2;
    }
    return count;
}

int nuPolynomial::LaguerreRoot(const nuComplex* work, int m, nuComplex& x) {
    // Fractional steps taken every tenth iteration to break limit cycles.
    static const float frac[] = {0.0f, 0.5f, 0.25f, 0.75f, 0.13f, 0.38f, 0.62f, 0.88f, 1.0f};
    constexpr int MAX_ITERATIONS = 80;

    for (int iter = 1; iter <= MAX_ITERATIONS; iter++) {
        // b: the value at x, d: the first derivative, f: half the second derivative.
        nuComplex b = work[m];
        float err = b.Abs();
        nuComplex d(0.0f, 0.0f);
        nuComplex f(0.0f, 0.0f);
        const float abx = x.Abs();
        for (int j = m - 1; j >= 0; j--) {
            f = x * f + d;
            d = x * d + b;
            b = x * b + work[j];
            err = b.Abs() + abx * err;
        }
        err *= 1e-6f;
        if (b.Abs() < err) {
            return iter;
        }
        const nuComplex g = d / b;
        const nuComplex g2 = g * g;
        const nuComplex h = g2 - (f + f) / b;
        const nuComplex sq = (static_cast<float>(m - 1) * (static_cast<float>(m) * h - g2)).Sqrt();
        nuComplex gp = g + sq;
        const nuComplex gm = g - sq;
        const float absp = gp.Abs();
        const float absm = gm.Abs();
        if (absp < absm) {
            gp = gm;
        }
        nuComplex dx;
        if ((absp > absm ? absp : absm) > 0.0f) {
            dx = static_cast<float>(m) / gp;
        } else {
            const float step = std::exp(std::log(1.0f + abx));
            dx = nuComplex(std::cos(static_cast<float>(iter)), std::sin(static_cast<float>(iter))) * step;
        }
        const nuComplex x1 = x - dx;
        if (x1 == x) {
            return iter;
        }
        if (iter % 10 != 0) {
            x = x1;
        } else {
            x -= frac[iter / 10] * dx;
        }
    }
    return MAX_ITERATIONS + 1;
}

const char* nuPolynomial::ToString(int precision) const {
    if (degree < 0) {
        return nuStr::FloatArrayToString(nullptr, 0, precision);
    }
    return nuStr::FloatArrayToString(coefficient, degree + 1, precision);
}

void nuPolynomial::SelfTest() {
    float roots[4];
    nuComplex complexRoots[4];
    nuPolynomial p;

    p = nuPolynomial(-5.0f, 4.0f);
    p.GetRoots(roots);
    p = nuPolynomial(-5.0f, 4.0f, 3.0f);
    p.GetRoots(roots);
    p = nuPolynomial(1.0f, 4.0f, 3.0f, -2.0f);
    p.GetRoots(roots);
    p = nuPolynomial(5.0f, 4.0f, 3.0f, -2.0f);
    p.GetRoots(roots);
    p = nuPolynomial(-5.0f, 4.0f, 3.0f, 2.0f, 1.0f);
    p.GetRoots(roots);
    p = nuPolynomial(1.0f, 4.0f, 3.0f, -2.0f);
    p.GetRoots(complexRoots);
    p = nuPolynomial(5.0f, 4.0f, 3.0f, -2.0f);
    p.GetRoots(complexRoots);
}
