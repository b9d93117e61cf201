#pragma once
// The field widths the bit-message targets draw from their argument bytes, and what a
// read of such a field must give.

#include <cstdint>

// 1 to 32 for unsigned fields, -1 to -31 for signed ones.
inline int NumBits(uint8_t arg) {
    const int n = (arg & 31) + 1;
    return (arg & 32) && n < 32 ? -n : n;
}

// What a read of numBits gives for a stored value: its low bits, sign-extended when signed.
inline int Field(uint32_t value, int numBits) {
    const int count = numBits < 0 ? -numBits : numBits;
    if (count == 32) {
        return static_cast<int>(value);
    }
    value &= (1u << count) - 1u;
    if (numBits < 0 && ((value >> (count - 1)) & 1u)) {
        value |= ~((1u << count) - 1u);
    }
    return static_cast<int>(value);
}

inline void SmallFloatWidths(uint8_t arg, int& exponentBits, int& mantissaBits) {
    exponentBits = 2 + arg % 7;
    mantissaBits = 2 + (arg >> 3) % 22;
}
