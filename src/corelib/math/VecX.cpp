// The dynamic vector: storage kinds, the scratch area of temporaries and the element-wise
// operations, which go to the SIMD processor.

#include "corelib/math/VecX.h"

#include <cstdint>

#include "corelib/simd/SIMD.h"

alignas(16) float nuVecX::scratch[nuVecX::SCRATCH_FLOATS];
int nuVecX::scratchIndex = 0;

nuVecX::nuVecX(const nuVecX& a) : size(0), alloced(0), p(nullptr) {
    SetSize(a.size);
    currentSIMD->VecX_Copy(p, a.p, a.size);
}

nuVecX::~nuVecX() {
    FreeOwned();
}

// From the area's first float up to and including the position just behind its last,
// where an empty temporary may sit.
bool nuVecX::InScratch() const {
    return p >= scratch && p <= scratch + SCRATCH_FLOATS;
}

void nuVecX::FreeOwned() {
    if (p != nullptr && alloced != -1 && !InScratch()) {
        Mem_Free16(p);
    }
}

void nuVecX::ClearPadding() {
    const int storage = VECX_STORAGE_COUNT(size);
    for (int i = size; i < storage; i++) {
        p[i] = 0.0f;
    }
}

nuVecX& nuVecX::operator=(const nuVecX& a) {
    if (this != &a) {
        SetSize(a.size);
        currentSIMD->VecX_Copy(p, a.p, a.size);
    }
    scratchIndex = 0;
    return *this;
}

void nuVecX::SetSize(int newSize) {
    const int storage = VECX_STORAGE_COUNT(newSize);
    if (alloced != -1 && alloced < storage) {
        FreeOwned();
        p = static_cast<float*>(Mem_Alloc16(static_cast<size_t>(storage) * sizeof(float), TAG_MATH));
        alloced = storage;
    }
    size = newSize;
    ClearPadding();
}

void nuVecX::SetScratchSize(int newSize) {
    const int storage = VECX_STORAGE_COUNT(newSize);
    FreeOwned();
    if (storage > SCRATCH_FLOATS) {
        // Too large for the area: owned storage, released by the destructor.
        p = static_cast<float*>(Mem_Alloc16(static_cast<size_t>(storage) * sizeof(float), TAG_MATH));
    } else {
        if (scratchIndex + storage > SCRATCH_FLOATS) {
            scratchIndex = 0;
        }
        p = scratch + scratchIndex;
        scratchIndex += storage;
    }
    alloced = storage;
    size = newSize;
    ClearPadding();
}

void nuVecX::SetData(int length, float* data) {
    FreeOwned();
    p = data;
    alloced = -1;
    size = length;
    ClearPadding();
}

void nuVecX::Zero(int length) {
    SetSize(length);
    currentSIMD->VecX_Zero(p, length);
}

void nuVecX::Zero() {
    currentSIMD->VecX_Zero(p, size);
}

void nuVecX::FillRandom(int length, int seed, float lower, float upper) {
    SetSize(length);
    const float range = upper - lower;
    uint32_t state = static_cast<uint32_t>(seed);
    for (int i = 0; i < length; i++) {
        state = state * 69069u + 1u;
        p[i] = (static_cast<float>(state & 0x7fff) * (1.0f / 32768.0f)) * range + lower;
    }
}

nuVecX nuVecX::operator-() const {
    nuVecX result;
    result.SetScratchSize(size);
    currentSIMD->VecX_Copy(result.p, p, size);
    currentSIMD->VecX_Negate(result.p, size);
    return result;
}

nuVecX nuVecX::operator-(const nuVecX& a) const {
    nuVecX result;
    result.SetScratchSize(size);
    currentSIMD->VecX_Sub(result.p, p, a.p, size);
    return result;
}

float nuVecX::operator*(const nuVecX& a) const {
    float sum = 0.0f;
    for (int i = 0; i < size; i++) {
        sum += p[i] * a.p[i];
    }
    return sum;
}

nuVecX& nuVecX::operator*=(float a) {
    currentSIMD->VecX_MulAssign(p, a, size);
    return *this;
}
