#pragma once
// nuVecX: the variable-size single-precision vector the factorizations and solvers work
// on. Storage starts on a 16-byte boundary and holds a multiple of 4 floats; the floats
// behind the last element are kept at zero, so the SIMD kernels run in whole blocks of
// four without a scalar tail.
//
// A vector owns heap storage, works on storage the caller supplies (SetData; never
// released or reallocated), or is a temporary. Operators that return a new vector do not
// touch the heap: their results are temporaries carved from a process-wide scratch area
// of 1024 floats, valid until the area wraps over them or until the next assignment of a
// vector resets it. So assign a temporary into a vector with its own storage before
// keeping it:
//
//   nuVecX d;
//   d = a - b;            // right: d owns a copy
//   nuVecX e = a - b;     // e *is* the temporary and dies with the next assignment
//
// The scratch area is unsynchronized: vectors are used from one thread at a time.

#include <cstddef>
#include <cstdint>

#include "corelib/Heap.h"

// The heap tag of math storage.
constexpr memTag_t TAG_MATH = 21;

// Rounds an element count up to the storage count, a multiple of 4 floats.
constexpr int VECX_STORAGE_COUNT(int count) {
    return (count + 3) & ~3;
}

class nuVecX {
public:
    static constexpr int SCRATCH_FLOATS = 1024;

    nuVecX() : size(0), alloced(0), p(nullptr) {}
    explicit nuVecX(int length) : size(0), alloced(0), p(nullptr) { SetSize(length); }
    // Works on the caller's storage: 16-byte aligned and large enough for every size
    // the vector will be given.
    nuVecX(int length, float* data) : size(0), alloced(0), p(nullptr) { SetData(length, data); }
    // A copy with storage of its own.
    nuVecX(const nuVecX& a);
    ~nuVecX();

    // Takes a's size and elements, then frees the vector scratch area for reuse.
    nuVecX& operator=(const nuVecX& a);

    float operator[](int index) const { return p[index]; }
    float& operator[](int index) { return p[index]; }

    // Temporaries: each element's sign bit flipped (0 becomes -0); this − a.
    nuVecX operator-() const;
    nuVecX operator-(const nuVecX& a) const;
    // The dot product, summed in single precision in index order.
    float operator*(const nuVecX& a) const;
    nuVecX& operator*=(float a);

    int GetSize() const { return size; }
    // Storage floats the vector holds, or -1 for caller-supplied storage.
    int GetAllocated() const { return alloced; }

    // Sets the size; storage is replaced only when it is too small and not the caller's.
    // Elements are not kept; the floats behind the last one are zeroed.
    void SetSize(int newSize);
    // Makes this vector a temporary of newSize elements in the scratch area. Requests
    // beyond the area's 1024 floats get owned heap storage instead.
    void SetScratchSize(int newSize);
    // Switches to caller-supplied storage, releasing owned storage.
    void SetData(int length, float* data);
    // SetSize, then every element 0.
    void Zero(int length);
    // Every element 0, the size kept.
    void Zero();
    // Exchanges elements i and j.
    void SwapElements(int i, int j) {
        const float t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
    // SetSize, then elements from the linear congruential sequence seed·69069 + 1,
    // spread over [lower, upper) on 32768 steps. The caller's seed does not advance.
    void FillRandom(int length, int seed, float lower, float upper);

    const float* ToFloatPtr() const { return p; }
    float* ToFloatPtr() { return p; }

    // Resets the vector scratch area, as an assignment does.
    static void ResetScratch() { scratchIndex = 0; }

private:
    int size;    // elements in use
    int alloced; // storage floats owned (a multiple of 4), or -1 for caller storage
    float* p;    // 16-byte aligned

    bool InScratch() const;
    void FreeOwned();
    void ClearPadding();

    alignas(16) static float scratch[SCRATCH_FLOATS];
    static int scratchIndex;
};

// Working storage of one call, sized from element counts: on the stack up to
// STACK_COUNT elements, on the engine heap beyond, so a large matrix cannot overflow the
// stack. 16-byte aligned; the contents are not initialized.
template <typename T, int STACK_COUNT = 1024>
class nuWorkArray {
public:
    explicit nuWorkArray(int count) : data(local), heap(nullptr) {
        if (count > STACK_COUNT) {
            heap = static_cast<T*>(Mem_Alloc16(static_cast<size_t>(count) * sizeof(T), TAG_MATH));
            data = heap;
        }
    }
    ~nuWorkArray() { Mem_Free16(heap); }

    nuWorkArray(const nuWorkArray&) = delete;
    nuWorkArray& operator=(const nuWorkArray&) = delete;

    T* Ptr() { return data; }
    T& operator[](int index) { return data[index]; }

private:
    alignas(16) T local[STACK_COUNT];
    T* data;
    T* heap;
};

// A vector on working storage for the length of one call (the caller-supplied kind):
// never released or reallocated, on the stack for the sizes that fit.
class nuWorkVecX : public nuVecX {
public:
    explicit nuWorkVecX(int length) : storage(VECX_STORAGE_COUNT(length)) { SetData(length, storage.Ptr()); }

    using nuVecX::operator=;
    nuWorkVecX& operator=(const nuWorkVecX& a) {
        nuVecX::operator=(a);
        return *this;
    }

private:
    nuWorkArray<float> storage;
};
