#pragma once
// nuPolynomial: real float coefficients, constant term first, with root finding: closed
// forms up to degree four for the real roots, and Laguerre's method with deflation and
// polishing for the complex roots of any degree. Coefficient storage comes from the
// engine heap in blocks of four floats and only grows.

#include "corelib/math/Complex.h"

class nuPolynomial {
public:
    nuPolynomial() : degree(-1), allocated(0), coefficient(nullptr) {}
    // a·x + b, a·x² + b·x + c, and so on: arguments from the highest power down.
    nuPolynomial(float a, float b);
    nuPolynomial(float a, float b, float c);
    nuPolynomial(float a, float b, float c, float d);
    nuPolynomial(float a, float b, float c, float d, float e);
    nuPolynomial(const nuPolynomial& p);
    ~nuPolynomial();

    nuPolynomial& operator=(const nuPolynomial& p);

    float operator[](int index) const { return coefficient[index]; }
    float& operator[](int index) { return coefficient[index]; }

    // Sets the degree (−1 empties the polynomial). Storage grows to the next multiple of
    // four floats when too small and never shrinks; with keep the old coefficients are
    // copied over, otherwise the new ones are undefined until written.
    void Resize(int newDegree, bool keep);

    int GetDegree() const { return degree; }
    // Σ coefficient[i] · x^i, summed from the constant term up. An empty polynomial is 0.
    float GetValue(float x) const;
    nuComplex GetValue(const nuComplex& x) const;

    // The real roots into roots (room for degree values); returns their count. Degrees 1
    // to 4 use the closed forms; higher ones keep the exactly real complex roots, in
    // ascending order.
    int GetRoots(float* roots) const;
    // All degree complex roots, sorted by real part; returns degree (−1 when empty).
    int GetRoots(nuComplex* roots) const;

    // The closed forms, coefficients from the highest power down; each returns the
    // number of real roots written. A leading coefficient of 0 is not allowed. A double
    // root of the cubic is reported twice.
    static int SolveLinear(float a, float b, float* roots);
    static int SolveQuadratic(float a, float b, float c, float* roots);
    static int SolveCubic(float a, float b, float c, float d, float* roots);
    static int SolveQuartic(float a, float b, float c, float d, float e, float* roots);

    // Refines x towards a root of work[0] + work[1]·z + ... + work[m]·z^m; returns the
    // iterations used, 81 when 80 did not converge (x then holds the last estimate).
    static int LaguerreRoot(const nuComplex* work, int m, nuComplex& x);

    const float* ToFloatPtr() const { return coefficient; }
    float* ToFloatPtr() { return coefficient; }
    // The coefficients, constant term first; "" for an empty polynomial.
    const char* ToString(int precision = 2) const;

    // Runs the root finders over a few fixed polynomials at library start-up; nothing is
    // compared or reported.
    static void SelfTest();
    static void Test() { SelfTest(); }

private:
    int degree;
    int allocated;
    float* coefficient;
};
