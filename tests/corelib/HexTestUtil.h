#pragma once
// Hexadecimal text to bytes and back, for the tests of the hashes and signatures, whose
// published vectors are written that way.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

inline std::string ToHex(const void* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    for (size_t i = 0; i < length; i++) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

inline std::vector<unsigned char> FromHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

inline std::vector<unsigned char> BytesOf(const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Deterministic filler bytes that are not a repeating pattern.
inline std::vector<unsigned char> PseudoRandomBytes(size_t length, uint32_t seed) {
    std::vector<unsigned char> bytes(length);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x >> 24);
    }
    return bytes;
}
