#pragma once
// The SIMD processor: one abstract interface of array kernels, reached through the
// module-wide pointer `currentSIMD`. Each deliverable carries its own processors: the
// portable nuSIMD_Generic (SIMD_Generic.h) and, on x86-64, nuSIMD_SSE2 (SIMD_SSE2.h),
// which overrides some kernels and gives the same results for them.
//
// Common rules of every kernel: no state, plain pointers and int counts, nothing written
// for a count of 0 or less (except where a result is defined for it), no alignment or
// padding needed. dst may be the very array of a source; other overlaps are not
// supported. Cleared bounds hold 1e30 (minimum) and -1e30 (maximum).
//
// The order of the operations below is the order of the virtual table, which every
// module relies on; new operations go in their place in that order, never at the end.

#include <cstdint>

#include "corelib/Defines.h"

class nuVec2;
class nuVec3;
class nuVec4;
class nuPlane;
class nuDrawVert;
class nuVecX;
class nuMatX;
class nuMat4;
class nuBounds;
class nuJointQuat;
class nuJointMat;
struct jointWeight_t;
struct compactSkinVert_t;
struct silEdge_t;
struct dominantTri_t;

class nuSIMDProcessor {
public:
    nuSIMDProcessor() = default;
    virtual ~nuSIMDProcessor() = default;

    nuSIMDProcessor(const nuSIMDProcessor&) = delete;
    nuSIMDProcessor& operator=(const nuSIMDProcessor&) = delete;

    // "generic code" or "SSE2"; other code compares the latter byte for byte.
    virtual const char* GetName() const = 0;

