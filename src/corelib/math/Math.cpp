// Scalar helpers of the math library and its small free functions.

#include "corelib/math/Math.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "corelib/math/Matrix.h"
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

float nuMath::Sqrt(float x) {
    return std::sqrt(x);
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

float nuMath::ACos(float x) {
    if (x <= -1.0f) {
        return PI;
    }
    if (x >= 1.0f) {
        return 0.0f;
    }
    return std::acos(x);
}

int nuMath::FloatToBits(float f, int exponentBits, int mantissaBits) {
    const int E = exponentBits;
    const int M = mantissaBits;
    const uint32_t maxBits = ((((1u << (E - 1)) - 1u) << M) | ((1u << M) - 1u));
    const uint32_t minBits = ((((1u << E) - 2u) << M) | 1u);
    const uint32_t signBit = 1u << (E + M);
    const float maxValue = std::ldexp(2.0f - std::ldexp(1.0f, -M), (1 << (E - 1)) - 1);
    const float minValue = std::ldexp(1.0f + std::ldexp(1.0f, -M), -((1 << (E - 1)) - 2));

    if (f >= 0.0f) {
        if (f >= maxValue) {
            return static_cast<int>(maxBits);
        }
        if (f <= minValue) {
            return static_cast<int>(minBits);
        }
    } else if (f < 0.0f) {
        if (f <= -maxValue) {
            return static_cast<int>(maxBits | signBit);
        }
        if (f >= -minValue) {
            return static_cast<int>(minBits | signBit);
        }
    }

    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    const uint32_t magnitude = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent);
    const uint32_t exponentField =
        ((exponent < 0 ? 1u : 0u) << (E - 1)) | (magnitude & ((1u << (E - 1)) - 1u));
    const uint32_t code = ((bits >> 31) << (E + M)) | (exponentField << M) | ((bits & 0x7FFFFF) >> (23 - M));
    return static_cast<int>(code);
}

float nuMath::UnpackFloatBits(int bits, int exponentBits, int mantissaBits) {
    const int e = exponentBits;
    const int m = mantissaBits;
    const uint32_t mantissa = (static_cast<uint32_t>(bits) & ((1u << m) - 1u)) << (23 - m);
    int exponent = (bits >> m) & ((1 << (e - 1)) - 1);
    if ((bits >> (m + e - 1)) & 1) {
        exponent = -exponent;
    }
    const uint32_t sign = static_cast<uint32_t>(bits >> (m + e)) << 31;
    const uint32_t pattern = (static_cast<uint32_t>(exponent + 127) << 23) | mantissa | sign;
    float value;
    std::memcpy(&value, &pattern, sizeof(value));
    return value;
}

void SwapVectors(nuVec3& a, nuVec3& b) {
    std::swap(a, b);
}

//
// Gain conversions
//

float ScaleToDecibels(float scale) {
    if (scale <= 0.0f) {
        return -60.0f;
    }
    return 6.0f * std::log(scale) / std::log(2.0f);
}

float DecibelsToScale(float db) {
    if (db < -60.0f) {
        return 0.0f;
    }
    return std::pow(2.0f, db * 0.16666667f);
}

float Math_ScaleToDecibels(float scale) {
    if (scale <= 0.0f) {
        return -60.0f;
    }
    if (scale == 1.0f) {
        return 0.0f;
    }
    return 6.0f * std::log10(scale) / std::log10(2.0f);
}

//
// Interpolation
//

float Lerp(float a, float b, float t) {
    if (t >= 1.0f) {
        return b;
    }
    if (t <= 0.0f) {
        return a;
    }
    return (b - a) * t + a;
}

float LerpRange(const floatRange_t& range, float t) {
    return Lerp(range.minimum, range.maximum, t);
}

float LerpThree(float a, float b, float c, float t) {
    if (t < 0.5f) {
        return Lerp(a, b, t + t);
    }
    return Lerp(b, c, (t - 0.5f) + (t - 0.5f));
}

float Math_Lerp(float a, float b, float t) {
    if (t <= 0.0f) {
        return a;
    }
    if (t >= 1.0f) {
        return b;
    }
    return (b - a) * t + a;
}

