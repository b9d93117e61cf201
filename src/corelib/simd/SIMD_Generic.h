#pragma once
// nuSIMD_Generic: the portable SIMD processor. Every kernel is plain code, and its
// results are the reference that the specialized processors match.

#include "corelib/simd/SIMD.h"

class nuSIMD_Generic : public nuSIMDProcessor {
public:
    const char* GetName() const override;
    void Add(float* dst, const float* src0, const float* src1, int count) override;
    void Add(float* dst, float constant, const float* src, int count) override;
    void Sub(float* dst, const float* src0, const float* src1, int count) override;
    void Sub(float* dst, float constant, const float* src, int count) override;
    void Mul(float* dst, const float* src0, const float* src1, int count) override;
    void Mul(float* dst, float constant, const float* src, int count) override;
    void Div(float* dst, const float* src0, const float* src1, int count) override;
    void Div(float* dst, float constant, const float* src, int count) override;
    void MulAdd(float* dst, const float* src0, const float* src1, int count) override;
    void MulAdd(float* dst, float constant, const float* src, int count) override;
    void MulSub(float* dst, const float* src0, const float* src1, int count) override;
    void MulSub(float* dst, float constant, const float* src, int count) override;
    void Dot(float* dst, const nuPlane& constant, const nuVec4* src, int count) override;
    void Dot(float* dst, const nuVec3& constant, const nuVec4* src, int count) override;
    void Dot(float& dot, const float* src0, const float* src1, int count) override;
    void Dot(float* dst, const nuVec3* src0, const nuVec3* src1, int count) override;
    void Dot(float* dst, const nuPlane& constant, const nuDrawVert* src, int count) override;
    void Dot(float* dst, const nuPlane& constant, const nuPlane* src, int count) override;
    void Dot(float* dst, const nuPlane& constant, const nuVec3* src, int count) override;
    void Dot(float* dst, const nuVec3& constant, const nuDrawVert* src, int count) override;
    void Dot(float* dst, const nuVec3& constant, const nuPlane* src, int count) override;
    void Dot(float* dst, const nuVec3& constant, const nuVec3* src, int count) override;
    void CmpGT(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpGT(byte* dst, const float* src, float constant, int count) override;
    void CmpGE(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpGE(byte* dst, const float* src, float constant, int count) override;
    void CmpLT(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpLT(byte* dst, const float* src, float constant, int count) override;
    void CmpLE(byte* dst, byte bitNum, const float* src, float constant, int count) override;
    void CmpLE(byte* dst, const float* src, float constant, int count) override;
    void MinMax(nuVec3& min, nuVec3& max, const nuVec4* src, const int* indexes, int count) override;
    void MinMax(nuVec3& min, nuVec3& max, const nuVec4* src, int count) override;
    void MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, const int* indexes, int count) override;
    void MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, int count) override;
    void MinMax(nuVec3& min, nuVec3& max, const nuVec3* src, int count) override;
    void MinMax(nuVec2& min, nuVec2& max, const nuVec2* src, int count) override;
    void MinMax(float& min, float& max, const float* src, int count) override;
    void Clamp(float* dst, const float* src, float min, float max, int count) override;
    void ClampMin(float* dst, const float* src, float min, int count) override;
    void ClampMax(float* dst, const float* src, float max, int count) override;
    void Memcpy(void* dst, const void* src, int count) override;
    void Memset(void* dst, int val, int count) override;
    void VecX_Zero(float* dst, int count) override;
    void VecX_Negate(float* dst, int count) override;
    void VecX_Copy(float* dst, const float* src, int count) override;
    void VecX_Add(float* dst, const float* src0, const float* src1, int count) override;
    void VecX_Sub(float* dst, const float* src0, const float* src1, int count) override;
    void VecX_Mul(float* dst, const float* src, float constant, int count) override;
    void VecX_AddAssign(float* dst, const float* src, int count) override;
    void VecX_SubAssign(float* dst, const float* src, int count) override;
    void VecX_MulAssign(float* dst, float constant, int count) override;
    void MatX_MultiplyVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_MultiplyAddVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_MultiplySubVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_TransposeMulAddVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_TransposeMulSubVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_MultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) override;
    void MatX_TransMultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) override;
    void MatX_LowerTriangularSolve(const nuMatX& lower, float* x, const float* b, int n, int skip) override;
    void MatX_LowerTriangularSolveT(const nuMatX& lower, float* x, const float* b, int n) override;
    bool MatX_LDLTFactor(nuMatX& mat, nuVecX& invDiagonal, int n) override;
    void BlendJoints(nuJointQuat* joints, const nuJointQuat* blendJoints, float lerp, const int* index,
                     int numJoints) override;
    void ConvertJointQuatsToJointMats(nuJointMat* jointMats, const nuJointQuat* jointQuats,
                                      int numJoints) override;
    void ConvertJointMatsToJointQuats(nuJointQuat* jointQuats, const nuJointMat* jointMats,
                                      int numJoints) override;
    void TransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint, int lastJoint) override;
    void UntransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint, int lastJoint) override;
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
    void TracePointCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes,
                        const nuVec4* positions, int numVerts) override;
    void TracePointCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes,
                        const nuDrawVert* verts, int numVerts) override;
    void DecalPointCull(byte* cullBits, const nuPlane* planes, const nuVec4* points, int count) override;
    void DecalPointCull(byte* cullBits, const nuPlane* planes, const nuDrawVert* verts, int count) override;
    void OverlayPointCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes, const nuVec4* points,
                          int count) override;
    void OverlayPointCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes, const nuDrawVert* verts,
                          int count) override;
    void DeriveTriPlanes(nuPlane* planes, const nuVec4* points, int numVerts, const uint16_t* indexes,
                         int numIndexes) override;
    void DeriveTriPlanes(nuPlane* planes, const nuVec4* points, int numVerts, const int* indexes,
                         int numIndexes) override;
    void DeriveTriPlanes(nuPlane* planes, const nuDrawVert* verts, int numVerts, const int* indexes,
                         int numIndexes) override;
    void DeriveTangents(nuPlane* planes, nuDrawVert* verts, int numVerts, const int* indexes,
                        int numIndexes) override;
    void DeriveUnsmoothedTangents(nuDrawVert* verts, const dominantTri_t* dominantTris,
                                  int numVerts) override;
    void NormalizeTangents(nuDrawVert* verts, int numVerts) override;
    void CreateTextureSpaceLightVectors(nuVec3* lightVectors, const nuVec3& lightOrigin,
                                        const nuDrawVert* verts, int numVerts, const int* indexes,
                                        int numIndexes) override;
    void CreateSpecularTextureCoords(nuVec4* texCoords, const nuVec3& lightOrigin, const nuVec3& viewOrigin,
                                     const nuDrawVert* verts, int numVerts, const int* indexes,
                                     int numIndexes) override;
    int CreateShadowCache(nuVec4* vertexCache, int* vertRemap, const nuVec3& lightOrigin,
                          const nuDrawVert* verts, int numVerts) override;
    int CreateVertexProgramShadowCache(nuVec4* vertexCache, const nuDrawVert* verts, int numVerts) override;
    int CountFacing(const byte* facing, int numFaces) override;
    int MarkCulledTrianglesFacing(byte* facing, int numFaces, const int* indexes,
                                  const byte* cullBits) override;
    int CreateSilShadowIndexes(int* shadowIndexes, const byte* facing, const silEdge_t* silEdges,
                               int numSilEdges) override;
    int CreateCapShadowIndexes(int* shadowIndexes, const byte* facing, const int* indexes,
                               int numIndexes) override;
    void UpSamplePCMTo44kHz(float* dest, const short* pcm, int numSamples, int kHz, int numChannels) override;
    void UpSampleOGGTo44kHz(float* dest, const float* const* ogg, int numSamples, int kHz,
                            int numChannels) override;
    void MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, int numSamples, const float lastV[2],
                                const float currentV[2]) override;
    void MixSoundTwoSpeakerMonoUnitGain(float* mixBuffer, const float* samples) override;
    void MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, int numSamples,
                                  const float lastV[2], const float currentV[2]) override;
    void MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, int numSamples, const float lastV[6],
                                const float currentV[6]) override;
    void MixSoundSixSpeakerMonoUnitGain(float* mixBuffer, const float* samples) override;
    void MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, int numSamples,
                                  const float lastV[6], const float currentV[6]) override;
    void MixedSoundToSamples(short* samples, const float* mixBuffer, int numSamples) override;
    void TransformVerts(nuDrawVert* verts, int numVerts, const nuJointMat* joints, const nuVec4* weights,
                        const int* index, int numWeights) override;
    void MultiplyJointsToMat4s(nuMat4* out, const nuJointMat* jointsA, const nuJointMat* jointsB,
                               const int* index, int count) override;
    void TransformVertsFourWeights(nuVec4* positions, nuVec3& mins, nuVec3& maxs,
                                   const compactSkinVert_t* verts, int stride, int numVerts,
                                   const nuMat4* joints) override;
    void TransformVertsOneJoint(nuVec4* positions, nuVec3& mins, nuVec3& maxs, const compactSkinVert_t* verts,
                                int stride, int numVerts, const nuMat4* joints) override;
};
