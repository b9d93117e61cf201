// The SSE2 joint and skinning kernels. A joint-matrix row is one 16-byte load; a product
// row is the sum of the other matrix's rows scaled by broadcast elements, and a matrix
// applied to a vector is reduced across lanes in the portable code's order, so every value
// equals the portable one to the bit.

#include "corelib/simd/SIMD_SSE2.h"

#if defined(NU_SIMD_HAVE_SSE2)

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/JointTransform.h"
#include "corelib/geometry/SkinningRecords.h"
#include "corelib/simd/SIMD_SSE2Lanes.h"

using nuSSE2::Broadcast;
using nuSSE2::Store3;
using nuSSE2::Transpose;

namespace {

constexpr int32_t LAST_WEIGHT = static_cast<int32_t>(sizeof(jointWeight_t));

inline const float* JointAt(const nuJointMat* joints, int32_t offset) {
    return reinterpret_cast<const float*>(reinterpret_cast<const byte*>(joints) + offset);
}

// Row a of A times B: ((a0·B0 + a1·B1) + a2·B2) + (-0, -0, -0, a3). Adding -0 leaves every
// value as it is, -0 included, so lanes 0 to 2 are the three-term sums of the portable code.
inline __m128 ProductRow(__m128 a, __m128 b0, __m128 b1, __m128 b2) {
    const __m128 laneW = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    const __m128 negativeZeros = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, INT32_MIN, INT32_MIN));
    const __m128 translation = _mm_or_ps(_mm_and_ps(a, laneW), negativeZeros);
    const __m128 sum =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(Broadcast<0>(a), b0), _mm_mul_ps(Broadcast<1>(a), b1)),
                   _mm_mul_ps(Broadcast<2>(a), b2));
    return _mm_add_ps(sum, translation);
}

// out = a × b; everything is loaded before anything is stored, so out may be a or b.
inline void JointProduct(float* out, const float* a, const float* b) {
    const __m128 b0 = _mm_loadu_ps(b);
    const __m128 b1 = _mm_loadu_ps(b + 4);
    const __m128 b2 = _mm_loadu_ps(b + 8);
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    _mm_storeu_ps(out, ProductRow(a0, b0, b1, b2));
    _mm_storeu_ps(out + 4, ProductRow(a1, b0, b1, b2));
    _mm_storeu_ps(out + 8, ProductRow(a2, b0, b1, b2));
}

// Rows 0 to 2 of j applied to all four lanes of v: lane r is ((jr0·x + jr1·y) + jr2·z) + jr3·w.
inline __m128 JointTimesVec4(const float* j, __m128 v) {
    const __m128 p0 = _mm_mul_ps(_mm_loadu_ps(j), v);
    const __m128 p1 = _mm_mul_ps(_mm_loadu_ps(j + 4), v);
    const __m128 p2 = _mm_mul_ps(_mm_loadu_ps(j + 8), v);
    __m128 x, y, z, w;
    Transpose(p0, p1, p2, p2, x, y, z, w);
    return _mm_add_ps(_mm_add_ps(_mm_add_ps(x, y), z), w);
}

// The columns of M (rows m0, m1, m2) in lanes, for applying it to several vectors.
struct jointColumns_t {
    __m128 c0, c1, c2, c3;

    jointColumns_t(__m128 m0, __m128 m1, __m128 m2) { Transpose(m0, m1, m2, m2, c0, c1, c2, c3); }

    __m128 Apply(const nuVec4& vector) const {
        const __m128 v = _mm_loadu_ps(vector.ToFloatPtr());
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, Broadcast<0>(v)), _mm_mul_ps(c1, Broadcast<1>(v))),
                       _mm_mul_ps(c2, Broadcast<2>(v))),
            _mm_mul_ps(c3, Broadcast<3>(v)));
    }
};

// Bounds in two running vectors; MINPS(p, lo) is "p < lo ? p : lo", the portable comparison.
struct laneBounds_t {
    __m128 lo = _mm_setzero_ps();
    __m128 hi = _mm_setzero_ps();

