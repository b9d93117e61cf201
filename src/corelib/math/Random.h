#pragma once
// The process-wide random generator: a 32-bit linear congruential sequence whose whole
// state is randomSeed. Effects and games replay it, so the sequence is fixed: every draw
// first sets randomSeed = randomSeed · 214013 + 2531011 (mod 2^32) and then uses the 15
// bits r = randomSeed >> 17. A caller that needs a private, reproducible sequence saves
// randomSeed, stores its own seed, draws, and puts the saved value back.
//
// Unsynchronized: draws and seed swaps happen on one thread at a time.

#include <cstdint>

#include "corelib/math/Math.h"

// 0 at program start.
extern uint32_t randomSeed;

// r / 32768: from 0 up to but excluding 1.
float Random_Float();
// r · (max − min) / 32768 + min: from min up to (but, before rounding, excluding) max.
float Random_FloatRange(float min, float max);
float Random_FloatFromRange(const floatRange_t& range);
// ((r · (max − min + 1)) >> 15) + min: from min to max inclusive. Widths above 65538
// overflowed the 32-bit product of old; the product is formed in 64 bits, which gives
// the same values up to that width and stays inside [min, max] beyond it.
int Random_IntRange(int min, int max);
// Multiplies the seed by the system's millisecond clock and returns the new seed (a seed
// of 0 stays 0). Without a host system the seed is left as it is.
uint32_t Random_ReseedFromClock();

// A private generator with its own seed, for callers that draw reproducibly without
// touching randomSeed: each draw sets seed = seed · 69069 + 1 (mod 2^32) and yields its
// low 15 bits.
class nuRandomGenerator {
public:
    static constexpr int MAX_RAND = 0x7fff;

    explicit nuRandomGenerator(int32_t seed = 0) : seed(seed) {}

    void SetSeed(int32_t newSeed) { seed = newSeed; }
    int32_t GetSeed() const { return seed; }

    // 0 to MAX_RAND.
    int RandomInt() {
        seed = static_cast<int32_t>(static_cast<uint32_t>(seed) * 69069u + 1u);
        return seed & MAX_RAND;
    }
    // A draw modulo max; 0 without drawing when max is 0.
    int NextInt(int max) { return max == 0 ? 0 : RandomInt() % max; }

private:
    int32_t seed;
};
