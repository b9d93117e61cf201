// The portable joint and skinning kernels: blending, the two joint conversions, walking a
// hierarchy into model space and back, joint products and vertex skinning. Each sum is
// written out in a fixed order, ((R0·x + R1·y) + R2·z) + T·w per row and the weights of a
// vertex from the first on, because the SSE2 forms repeat exactly these operations.

#include "corelib/simd/SIMD_Generic.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/JointTransform.h"
#include "corelib/geometry/SkinningRecords.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Vector.h"

namespace {

// The nextVertexOffset of a vertex's last weight: one record further on.
constexpr int32_t LAST_WEIGHT = static_cast<int32_t>(sizeof(jointWeight_t));

// The twelve floats of the joint matrix at a byte offset into the joint array.
inline const float* JointAt(const nuJointMat* joints, int32_t offset) {
    return reinterpret_cast<const float*>(reinterpret_cast<const byte*>(joints) + offset);
}

// out = a × b (b applied first); out may be a or b.
inline void JointProduct(float* out, const float* a, const float* b) {
    float r[12];
    for (int row = 0; row < 3; row++) {
        const float a0 = a[row * 4 + 0];
        const float a1 = a[row * 4 + 1];
        const float a2 = a[row * 4 + 2];
        for (int c = 0; c < 4; c++) {
            r[row * 4 + c] = (a0 * b[0 * 4 + c] + a1 * b[1 * 4 + c]) + a2 * b[2 * 4 + c];
        }
        r[row * 4 + 3] = r[row * 4 + 3] + a[row * 4 + 3];
    }
    std::memcpy(out, r, sizeof(r));
}

// The three rows of a joint matrix (or of a nuMat4's upper rows) applied to all four
// components of v.
inline void JointTimesVec4(const float* j, const float* v, float* out) {
    for (int r = 0; r < 3; r++) {
        out[r] = ((j[r * 4 + 0] * v[0] + j[r * 4 + 1] * v[1]) + j[r * 4 + 2] * v[2]) + j[r * 4 + 3] * v[3];
    }
}

inline void SetVec3(nuVec3& dst, const float* v) {
    dst.x = v[0];
    dst.y = v[1];
    dst.z = v[2];
}

// Bounds that grow by points; a NaN never replaces a bound and a tie keeps it, as the
// processor's minimum and maximum instructions do.
struct runningBounds_t {
    float lo[3];
    float hi[3];

    void Start(float lowest, float highest) {
        for (int c = 0; c < 3; c++) {
            lo[c] = lowest;
            hi[c] = highest;
        }
    }
    void Add(const float* p) {
        for (int c = 0; c < 3; c++) {
            lo[c] = p[c] < lo[c] ? p[c] : lo[c];
            hi[c] = p[c] > hi[c] ? p[c] : hi[c];
        }
    }
    void Store(nuVec3& mins, nuVec3& maxs) const {
        SetVec3(mins, lo);
        SetVec3(maxs, hi);
    }
};

inline void BlendJoint(nuJointQuat& joint, const nuJointQuat& blend, float lerp) {
    joint.q.Slerp(joint.q, blend.q, lerp);
    joint.t.Lerp(joint.t, blend.t, lerp);
}

// Position, normal and both tangents of a vertex from M and its four base vectors.
inline void SkinFrame(nuDrawVert& vert, const float* m, const nuVec4* base) {
    float v[3];
    JointTimesVec4(m, base[0].ToFloatPtr(), v);
    SetVec3(vert.position, v);
    JointTimesVec4(m, base[1].ToFloatPtr(), v);
    SetVec3(vert.normal, v);
    JointTimesVec4(m, base[2].ToFloatPtr(), v);
    SetVec3(vert.tangent, v);
    JointTimesVec4(m, base[3].ToFloatPtr(), v);
    SetVec3(vert.bitangent, v);
}

// The compact vertices of the four-weight and one-joint forms, read field by field: the
// records need not be aligned and may end right after the fields a form reads.
inline void ReadCompactPosition(const byte* record, float* p) {
    std::memcpy(p, record + offsetof(compactSkinVert_t, xyz), 3 * sizeof(float));
    p[3] = 1.0f;
}

} // namespace

void nuSIMD_Generic::BlendJoints(nuJointQuat* joints, const nuJointQuat* blendJoints, float lerp,
                                 const int* index, int numJoints) {
    // Four listed joints per pass; each joint's blend depends on nothing else.
    int k = 0;
    for (; k + 4 <= numJoints; k += 4) {
        const int j0 = index[k + 0];
        const int j1 = index[k + 1];
        const int j2 = index[k + 2];
        const int j3 = index[k + 3];
        BlendJoint(joints[j0], blendJoints[j0], lerp);
        BlendJoint(joints[j1], blendJoints[j1], lerp);
        BlendJoint(joints[j2], blendJoints[j2], lerp);
        BlendJoint(joints[j3], blendJoints[j3], lerp);
    }
    for (; k < numJoints; k++) {
        BlendJoint(joints[index[k]], blendJoints[index[k]], lerp);
    }
}