    void Add(__m128 p) {
        lo = _mm_min_ps(p, lo);
        hi = _mm_max_ps(p, hi);
    }
    void Store(nuBounds& bounds) const {
        Store3(bounds[0].ToFloatPtr(), lo);
        Store3(bounds[1].ToFloatPtr(), hi);
    }
};

// Writes the position, the normal and both tangents of a vertex and answers the position.
inline __m128 SkinFrame(nuDrawVert& vert, const jointColumns_t& m, const nuVec4* base) {
    const __m128 position = m.Apply(base[0]);
    Store3(vert.position.ToFloatPtr(), position);
    Store3(vert.normal.ToFloatPtr(), m.Apply(base[1]));
    Store3(vert.tangent.ToFloatPtr(), m.Apply(base[2]));
    Store3(vert.bitangent.ToFloatPtr(), m.Apply(base[3]));
    return position;
}

} // namespace

void nuSIMD_SSE2::ConvertJointQuatsToJointMats(nuJointMat* jointMats, const nuJointQuat* jointQuats,
                                               int numJoints) {
    const __m128 one = _mm_set1_ps(1.0f);
    int i = 0;
    // Four joints per pass, one joint per lane.
    for (; i + 4 <= numJoints; i += 4) {
        const float* q = jointQuats[i].ToFloatPtr();
        __m128 x, y, z, w;
        Transpose(_mm_loadu_ps(q), _mm_loadu_ps(q + 8), _mm_loadu_ps(q + 16), _mm_loadu_ps(q + 24), x, y, z,
                  w);
        __m128 tx, ty, tz, unused;
        Transpose(_mm_loadu_ps(q + 4), _mm_loadu_ps(q + 12), _mm_loadu_ps(q + 20), _mm_loadu_ps(q + 28), tx,
                  ty, tz, unused);

        const __m128 x2 = _mm_add_ps(x, x);
        const __m128 y2 = _mm_add_ps(y, y);
        const __m128 z2 = _mm_add_ps(z, z);
        const __m128 xx = _mm_mul_ps(x, x2);
        const __m128 xy = _mm_mul_ps(x, y2);
        const __m128 xz = _mm_mul_ps(x, z2);
        const __m128 yy = _mm_mul_ps(y, y2);
        const __m128 yz = _mm_mul_ps(y, z2);
        const __m128 zz = _mm_mul_ps(z, z2);
        const __m128 wx = _mm_mul_ps(w, x2);
        const __m128 wy = _mm_mul_ps(w, y2);
        const __m128 wz = _mm_mul_ps(w, z2);

        __m128 rows[4][3];
        Transpose(_mm_sub_ps(one, _mm_add_ps(yy, zz)), _mm_add_ps(xy, wz), _mm_sub_ps(xz, wy), tx, rows[0][0],
                  rows[1][0], rows[2][0], rows[3][0]);
        Transpose(_mm_sub_ps(xy, wz), _mm_sub_ps(one, _mm_add_ps(xx, zz)), _mm_add_ps(yz, wx), ty, rows[0][1],
                  rows[1][1], rows[2][1], rows[3][1]);
        Transpose(_mm_add_ps(xz, wy), _mm_sub_ps(yz, wx), _mm_sub_ps(one, _mm_add_ps(xx, yy)), tz, rows[0][2],
                  rows[1][2], rows[2][2], rows[3][2]);
        for (int k = 0; k < 4; k++) {
            float* m = jointMats[i + k].ToFloatPtr();
            _mm_storeu_ps(m, rows[k][0]);
            _mm_storeu_ps(m + 4, rows[k][1]);
            _mm_storeu_ps(m + 8, rows[k][2]);
        }
    }
    if (i < numJoints) {
        nuSIMD_Generic::ConvertJointQuatsToJointMats(jointMats + i, jointQuats + i, numJoints - i);
    }
}

void nuSIMD_SSE2::TransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint, int lastJoint) {
    for (int i = firstJoint; i <= lastJoint; i++) {
        JointProduct(jointMats[i].ToFloatPtr(), jointMats[parents[i]].ToFloatPtr(),
                     jointMats[i].ToFloatPtr());
    }
}

