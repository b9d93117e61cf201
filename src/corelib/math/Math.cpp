// Scalar helpers of the math library.

#include "corelib/math/Math.h"

#include <cmath>
#include <utility>

#include "corelib/math/Vector.h"

bool nuMath::initialized = false;

void nuMath::MarkInitialized() {
    initialized = true;
}

bool nuMath::IsInitialized() {
    return initialized;
}

float nuMath::Sin(float a) {
    return std::sin(a);
}

float nuMath::Cos(float a) {
    return std::cos(a);
}

void nuMath::SinCos(float a, float& s, float& c) {
    s = std::sin(a);
    c = std::cos(a);
}

float nuMath::Pow(float x, float y) {
    return std::pow(x, y);
}

float nuMath::ATan(float y, float x) {
    return std::atan2(y, x);
}

float nuMath::DecibelToScale(float dB) {
    if (dB == 0.0f) {
        return 1.0f;
    }
    if (dB <= -60.0f) {
        return 0.0f;
    }
    return std::pow(2.0f, dB / 6.0f);
}

float nuMath::LogBase(float base, float value) {
    return std::log10(value) / std::log10(base);
}

void SwapVectors(nuVec3& a, nuVec3& b) {
    std::swap(a, b);
}
