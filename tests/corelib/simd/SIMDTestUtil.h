#pragma once
// Helpers of the SIMD kernel tests: arrays sized exactly (so that the address sanitizer
// sees a read or write past the end) and placed off the 16-byte grid on request, test
// data with the special values sprinkled in, and comparisons that treat every NaN alike.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "corelib/simd/SIMD_Generic.h"
#include "corelib/simd/SIMD_SSE2.h"

// count elements of T starting `misalign` bytes past a 16-byte boundary, nothing more.
template <typename T>
class ExactArray {
public:
    ExactArray(int count_, size_t misalign_)
        : count(count_), misalign(misalign_),
          storage(new unsigned char[misalign_ + static_cast<size_t>(count_) * sizeof(T)]()) {}

    T* data() { return reinterpret_cast<T*>(storage.get() + misalign); }
    const T* data() const { return reinterpret_cast<const T*>(storage.get() + misalign); }
    T& operator[](int i) { return data()[i]; }
    int size() const { return count; }
    size_t bytes() const { return static_cast<size_t>(count) * sizeof(T); }
    std::vector<unsigned char> Bytes() const {
        const unsigned char* p = storage.get() + misalign;
        return std::vector<unsigned char>(p, p + bytes());
    }

private:
    int count;
    size_t misalign;
    std::unique_ptr<unsigned char[]> storage;
};

// Random floats in [-range, range) with -0, +0, ±1e30, a NaN and exact small values mixed
// in at fixed places, the same for the same seed.
inline std::vector<float> TestFloats(int count, unsigned seed, float range = 100.0f) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-range, range);
    const float specials[] = {-0.0f, 0.0f, 1e30f, -1e30f, std::nanf(""), 1.0f, -0.5f, 3.0f};
    std::vector<float> out(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        out[static_cast<size_t>(i)] = (i % 5 == 3) ? specials[(i / 5) % 8] : value(engine);
    }
    return out;
}

// Bit-identical, or both NaN (which NaN an operation returns may depend on operand order).
inline bool SameFloat(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) {
        return true;
    }
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

inline ::testing::AssertionResult SameFloats(const float* a, const float* b, int count) {
    for (int i = 0; i < count; i++) {
        if (!SameFloat(a[i], b[i])) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " against " << b[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The processors every kernel test runs on.
class SIMDProcessors {
public:
    std::vector<nuSIMDProcessor*> All() {
        std::vector<nuSIMDProcessor*> all{&generic};
#if defined(NU_SIMD_HAVE_SSE2)
        all.push_back(&sse2);
#endif
        return all;
    }

    nuSIMD_Generic generic;
#if defined(NU_SIMD_HAVE_SSE2)
    nuSIMD_SSE2 sse2;
#endif
};
