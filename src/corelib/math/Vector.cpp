// The members of the fixed-size vectors that are more than one line.

#include "corelib/math/Vector.h"

#include <cmath>

#include "corelib/math/Matrix.h"

bool nuVec3::FixDegenerateNormal() {
    if (x == 0.0f && y == 0.0f) {
        const float snapped = z > 0.0f ? 1.0f : -1.0f;
        if (z == snapped) {
            return false;
        }
        z = snapped;
        return true;
    }
    if (x == 0.0f && z == 0.0f) {
        const float snapped = y > 0.0f ? 1.0f : -1.0f;
        if (y == snapped) {
            return false;
        }
        y = snapped;
        return true;
    }
    if (y == 0.0f && z == 0.0f) {
        const float snapped = x > 0.0f ? 1.0f : -1.0f;
        if (x == snapped) {
            return false;
        }
        x = snapped;
        return true;
    }
    if (std::fabs(x) == 1.0f) {
        y = z = 0.0f;
        return true;
    }
    if (std::fabs(y) == 1.0f) {
        x = z = 0.0f;
        return true;
    }
    if (std::fabs(z) == 1.0f) {
        x = y = 0.0f;
        return true;
    }
    return false;
}

nuMat3 nuVec3::ToMat3() const {
    nuMat3 m;
    m[0] = *this;
    const float d = x * x + y * y;
    if (d == 0.0f) {
        m[1].Set(1.0f, 0.0f, 0.0f);
    } else {
        const float length = std::sqrt(d);
        m[1].Set(-y / length, x / length, 0.0f);
    }
    m[2] = m[0].Cross(m[1]);
    return m;
}