float Math_LerpRange(const floatRange_t& range, float t) {
    return Math_Lerp(range.minimum, range.maximum, t);
}

float Math_Lerp3(float a, float b, float c, float t) {
    if (t <= 0.0f) {
        return a;
    }
    if (t >= 1.0f) {
        return c;
    }
    if (t < 0.5f) {
        const float u = t * 2.0f;
        return u >= 1.0f ? b : (b - a) * u + a;
    }
    const float u = (t - 0.5f) * 2.0f;
    if (u <= 0.0f) {
        return b;
    }
    return u >= 1.0f ? c : (c - b) * u + b;
}

float Math_Frac(float x) {
    // Truncation toward zero, as an integer conversion does in range; beyond it every
    // float is whole, so the fraction is 0 rather than an out-of-range conversion.
    return x - std::trunc(x);
}

//
// Vector and triangle helpers
//

float DistanceSquared(const nuVec3& a, const nuVec3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

float Distance(const nuVec3& a, const nuVec3& b) {
    return std::sqrt(DistanceSquared(a, b));
}

nuVec3 Reflect(const nuVec3& v, const nuVec3& normal) {
    return v - normal * (2.0f * (v * normal));
}

nuPolar3 SphericalFromVector(const nuVec3& v) {
    return nuPolar3(v.Length(), std::atan2(v.y, v.x), std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z));
}

void InterpolateTriangleST(float out[2], const nuVec3& point, const nuVec3& normal, float area,
                           const nuVec3 vertices[3], const float st[3][2]) {
    const nuVec3& p0 = vertices[0];
    const nuVec3& p1 = vertices[1];
    const nuVec3& p2 = vertices[2];
    const float w0 = 0.5f * (normal * (p1 - point).Cross(p2 - point)) / area;
    const float w1 = 0.5f * (normal * (point - p0).Cross(p2 - p0)) / area;
    const float w2 = 0.5f * (normal * (p1 - p0).Cross(point - p0)) / area;
    out[0] = w0 * st[0][0] + w1 * st[1][0] + w2 * st[2][0];
    out[1] = w0 * st[0][1] + w1 * st[1][1] + w2 * st[2][1];
}

void Math_AxisRotation(float angle, int axis, nuMat3& out) {
    out = mat3_identity;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    switch (axis) {
    case 0:
        out = nuMat3(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
        break;
    case 1:
        out = nuMat3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
        break;
    case 2:
        out = nuMat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
        break;
    default:
        break;
    }
}

float Math_DistanceToLine(const nuVec3& point, const nuVec3& dir, const nuVec3& linePoint) {
    return (point - linePoint).Cross(dir).Length() / dir.Length();
}

nuVec3 Math_ProjectOntoLine(const nuVec3& point, const nuVec3& dir, const nuVec3& linePoint) {
    nuVec3 n = dir;
    n.Normalize();
    const float t = (point - linePoint) * n;
    return linePoint + n * t;
}

nuVec3 Math_ClosestPointOnBoxSurface(const nuVec3& point, const nuVec3& boxMin, const nuVec3& boxMax) {
    const bool inside = point.x >= boxMin.x && point.x <= boxMax.x && point.y >= boxMin.y &&
                        point.y <= boxMax.y && point.z >= boxMin.z && point.z <= boxMax.z;
    nuVec3 result = point;
    if (inside) {
        float distance[3];
        float face[3];
        for (int i = 0; i < 3; i++) {
            if (boxMax[i] - point[i] > point[i] - boxMin[i]) {
                distance[i] = point[i] - boxMin[i];
                face[i] = boxMin[i];
            } else {
                distance[i] = boxMax[i] - point[i];
                face[i] = boxMax[i];
            }
        }
        int axis = 0;
        if (distance[1] < distance[axis]) {
            axis = 1;
        }
        if (distance[2] < distance[axis]) {
            axis = 2;
        }
        result[axis] = face[axis];
        return result;
    }
    for (int i = 0; i < 3; i++) {
        if (point[i] < boxMin[i]) {
            result[i] = boxMin[i];
        } else if (point[i] > boxMax[i]) {
            result[i] = boxMax[i];
        }
    }
    return result;
}
