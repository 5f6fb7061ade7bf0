#pragma once

// The engine's random numbers for effects (particles): the C library's random()
// sequence, 31-bit results. Seeding it makes a run repeatable, which is how tests
// compare frames of a particle system.

#include <cstdint>
#include <cstdlib>

// Restarts the sequence random() draws from.
inline void ccRandomSeed(uint32_t seed)
{
    ::srandom(seed);
}

// One draw in [-1, 1): random() x 2^-30 - 1.
inline float CCRANDOM_MINUS1_1()
{
    return float(::random()) * (1.0f / 1073741824.0f) - 1.0f;
}

// One draw in [0, 1).
inline float CCRANDOM_0_1()
{
    return float(::random()) * (1.0f / 2147483648.0f);
}
