// Radian Euler angles: range reduction and the axis vectors.

#include "corelib/math/RadianAngles.h"

#include <cmath>

#include "corelib/math/Math.h"
#include "corelib/math/Matrix.h"

nuRadianAngles& nuRadianAngles::Normalize360() {
    for (int i = 0; i < 3; i++) {
        (*this)[i] = std::fmod((*this)[i], nuMath::TWO_PI);
    }
    for (int i = 0; i < 3; i++) {
        if ((*this)[i] < 0.0f) {
            (*this)[i] += nuMath::TWO_PI;
        }
    }
    return *this;
}

nuRadianAngles& nuRadianAngles::Normalize180() {
    for (int i = 0; i < 3; i++) {
        float& a = (*this)[i];
        a = std::fmod(a, nuMath::TWO_PI);
        if (a < -nuMath::PI) {
            a += nuMath::TWO_PI;
        }
        if (a > nuMath::PI) {
            a -= nuMath::TWO_PI;
        }
    }
    return *this;
}

nuVec3 nuRadianAngles::ToForward() const {
    float sp, cp, sy, cy;
    nuMath::SinCos(pitch, sp, cp);
    nuMath::SinCos(yaw, sy, cy);
    return nuVec3(cp * cy, cp * sy, -sp);
}

nuMat3 nuRadianAngles::ToMat3() const {
    float sp, cp, sy, cy, sr, cr;
    nuMath::SinCos(pitch, sp, cp);
    nuMath::SinCos(yaw, sy, cy);
    nuMath::SinCos(roll, sr, cr);
    return nuMat3(cp * cy, cp * sy, -sp, sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp,
                  cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

void nuRadianAngles::ToVectors(nuVec3* forward, nuVec3* right, nuVec3* up) const {
    float sp, cp, sy, cy, sr, cr;
    nuMath::SinCos(pitch, sp, cp);
    nuMath::SinCos(yaw, sy, cy);
    nuMath::SinCos(roll, sr, cr);
    if (forward != nullptr) {
        forward->Set(cp * cy, cp * sy, -sp);
    }
    if (right != nullptr) {
        right->Set(cr * sy - sr * sp * cy, -cr * cy - sr * sp * sy, -sr * cp);
    }
    if (up != nullptr) {
        up->Set(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
    }
}