void nuSIMD_Generic::ConvertJointQuatsToJointMats(nuJointMat* jointMats, const nuJointQuat* jointQuats,
                                                  int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        jointMats[i].SetRotation(jointQuats[i].q.ToMat3());
        jointMats[i].SetTranslation(jointQuats[i].t);
    }
}

void nuSIMD_Generic::ConvertJointMatsToJointQuats(nuJointQuat* jointQuats, const nuJointMat* jointMats,
                                                  int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        jointMats[i].ToJointQuat(jointQuats[i]);
        jointQuats[i].w = 0.0f;
    }
}

void nuSIMD_Generic::TransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint,
                                     int lastJoint) {
    for (int i = firstJoint; i <= lastJoint; i++) {
        JointProduct(jointMats[i].ToFloatPtr(), jointMats[parents[i]].ToFloatPtr(),
                     jointMats[i].ToFloatPtr());
    }
}

void nuSIMD_Generic::UntransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint,
                                       int lastJoint) {
    // Children first, so that every parent is still in model space when its children use it.
    for (int i = lastJoint; i >= firstJoint; i--) {
        const float* p = jointMats[parents[i]].ToFloatPtr();
        float* c = jointMats[i].ToFloatPtr();
        const float d[3] = {c[0 * 4 + 3] - p[0 * 4 + 3], c[1 * 4 + 3] - p[1 * 4 + 3],
                            c[2 * 4 + 3] - p[2 * 4 + 3]};
        float r[12];
        for (int row = 0; row < 3; row++) {
            // Row `row` of the transposed parent rotation is its column `row`.
            const float p0 = p[0 * 4 + row];
            const float p1 = p[1 * 4 + row];
            const float p2 = p[2 * 4 + row];
            for (int col = 0; col < 3; col++) {
                r[row * 4 + col] = (p0 * c[0 * 4 + col] + p1 * c[1 * 4 + col]) + p2 * c[2 * 4 + col];
            }
            r[row * 4 + 3] = (p0 * d[0] + p1 * d[1]) + p2 * d[2];
        }
        std::memcpy(c, r, sizeof(r));
    }
}

void nuSIMD_Generic::MultiplyJoints(nuJointMat* result, const nuJointMat* joints1, const nuJointMat* joints2,
                                    int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        JointProduct(result[i].ToFloatPtr(), joints1[i].ToFloatPtr(), joints2[i].ToFloatPtr());
    }
}

void nuSIMD_Generic::TransformVertsNew(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                       const nuJointMat* joints, const nuVec4* base,
                                       const jointWeight_t* weights, int /*numWeights*/) {
    runningBounds_t box;
    box.Start(0.0f, 0.0f);
    int w = 0;
    for (int v = 0; v < numVerts; v++) {
        float pos[3];
        JointTimesVec4(JointAt(joints, weights[w].jointMatOffset), base[w].ToFloatPtr(), pos);
        while (weights[w].nextVertexOffset != LAST_WEIGHT) {
            w++;
            float p[3];
            JointTimesVec4(JointAt(joints, weights[w].jointMatOffset), base[w].ToFloatPtr(), p);
            pos[0] = pos[0] + p[0];
            pos[1] = pos[1] + p[1];
            pos[2] = pos[2] + p[2];
        }
        w++;
        SetVec3(verts[v].position, pos);
        box.Add(pos);
    }
    box.Store(bounds[0], bounds[1]);
}

void nuSIMD_Generic::TransformVertsAndTangents(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                               const nuJointMat* joints, const nuVec4* base,
                                               const jointWeight_t* weights, int /*numWeights*/) {
    runningBounds_t box;
    box.Start(0.0f, 0.0f);
    int w = 0;
    for (int v = 0; v < numVerts; v++) {
        float m[12];
        const float* j = JointAt(joints, weights[w].jointMatOffset);
        for (int i = 0; i < 12; i++) {
            m[i] = weights[w].weight * j[i];
        }
        while (weights[w].nextVertexOffset != LAST_WEIGHT) {
            w++;
            j = JointAt(joints, weights[w].jointMatOffset);
            for (int i = 0; i < 12; i++) {
                m[i] = m[i] + weights[w].weight * j[i];
            }
        }
        w++;
        SkinFrame(verts[v], m, base + 4 * v);
        box.Add(verts[v].position.ToFloatPtr());
    }
    box.Store(bounds[0], bounds[1]);
}

