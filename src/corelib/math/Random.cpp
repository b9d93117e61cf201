// The process-wide linear congruential generator.

#include "corelib/math/Random.h"

#include "corelib/Lib.h"
#include "platform/system/Sys.h"

uint32_t randomSeed = 0;

namespace {

// 2^-15 as a float.
constexpr float RANDOM_SCALE = 3.0517578e-05f;

int NextRandom() {
    randomSeed = randomSeed * 214013u + 2531011u;
    return static_cast<int>(randomSeed >> 17);
}

} // namespace

float Random_Float() {
    return static_cast<float>(NextRandom()) * RANDOM_SCALE;
}

float Random_FloatRange(float min, float max) {
    return static_cast<float>(NextRandom()) * (max - min) * RANDOM_SCALE + min;
}

float Random_FloatFromRange(const floatRange_t& range) {
    return Random_FloatRange(range.minimum, range.maximum);
}

int Random_IntRange(int min, int max) {
    const int64_t width = static_cast<int64_t>(max) - min + 1;
    return static_cast<int>(((NextRandom() * width) >> 15) + min);
}

uint32_t Random_ReseedFromClock() {
    if (nuLib::hostSys != nullptr) {
        randomSeed *= static_cast<uint32_t>(nuLib::hostSys->Milliseconds());
    }
    return randomSeed;
}
