/*
 * Produces the process's random numbers from one generator state behind a mutex. Draws go through
 * next64(), which seeds from the time if nobody has seeded yet. An explicit seed replaces the
 * whole state.
 */
#include "platform/foundation/Random.h"

#include <chrono>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

// xoshiro256**: small, fast, and the same sequence on every machine for a seed.
struct RandomState {
    std::mutex lock;
    uint64_t s[4] = {};
    uint64_t seed = 0;
    bool seeded = false;
};

RandomState& randomState()
{
    // Never destroyed, so code running at exit can still draw.
    static RandomState* shared = new RandomState;
    return *shared;
}

uint64_t splitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

// Call with the lock held. Spreading the seed through splitMix keeps even seed 0 from giving an
// all-zero state, which the generator could never leave.
void seedLocked(RandomState& r, uint64_t seed)
{
    r.seed = seed;
    r.seeded = true;
    uint64_t x = seed;
    for (uint64_t& word : r.s)
        word = splitMix(x);
}

uint64_t timeSeed()
{
    auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    return uint64_t(ticks) ^ (uint64_t(::getpid()) << 32);
}

uint64_t next64()
{
    RandomState& r = randomState();
    std::lock_guard guard(r.lock);
    if (!r.seeded)
        seedLocked(r, timeSeed());
    // Computed from the old state, before the steps below change it.
    uint64_t result = rotl(r.s[1] * 5, 7) * 9;
    uint64_t t = r.s[1] << 17;
    r.s[2] ^= r.s[0];
    r.s[3] ^= r.s[1];
    r.s[1] ^= r.s[2];
    r.s[0] ^= r.s[3];
    r.s[2] ^= t;
    r.s[3] = rotl(r.s[3], 45);
    return result;
}

} // namespace

uint32_t Random::next()
{
    return uint32_t(next64() >> 32);
}

uint32_t Random::uniform(uint32_t bound)
{
    if (bound < 2)
        return 0;
    // Rejects the few values that would favour the low numbers.
    uint32_t threshold = uint32_t(-bound) % bound;
    // For bound 10 the threshold is 2^32 mod 10 = 6: values 0 to 5 are redrawn, leaving
    // 4294967290, a multiple of 10.
    for (;;) {
        uint32_t value = next();
        if (value >= threshold)
            return value % bound;
    }
}

double Random::unit()
{
    // 53 bits fit a double exactly, so the largest result is 1 - 2^-53.
    return double(next64() >> 11) * 0x1p-53;
}

void Random::seed(uint64_t seed)
{
    RandomState& r = randomState();
    std::lock_guard guard(r.lock);
    seedLocked(r, seed);
}

void Random::seedFromTime()
{
    seed(timeSeed());
}

uint64_t Random::currentSeed()
{
    RandomState& r = randomState();
    std::lock_guard guard(r.lock);
    // Seeds now if needed, so the reported seed is the one later draws use.
    if (!r.seeded)
        seedLocked(r, timeSeed());
    return r.seed;
}

} // namespace platform