void nuSIMD_Generic::TransformVertsAndTangentsFast(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                                   const nuJointMat* joints, const nuVec4* base,
                                                   const jointWeight_t* weights, int /*numWeights*/) {
    runningBounds_t box;
    box.Start(0.0f, 0.0f);
    const byte* record = reinterpret_cast<const byte*>(weights);
    for (int v = 0; v < numVerts; v++) {
        jointWeight_t first;
        std::memcpy(&first, record, sizeof(first));
        SkinFrame(verts[v], JointAt(joints, first.jointMatOffset), base + 4 * v);
        box.Add(verts[v].position.ToFloatPtr());
        record += first.nextVertexOffset;
    }
    box.Store(bounds[0], bounds[1]);
}

void nuSIMD_Generic::TransformVerts(nuDrawVert* verts, int numVerts, const nuJointMat* joints,
                                    const nuVec4* weights, const int* index, int /*numWeights*/) {
    int w = 0;
    for (int v = 0; v < numVerts; v++) {
        float pos[3];
        JointTimesVec4(JointAt(joints, index[2 * w]), weights[w].ToFloatPtr(), pos);
        while (index[2 * w + 1] == 0) {
            w++;
            float p[3];
            JointTimesVec4(JointAt(joints, index[2 * w]), weights[w].ToFloatPtr(), p);
            pos[0] = pos[0] + p[0];
            pos[1] = pos[1] + p[1];
            pos[2] = pos[2] + p[2];
        }
        w++;
        SetVec3(verts[v].position, pos);
    }
}

void nuSIMD_Generic::MultiplyJointsToMat4s(nuMat4* out, const nuJointMat* jointsA, const nuJointMat* jointsB,
                                           const int* index, int count) {
    for (int i = 0; i < count; i++) {
        const int j = index[i];
        // Rows 0 to 2 of a nuMat4 have the layout of a joint matrix.
        float* o = out[i].ToFloatPtr();
        JointProduct(o, jointsB[j].ToFloatPtr(), jointsA[j].ToFloatPtr());
        o[12] = 0.0f;
        o[13] = 0.0f;
        o[14] = 0.0f;
        o[15] = 1.0f;
    }
}

void nuSIMD_Generic::TransformVertsFourWeights(nuVec4* positions, nuVec3& mins, nuVec3& maxs,
                                               const compactSkinVert_t* verts, int stride, int numVerts,
                                               const nuMat4* joints) {
    runningBounds_t box;
    box.Start(FLT_MAX, -FLT_MAX);
    const byte* record = reinterpret_cast<const byte*>(verts);
    for (int v = 0; v < numVerts; v++, record += stride) {
        float p[4];
        ReadCompactPosition(record, p);
        uint8_t j[4];
        std::memcpy(j, record + offsetof(compactSkinVert_t, jointIndexes), sizeof(j));
        float weight[4];
        std::memcpy(weight, record + offsetof(compactSkinVert_t, jointWeights), sizeof(weight));
        float out[3];
        JointTimesVec4(joints[j[0]].ToFloatPtr(), p, out);
        out[0] = weight[0] * out[0];
        out[1] = weight[0] * out[1];
        out[2] = weight[0] * out[2];
        for (int k = 1; k < 4; k++) {
            float t[3];
            JointTimesVec4(joints[j[k]].ToFloatPtr(), p, t);
            out[0] = out[0] + weight[k] * t[0];
            out[1] = out[1] + weight[k] * t[1];
            out[2] = out[2] + weight[k] * t[2];
        }
        positions[v].x = out[0];
        positions[v].y = out[1];
        positions[v].z = out[2];
        box.Add(out);
    }
    box.Store(mins, maxs);
}

void nuSIMD_Generic::TransformVertsOneJoint(nuVec4* positions, nuVec3& mins, nuVec3& maxs,
                                            const compactSkinVert_t* verts, int stride, int numVerts,
                                            const nuMat4* joints) {
    runningBounds_t box;
    box.Start(FLT_MAX, -FLT_MAX);
    const byte* record = reinterpret_cast<const byte*>(verts);
    for (int v = 0; v < numVerts; v++, record += stride) {
        float p[4];
        ReadCompactPosition(record, p);
        const uint8_t j = record[offsetof(compactSkinVert_t, jointIndexes)];
        float out[3];
        JointTimesVec4(joints[j].ToFloatPtr(), p, out);
        positions[v].x = out[0];
        positions[v].y = out[1];
        positions[v].z = out[2];
        box.Add(out);
    }
    box.Store(mins, maxs);
}
