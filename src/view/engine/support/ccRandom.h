#pragma once

// The engine's random numbers for effects (particles): the game's one random source
// (platform::Random), 31-bit results. Seeding it makes a run repeatable, which is how tests
// compare frames of a particle system.

#include "platform/foundation/Random.h"

#include <cstdint>

// Restarts the sequence the game draws from.
inline void ccRandomSeed(uint32_t seed)
{
    platform::Random::seed(seed);
}

// One draw in [-1, 1): a 31-bit draw x 2^-30 - 1.
inline float CCRANDOM_MINUS1_1()
{
    return float(platform::Random::nextInt31()) * (1.0f / 1073741824.0f) - 1.0f;
}

// One draw in [0, 1).
inline float CCRANDOM_0_1()
{
    return float(platform::Random::nextInt31()) * (1.0f / 2147483648.0f);
}