    //
    // Element-wise arithmetic. The constant forms of Sub, Mul, Div, MulAdd and MulSub
    // evaluate in double and round once; everything else is single precision in the
    // order of the formula.
    //
    virtual void Add(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void Add(float* dst, float constant, const float* src, int count) = 0;
    virtual void Sub(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void Sub(float* dst, float constant, const float* src, int count) = 0;
    virtual void Mul(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void Mul(float* dst, float constant, const float* src, int count) = 0;
    virtual void Div(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void Div(float* dst, float constant, const float* src, int count) = 0;
    virtual void MulAdd(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void MulAdd(float* dst, float constant, const float* src, int count) = 0;
    virtual void MulSub(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void MulSub(float* dst, float constant, const float* src, int count) = 0;

    //
    // Dot products, ((x·x' + y·y') + z·z') + w-term in single precision. nuVec4 arrays are
    // positions: their fourth component is not read.
    //
    virtual void Dot(float* dst, const nuPlane& constant, const nuVec4* src, int count) = 0;
    virtual void Dot(float* dst, const nuVec3& constant, const nuVec4* src, int count) = 0;
    // Σ src0[i]·src1[i]: single precision below 4 terms, four double accumulators from 4
    // on; 0 for count 0.
    virtual void Dot(float& dot, const float* src0, const float* src1, int count) = 0;
    virtual void Dot(float* dst, const nuVec3* src0, const nuVec3* src1, int count) = 0;
    virtual void Dot(float* dst, const nuPlane& constant, const nuDrawVert* src, int count) = 0;
    // normal · normal + d·d.
    virtual void Dot(float* dst, const nuPlane& constant, const nuPlane* src, int count) = 0;
    virtual void Dot(float* dst, const nuPlane& constant, const nuVec3* src, int count) = 0;
    virtual void Dot(float* dst, const nuVec3& constant, const nuDrawVert* src, int count) = 0;
    // constant · normal + d.
    virtual void Dot(float* dst, const nuVec3& constant, const nuPlane* src, int count) = 0;
    virtual void Dot(float* dst, const nuVec3& constant, const nuVec3* src, int count) = 0;

    //
    // Ordered comparisons against a constant (false for NaN, -0 equals +0). The plain forms
    // store 0 or 1; the bit forms OR 1 << bitNum (0 to 7) where the comparison holds.
    //
    virtual void CmpGT(byte* dst, byte bitNum, const float* src, float constant, int count) = 0;
    virtual void CmpGT(byte* dst, const float* src, float constant, int count) = 0;
    virtual void CmpGE(byte* dst, byte bitNum, const float* src, float constant, int count) = 0;
    virtual void CmpGE(byte* dst, const float* src, float constant, int count) = 0;
    virtual void CmpLT(byte* dst, byte bitNum, const float* src, float constant, int count) = 0;
    virtual void CmpLT(byte* dst, const float* src, float constant, int count) = 0;
    virtual void CmpLE(byte* dst, byte bitNum, const float* src, float constant, int count) = 0;
    virtual void CmpLE(byte* dst, const float* src, float constant, int count) = 0;

    //
    // Bounds, starting from 1e30 / -1e30. A NaN never replaces a bound; of -0 and +0 the
    // one met first stays.
    //
    virtual void MinMax(nuVec3& min, nuVec3& max, const nuVec4* src, const int* indexes, int count) = 0;
    virtual void MinMax(nuVec3& min, nuVec3& max, const nuVec4* src, int count) = 0;
    virtual void MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, const int* indexes, int count) = 0;
    virtual void MinMax(nuVec3& min, nuVec3& max, const nuDrawVert* src, int count) = 0;
    virtual void MinMax(nuVec3& min, nuVec3& max, const nuVec3* src, int count) = 0;
    virtual void MinMax(nuVec2& min, nuVec2& max, const nuVec2* src, int count) = 0;
    virtual void MinMax(float& min, float& max, const float* src, int count) = 0;

    // The lower limit is tested first; NaN passes through.
    virtual void Clamp(float* dst, const float* src, float min, float max, int count) = 0;
    virtual void ClampMin(float* dst, const float* src, float min, int count) = 0;
    virtual void ClampMax(float* dst, const float* src, float max, int count) = 0;

    // Byte copy (disjoint arrays) and fill with the low byte of val; counts in bytes.
    virtual void Memcpy(void* dst, const void* src, int count) = 0;
    virtual void Memset(void* dst, int val, int count) = 0;

    //
    // Storage kernels of the dynamic vectors and matrices; counts are element counts.
    //
    virtual void VecX_Zero(float* dst, int count) = 0;   // dst[i] = +0
    virtual void VecX_Negate(float* dst, int count) = 0; // sign bit flipped, NaN included
    virtual void VecX_Copy(float* dst, const float* src, int count) = 0;
    virtual void VecX_Add(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void VecX_Sub(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void VecX_Mul(float* dst, const float* src, float constant, int count) = 0;
    virtual void VecX_AddAssign(float* dst, const float* src, int count) = 0;
    virtual void VecX_SubAssign(float* dst, const float* src, int count) = 0;
    virtual void VecX_MulAssign(float* dst, float constant, int count) = 0; // dst[i] *= constant

    //
    // Dense-matrix kernels. Destinations are sized by the caller and share no storage with
    // an operand; nothing is resized. Matrix-vector sums are single precision; matrix-matrix
    // sums are single precision for inner dimensions up to 6 and accumulated in double
    // beyond.
    //
    virtual void MatX_MultiplyVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_MultiplyAddVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_MultiplySubVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_TransposeMulAddVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_TransposeMulSubVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_MultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) = 0;
    virtual void MatX_TransMultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) = 0;
    // Solves L·x = b for x[skip … n-1] with the unit lower triangle stored below the
    // diagonal of `lower` (diagonal and upper part never read). x and b may be one array.
    virtual void MatX_LowerTriangularSolve(const nuMatX& lower, float* x, const float* b, int n,
                                           int skip) = 0;
    // Solves Lᵀ·x = b for x[0 … n-1], the same storage rules.
    virtual void MatX_LowerTriangularSolveT(const nuMatX& lower, float* x, const float* b, int n) = 0;
    // Factors the leading n×n block (lower triangle read) in place as L·D·Lᵀ: D on the
    // diagonal, L below it, 1/D into invDiagonal. False at an exact zero pivot, with the
    // rows before it factored and the rest untouched.
    virtual bool MatX_LDLTFactor(nuMatX& mat, nuVecX& invDiagonal, int n) = 0;

    //
    // Joints and skinning. A joint matrix maps p to R·p + T; A × B applies B first. Weights
    // address joint matrices by byte offset and mark the end of each vertex themselves
    // (nextVertexOffset 12, or a non-zero flag in the index pairs), so no per-vertex weight
    // counts are passed; numWeights is not read.
    //
    // Listed joints slerp their rotation and lerp their translation toward blendJoints.
    virtual void BlendJoints(nuJointQuat* joints, const nuJointQuat* blendJoints, float lerp,
                             const int* index, int numJoints) = 0;
    virtual void ConvertJointQuatsToJointMats(nuJointMat* jointMats, const nuJointQuat* jointQuats,
                                              int numJoints) = 0;
    // The w float of each joint quaternion is set to 0.
    virtual void ConvertJointMatsToJointQuats(nuJointQuat* jointQuats, const nuJointMat* jointMats,
                                              int numJoints) = 0;
    // jointMats[i] = jointMats[parents[i]] × jointMats[i] for i = firstJoint … lastJoint;
    // parents come before their children.
    virtual void TransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint,
                                 int lastJoint) = 0;
    // The inverse for rigid parents, from lastJoint down to firstJoint.
    virtual void UntransformJoints(nuJointMat* jointMats, const int* parents, int firstJoint,
                                   int lastJoint) = 0;
    // result[i] = joints1[i] × joints2[i]; result overlaps neither input.
    virtual void MultiplyJoints(nuJointMat* result, const nuJointMat* joints1, const nuJointMat* joints2,
                                int numJoints) = 0;
    // Positions Σ J·base over each vertex's weights (one base vector per weight, carrying the
    // weight); the bounds start at the zero box, so they always contain the origin.
    virtual void TransformVertsNew(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                   const nuJointMat* joints, const nuVec4* base, const jointWeight_t* weights,
                                   int numWeights) = 0;
    // M = Σ weight·J per vertex applied to its four base vectors (position, normal, first and
    // second tangent); nothing is renormalized.
    virtual void TransformVertsAndTangents(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                           const nuJointMat* joints, const nuVec4* base,
                                           const jointWeight_t* weights, int numWeights) = 0;
    // As above with only the joint of each vertex's first weight, unweighted.
    virtual void TransformVertsAndTangentsFast(nuDrawVert* verts, int numVerts, nuBounds& bounds,
                                               const nuJointMat* joints, const nuVec4* base,
                                               const jointWeight_t* weights, int numWeights) = 0;

    //
    // Culling against planes. Bits are sign bits of distances ((a·x + b·y) + c·z) + d, so a
    // distance of -0 counts as behind a plane.
    //
    // Four planes widened by radius: bit k set when a point is in front of plane k or less
    // than radius behind it, bit 4 + k when it is less than radius in front or behind it.
    // totalOr is the OR of all bytes (0 for no points).
    virtual void TracePointCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes,
                                const nuVec4* positions, int numVerts) = 0;
    virtual void TracePointCull(byte* cullBits, byte& totalOr, float radius, const nuPlane* planes,
                                const nuDrawVert* verts, int numVerts) = 0;
    // Six planes: bit k set when the point is on the front side of plane k (+0 included).
    virtual void DecalPointCull(byte* cullBits, const nuPlane* planes, const nuVec4* points, int count) = 0;
    virtual void DecalPointCull(byte* cullBits, const nuPlane* planes, const nuDrawVert* verts,
                                int count) = 0;
    // (s, t) = the distances from the two planes, always written; bits 0 to 3 set when
    // s < 0, t < 0, s > 1, t > 1.
    virtual void OverlayPointCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes,
                                  const nuVec4* points, int count) = 0;
    virtual void OverlayPointCull(byte* cullBits, nuVec2* texCoords, const nuPlane* planes,
                                  const nuDrawVert* verts, int count) = 0;

    //
    // Triangle planes, tangent frames, light vectors and shadow caches. Normalization uses
    // the fast inverse square root (one Newton step), so a zero vector stays zero. numVerts
    // of DeriveTriPlanes is not read.
    //
    virtual void DeriveTriPlanes(nuPlane* planes, const nuVec4* points, int numVerts, const uint16_t* indexes,
                                 int numIndexes) = 0;
    virtual void DeriveTriPlanes(nuPlane* planes, const nuVec4* points, int numVerts, const int* indexes,
                                 int numIndexes) = 0;
    virtual void DeriveTriPlanes(nuPlane* planes, const nuDrawVert* verts, int numVerts, const int* indexes,
                                 int numIndexes) = 0;
    // Triangle planes, and at every referenced vertex the sum of the unit normals and
    // tangents of its triangles; unreferenced vertices keep their frames.
    virtual void DeriveTangents(nuPlane* planes, nuDrawVert* verts, int numVerts, const int* indexes,
                                int numIndexes) = 0;
    virtual void DeriveUnsmoothedTangents(nuDrawVert* verts, const dominantTri_t* dominantTris,
                                          int numVerts) = 0;
    // Unit normal, then each tangent made orthogonal to it and unit length.
    virtual void NormalizeTangents(nuDrawVert* verts, int numVerts) = 0;
    // For referenced vertices only: (L · first tangent, L · second tangent, L · normal) with
    // L = lightOrigin - position.
    virtual void CreateTextureSpaceLightVectors(nuVec3* lightVectors, const nuVec3& lightOrigin,
                                                const nuDrawVert* verts, int numVerts, const int* indexes,
                                                int numIndexes) = 0;
    // For referenced vertices only: the half-angle vector in texture space, w = 1.
    virtual void CreateSpecularTextureCoords(nuVec4* texCoords, const nuVec3& lightOrigin,
                                             const nuVec3& viewOrigin, const nuDrawVert* verts, int numVerts,
                                             const int* indexes, int numIndexes) = 0;
    // Every vertex whose vertRemap entry is 0 gets (x, y, z, 1) and (position - light, 0) at
    // entries j and j + 1, and vertRemap becomes j; answers the entries written.
    virtual int CreateShadowCache(nuVec4* vertexCache, int* vertRemap, const nuVec3& lightOrigin,
                                  const nuDrawVert* verts, int numVerts) = 0;
    // (x, y, z, 1) and (x, y, z, 0) for every vertex; answers 2 · numVerts.
    virtual int CreateVertexProgramShadowCache(nuVec4* vertexCache, const nuDrawVert* verts,
                                               int numVerts) = 0;

    //
    // Shadow-volume indexes over a cache of two entries per vertex (2v near, 2v + 1 far);
    // facing flags are 0 or 1 and are XORed into entry numbers. shadowIndexes holds six
    // entries per edge or triangle.
    //
    virtual int CountFacing(const byte* facing, int numFaces) = 0;
    // Marks triangles whose three vertices share a cull bit as facing; answers the count of
    // facing triangles.
    virtual int MarkCulledTrianglesFacing(byte* facing, int numFaces, const int* indexes,
                                          const byte* cullBits) = 0;
    virtual int CreateSilShadowIndexes(int* shadowIndexes, const byte* facing, const silEdge_t* silEdges,
                                       int numSilEdges) = 0;
    virtual int CreateCapShadowIndexes(int* shadowIndexes, const byte* facing, const int* indexes,
                                       int numIndexes) = 0;

    //
    // Software sound mixing: samples on the 16-bit scale, mix buffers of 4096 interleaved
    // frames of two or six floats. The mixers always mix 4096 frames, whatever numSamples
    // says; the volume ramps from lastV by (currentV - lastV) / 4096 after each frame.
    //
    // pcm or decoded OGG (planar, -1 to 1) repeated up to 44.1 kHz; numChannels 1 is mono,
    // any other value two channels; numSamples counts samples over all channels. Rates
    // other than 11025, 22050 and 44100 write nothing.
    virtual void UpSamplePCMTo44kHz(float* dest, const short* pcm, int numSamples, int kHz,
                                    int numChannels) = 0;
    virtual void UpSampleOGGTo44kHz(float* dest, const float* const* ogg, int numSamples, int kHz,
                                    int numChannels) = 0;
    virtual void MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, int numSamples,
                                        const float lastV[2], const float currentV[2]) = 0;
    virtual void MixSoundTwoSpeakerMonoUnitGain(float* mixBuffer, const float* samples) = 0;
    virtual void MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, int numSamples,
                                          const float lastV[2], const float currentV[2]) = 0;
    virtual void MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, int numSamples,
                                        const float lastV[6], const float currentV[6]) = 0;
    // Channels 0 and 1 only.
    virtual void MixSoundSixSpeakerMonoUnitGain(float* mixBuffer, const float* samples) = 0;
    // Left feeds channels 0, 2, 3 and 4, right channels 1 and 5.
    virtual void MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, int numSamples,
                                          const float lastV[6], const float currentV[6]) = 0;
    // Clamped to -32768 … 32767, truncated toward zero; NaN gives 0.
    virtual void MixedSoundToSamples(short* samples, const float* mixBuffer, int numSamples) = 0;

    //
    // More skinning.
    //
    // Positions Σ J·weights[w], walking the (jointMatOffset, last-weight flag) index pairs in
    // step with the weight vectors; no bounds.
    virtual void TransformVerts(nuDrawVert* verts, int numVerts, const nuJointMat* joints,
                                const nuVec4* weights, const int* index, int numWeights) = 0;
    // out[i] = jointsB[index[i]] × jointsA[index[i]] with the bottom row (0, 0, 0, 1).
    virtual void MultiplyJointsToMat4s(nuMat4* out, const nuJointMat* jointsA, const nuJointMat* jointsB,
                                       const int* index, int count) = 0;
    // Compact vertices `stride` bytes apart, skinned with their four weighted joints (rows 0
    // to 2 of each nuMat4); x, y, z of each position written, and the bounds, which start at
    // the float extremes.
    virtual void TransformVertsFourWeights(nuVec4* positions, nuVec3& mins, nuVec3& maxs,
                                           const compactSkinVert_t* verts, int stride, int numVerts,
                                           const nuMat4* joints) = 0;
    // As above with the first joint alone; the weights are not read.
    virtual void TransformVertsOneJoint(nuVec4* positions, nuVec3& mins, nuVec3& maxs,
                                        const compactSkinVert_t* verts, int stride, int numVerts,
                                        const nuMat4* joints) = 0;

    // Processor flags recorded when the object was created; nothing reads them.
    uint32_t cpuFlags = 0;
};

namespace nuSIMD {
// The console variable that forces the portable processor.
inline constexpr const char* FORCE_GENERIC_CVAR = "com_forceGenericSIMD";

// Creates the portable processor and makes it the current one.
void Init();
// Selects the processor for `module`: the portable one when forceGeneric, else the SSE2
// one (created on first use, then kept). Prints a change of processor and switches on
// flush-to-zero and denormals-are-zero when the processor flags offer them, every call.
void InitProcessor(const char* module, bool forceGeneric);
// com_forceGenericSIMD read by name through the host's console-variable system; false
// when there is no such variable or no system.
bool ForceGenericRequested();
// When com_forceGenericSIMD (found by name) is marked modified: selects again with its
// value, clears the mark and answers true.
bool UpdateProcessor(const char* module);
// Deletes every processor and clears the pointers; no kernel may run afterwards.
void Shutdown();
} // namespace nuSIMD

// Read from any thread; a switch is one pointer store and both processors live until
// nuSIMD::Shutdown, so a call that started on the old one completes normally.
extern nuSIMDProcessor* currentSIMD;
extern nuSIMDProcessor* genericSIMD;
extern nuSIMDProcessor* sse2SIMD;