void nuSIMD_SSE2::MultiplyJoints(nuJointMat* result, const nuJointMat* joints1, const nuJointMat* joints2,
                                 int numJoints) {
    for (int i = 0; i < numJoints; i++) {
        JointProduct(result[i].ToFloatPtr(), joints1[i].ToFloatPtr(), joints2[i].ToFloatPtr());
    }
}

void nuSIMD_SSE2::TransformVertsNew(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                    const nuJointMat* joints, const nuVec4* base,
                                    const jointWeight_t* weights, int /*numWeights*/) {
    laneBounds_t box;
    int w = 0;
    for (int v = 0; v < numVerts; v++) {
        __m128 position =
            JointTimesVec4(JointAt(joints, weights[w].jointMatOffset), _mm_loadu_ps(base[w].ToFloatPtr()));
        while (weights[w].nextVertexOffset != LAST_WEIGHT) {
            w++;
            position = _mm_add_ps(position, JointTimesVec4(JointAt(joints, weights[w].jointMatOffset),
                                                           _mm_loadu_ps(base[w].ToFloatPtr())));
        }
        w++;
        Store3(verts[v].position.ToFloatPtr(), position);
        box.Add(position);
    }
    box.Store(bounds);
}

void nuSIMD_SSE2::TransformVertsAndTangents(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                            const nuJointMat* joints, const nuVec4* base,
                                            const jointWeight_t* weights, int /*numWeights*/) {
    laneBounds_t box;
    int w = 0;
    for (int v = 0; v < numVerts; v++) {
        const float* j = JointAt(joints, weights[w].jointMatOffset);
        __m128 weight = _mm_set1_ps(weights[w].weight);
        __m128 m0 = _mm_mul_ps(weight, _mm_loadu_ps(j));
        __m128 m1 = _mm_mul_ps(weight, _mm_loadu_ps(j + 4));
        __m128 m2 = _mm_mul_ps(weight, _mm_loadu_ps(j + 8));
        while (weights[w].nextVertexOffset != LAST_WEIGHT) {
            w++;
            j = JointAt(joints, weights[w].jointMatOffset);
            weight = _mm_set1_ps(weights[w].weight);
            m0 = _mm_add_ps(m0, _mm_mul_ps(weight, _mm_loadu_ps(j)));
            m1 = _mm_add_ps(m1, _mm_mul_ps(weight, _mm_loadu_ps(j + 4)));
            m2 = _mm_add_ps(m2, _mm_mul_ps(weight, _mm_loadu_ps(j + 8)));
        }
        w++;
        box.Add(SkinFrame(verts[v], jointColumns_t(m0, m1, m2), base + 4 * v));
    }
    box.Store(bounds);
}

void nuSIMD_SSE2::TransformVertsAndTangentsFast(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                                const nuJointMat* joints, const nuVec4* base,
                                                const jointWeight_t* weights, int /*numWeights*/) {
    laneBounds_t box;
    const byte* record = reinterpret_cast<const byte*>(weights);
    for (int v = 0; v < numVerts; v++) {
        jointWeight_t first;
        std::memcpy(&first, record, sizeof(first));
        const float* j = JointAt(joints, first.jointMatOffset);
        const jointColumns_t m(_mm_loadu_ps(j), _mm_loadu_ps(j + 4), _mm_loadu_ps(j + 8));
        box.Add(SkinFrame(verts[v], m, base + 4 * v));
        record += first.nextVertexOffset;
    }
    box.Store(bounds);
}

void nuSIMD_SSE2::TransformVerts(nuDrawVert* verts, int numVerts, const nuJointMat* joints,
                                 const nuVec4* weights, const int* index, int /*numWeights*/) {
    int w = 0;
    for (int v = 0; v < numVerts; v++) {
        __m128 position =
            JointTimesVec4(JointAt(joints, index[2 * w]), _mm_loadu_ps(weights[w].ToFloatPtr()));
        while (index[2 * w + 1] == 0) {
            w++;
            position = _mm_add_ps(position, JointTimesVec4(JointAt(joints, index[2 * w]),
                                                           _mm_loadu_ps(weights[w].ToFloatPtr())));
        }
        w++;
        Store3(verts[v].position.ToFloatPtr(), position);
    }
}

#endif
