#pragma once
// Inputs for the codec tests and benchmarks, made at run time: the shapes of data that
// exercise different paths (no matches, short and long distances, long runs, stored-like
// noise, text).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace codec_corpus {

using Bytes = std::vector<uint8_t>;

// A small deterministic generator, so every run sees the same data.
inline uint32_t NextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

inline Bytes Noise(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        b = uint8_t(NextRandom(seed) >> 24);
    }
    return out;
}

inline Bytes Text(size_t n) {
    static const char* const words[] = {"the ",      "marine ",  "door ",   "opens ",     "into ",
                                        "a ",        "dark ",    "hall, ",  "where ",     "pipes ",
                                        "hiss ",     "and ",     "lights ", "flicker.\n", "cargo ",
                                        "elevator ", "keycard ", "red ",    "armour ",    "shotgun "};
    Bytes out;
    uint32_t state = 12345;
    while (out.size() < n) {
        const char* w = words[NextRandom(state) % 20];
        while (*w != '\0' && out.size() < n) {
            out.push_back(uint8_t(*w++));
        }
    }
    return out;
}

// Rows of a smooth gradient image with a little noise: the kind of data a PNG writer
// compresses.
inline Bytes Gradient(int width, int height) {
    Bytes out;
    uint32_t state = 777;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            out.push_back(uint8_t(x + y));
            out.push_back(uint8_t(x * 2 + (NextRandom(state) & 3)));
            out.push_back(uint8_t(y * 3));
            out.push_back(255);
        }
    }
    return out;
}

// Repeats of one block at a far distance, with a changed byte now and then.
inline Bytes FarRepeats(size_t n) {
    const Bytes block = Noise(20000, 99);
    Bytes out;
    uint32_t state = 5;
    while (out.size() < n) {
        for (uint8_t b : block) {
            out.push_back((NextRandom(state) & 1023) == 0 ? uint8_t(b + 1) : b);
        }
    }
    out.resize(n);
    return out;
}

// Named inputs of the round-trip tables.
inline std::vector<std::pair<std::string, Bytes>> Inputs() {
    std::vector<std::pair<std::string, Bytes>> inputs;
    inputs.emplace_back("empty", Bytes{});
    inputs.emplace_back("one_byte", Bytes{42});
    inputs.emplace_back("short_text", Text(100));
    inputs.emplace_back("text", Text(200000));
    inputs.emplace_back("noise", Noise(70000, 1));
    inputs.emplace_back("one_value", Bytes(100000, 0xAB));
    inputs.emplace_back("gradient", Gradient(256, 200));
    inputs.emplace_back("far_repeats", FarRepeats(150000));
    Bytes mixed = Text(30000);
    const Bytes noise = Noise(30000, 3);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), 40000, 0);
    inputs.emplace_back("mixed", mixed);
    return inputs;
}

} // namespace codec_corpus
