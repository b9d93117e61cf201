#pragma once
// nuSIMD_SSE2: the SIMD processor for x86-64, where SSE2 is always there. It overrides the
// dot products against render vertices, planes and packed vectors, the comparisons, the
// bounds of render vertices, the joint products and skinning, the triangle planes of render
// vertices and the shadow caches, each with results identical to the portable code, and
// inherits everything else.

#include "corelib/simd/SIMD_Generic.h"

#if defined(__SSE2__)
#define NU_SIMD_HAVE_SSE2 1

class nuSIMD_SSE2 : public nuSIMD_Generic {
public:
    ~nuSIMD_SSE2() override = default;

    const char* GetName() const override;

    void Dot(float* dst, const nuPlane& constant, const nuDrawVert* src, int count) override;
    void Dot(float* dst, const nuPlane& constant, const nuVec3* src, int count) override;
    void Dot(float* dst, const nuVec3& constant, const nuDrawVert* src, int count) override;
    void Dot(float* dst, const nuVec3& constant, const nuPlane* src, int count) override;
    // The other Dot forms stay the portable ones.
    using nuSIMD_Generic::Dot;

    void CmpGT(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpGT(byte* dst, const float* src, float constant, int count) override;
    void CmpGE(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpGE(byte* dst, const float* src, float constant, int count) override;
    void CmpLT(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpLT(byte* dst, const float* src, float constant, int count) override;
    void CmpLE(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpLE(byte* dst, const float* src, float constant, int count) override;

    void MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, const int* indexes, int count) override;
    void MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, int count) override;
    using nuSIMD_Generic::MinMax;

    // Joints and skinning: joint-matrix rows loaded whole, products formed as sums of rows
    // scaled by broadcast elements, in the portable code's order of operations.
    void ConvertJointQuatsToJointMats(nuJointMat* jointMats, const nuJointQuat* jointQuats,
                                      int numJoints) override;
    void TransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint, int lastJoint) override;
    void MultiplyJoints(nuJointMat* result, const nuJointMat* joints1, const nuJointMat* joints2,
                        int numJoints) override;
    void TransformVertsNew(nuDrawVert* verts, int numVerts, nuBounds& bounds, const nuJointMat* joints,
                           const nuVec4* base, const jointWeight_t* weights, int numWeights) override;
    void TransformVertsAndTangents(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                   const nuJointMat* joints, const nuVec4* base, const jointWeight_t* weights,
                                   int numWeights) override;
    void TransformVertsAndTangentsFast(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                       const nuJointMat* joints, const nuVec4* base,
                                       const jointWeight_t* weights, int numWeights) override;
    void TransformVerts(nuDrawVert* verts, int numVerts, const nuJointMat* joints, const nuVec4* weights,
                        const int* index, int numWeights) override;

    // Triangle planes of render vertices four at a time, and the shadow caches.
    void DeriveTriPlanes(nuPlane* planes, const nuDrawVert* verts, int numVerts, const int* indexes,
                         int numIndexes) override;
    using nuSIMD_Generic::DeriveTriPlanes;
    int CreateShadowCache(nuVec4* vertexCache, int* vertRemap, const nuVec3& lightOrigin,
                          const nuDrawVert* verts, int numVerts) override;
    int CreateVertexProgramShadowCache(nuVec4* vertexCache, const nuDrawVert* verts, int numVerts) override;
};

#endif
