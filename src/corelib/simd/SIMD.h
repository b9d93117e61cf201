#pragma once
// The SIMD processor: one abstract interface of array kernels, reached through the
// module-wide pointer `currentSIMD`. Each deliverable carries its own processors.

#include <cstdint>

class nuVecX;
class nuMatX;

class nuSIMDProcessor {
public:
    nuSIMDProcessor() = default;
    virtual ~nuSIMDProcessor() = default;

    nuSIMDProcessor(const nuSIMDProcessor&) = delete;
    nuSIMDProcessor& operator=(const nuSIMDProcessor&) = delete;

    // The processor's name: "generic code" or the instruction set it uses.
    virtual const char* GetName() const = 0;

    // Byte copy between disjoint ranges; a count of 0 or less copies nothing.
    virtual void Memcpy(void* dst, const void* src, int count) = 0;

    // Storage kernels of the dynamic vectors and matrices. Counts are element counts; a
    // count of 0 or less does nothing.
    virtual void VecX_Zero(float* dst, int count) = 0;                   // dst[i] = +0
    virtual void VecX_Negate(float* dst, int count) = 0;                 // sign bit flipped
    virtual void VecX_Copy(float* dst, const float* src, int count) = 0; // ascending order
    virtual void VecX_Sub(float* dst, const float* src0, const float* src1, int count) = 0;
    virtual void VecX_MulAssign(float* dst, float constant, int count) = 0; // dst[i] *= constant

    // Dense-matrix kernels. Destinations are sized by the caller and share no storage
    // with an operand; nothing is resized. Matrix-vector sums are single precision;
    // matrix-matrix sums are single precision for inner dimensions up to 6 and
    // accumulated in double beyond.
    virtual void MatX_MultiplyVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) = 0;
    virtual void MatX_MultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) = 0;
    virtual void MatX_TransMultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) = 0;

    // Processor flags recorded when the object was created; nothing reads them.
    uint32_t cpuFlags = 0;
};

// The portable processor; every kernel in plain code.
class nuSIMD_Generic : public nuSIMDProcessor {
public:
    nuSIMD_Generic();
    const char* GetName() const override;

    void Memcpy(void* dst, const void* src, int count) override;

    void VecX_Zero(float* dst, int count) override;
    void VecX_Negate(float* dst, int count) override;
    void VecX_Copy(float* dst, const float* src, int count) override;
    void VecX_Sub(float* dst, const float* src0, const float* src1, int count) override;
    void VecX_MulAssign(float* dst, float constant, int count) override;

    void MatX_MultiplyVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override;
    void MatX_MultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) override;
    void MatX_TransMultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) override;
};

namespace nuSIMD {
// Creates the portable processor and makes it the current one.
void Init();
// Deletes every processor and clears the pointers; no kernel may run afterwards.
void Shutdown();
} // namespace nuSIMD

extern nuSIMDProcessor* currentSIMD;
extern nuSIMDProcessor* genericSIMD;
extern nuSIMDProcessor* sse2SIMD;
