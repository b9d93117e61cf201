// Joint matrices: setting and reading their parts, and the conversion to a joint
// quaternion that the animation code and the SIMD joint kernels apply per joint.

#include "corelib/geometry/JointTransform.h"

#include <cmath>

void nuJointMat::SetRotation(const nuMat3& m) {
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            mat[r * 4 + c] = m[c][r];
        }
    }
}

void nuJointMat::SetTranslation(const nuVec3& t) {
    mat[0 * 4 + 3] = t.x;
    mat[1 * 4 + 3] = t.y;
    mat[2 * 4 + 3] = t.z;
}

nuMat3 nuJointMat::ToMat3() const {
    return nuMat3(mat[0 * 4 + 0], mat[1 * 4 + 0], mat[2 * 4 + 0], mat[0 * 4 + 1], mat[1 * 4 + 1],
                  mat[2 * 4 + 1], mat[0 * 4 + 2], mat[1 * 4 + 2], mat[2 * 4 + 2]);
}

nuJointQuat& nuJointMat::ToJointQuat(nuJointQuat& jq) const {
    const float* m = mat;
    const auto at = [m](int r, int c) { return m[r * 4 + c]; };

    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    if (trace > 0.0f) {
        const float t = trace + 1.0f;
        const float s = 0.5f / std::sqrt(t);
        jq.q.w = s * t;
        jq.q.x = (at(1, 2) - at(2, 1)) * s;
        jq.q.y = (at(2, 0) - at(0, 2)) * s;
        jq.q.z = (at(0, 1) - at(1, 0)) * s;
    } else {
        // Build from the largest diagonal element, which keeps the root well away from 0.
        static const int next[3] = {1, 2, 0};
        int i = 0;
        if (at(1, 1) > at(0, 0)) {
            i = 1;
        }
        if (at(2, 2) > at(i, i)) {
            i = 2;
        }
        const int j = next[i];
        const int k = next[j];
        const float t = at(i, i) - (at(k, k) + at(j, j)) + 1.0f;
        const float s = 0.5f / std::sqrt(t);
        jq.q[i] = s * t;
        jq.q.w = (at(j, k) - at(k, j)) * s;
        jq.q[j] = (at(i, j) + at(j, i)) * s;
        jq.q[k] = (at(i, k) + at(k, i)) * s;
    }
    jq.t.Set(at(0, 3), at(1, 3), at(2, 3));
    return jq;
}

bool nuJointMat::Compare(const nuJointMat& a) const {
    for (int i = 0; i < 12; i++) {
        if (mat[i] != a.mat[i]) {
            return false;
        }
    }
    return true;
}

bool nuJointMat::Compare(const nuJointMat& a, float epsilon) const {
    for (int i = 0; i < 12; i++) {
        if (std::fabs(mat[i] - a.mat[i]) > epsilon) {
            return false;
        }
    }
    return true;
}
