#pragma once
// Joint transforms of skeletal animation, in the two forms the animation code and the
// SIMD joint kernels pass around in contiguous arrays: the joint quaternion (rotation and
// translation, eight floats) and the joint matrix (three rows of four floats). Both are
// nothing but their floats so arrays of them can go to the kernels as they are.

#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Vector.h"

class nuJointQuat {
public:
    nuQuat q;
    nuVec3 t;
    float w; // pads the record to eight floats; carries no value

    // Leaves the floats unset, as the arrays the kernels fill expect.
    nuJointQuat() = default;

    const float* ToFloatPtr() const { return q.ToFloatPtr(); }
    float* ToFloatPtr() { return q.ToFloatPtr(); }
};

// Row r holds (R[r][0], R[r][1], R[r][2], T[r]): the matrix maps p to R·p + T, so its
// rotation part is the transpose of the row-vector nuMat3 of the same rotation.
class nuJointMat {
public:
    float mat[3 * 4];

    nuJointMat() = default;

    // m[r][c] of the rotation is stored at row c, column r.
    void SetRotation(const nuMat3& m);
    void SetTranslation(const nuVec3& t);
    // The rotation as a row-vector nuMat3 (the transpose of the stored rows).
    nuMat3 ToMat3() const;
    nuVec3 ToVec3() const { return nuVec3(mat[0 * 4 + 3], mat[1 * 4 + 3], mat[2 * 4 + 3]); }

    // Fills q and t of `jq` from this matrix and returns it; its w is left alone.
    nuJointQuat& ToJointQuat(nuJointQuat& jq) const;

    bool Compare(const nuJointMat& a) const;
    bool Compare(const nuJointMat& a, float epsilon) const;

    const float* ToFloatPtr() const { return mat; }
    float* ToFloatPtr() { return mat; }
};

static_assert(sizeof(nuJointQuat) == 8 * sizeof(float), "joint quaternions are eight floats");
static_assert(sizeof(nuJointMat) == 12 * sizeof(float), "joint matrices are twelve floats");
