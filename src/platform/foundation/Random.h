#pragma once

// The game's one source of random numbers, shared by the whole process in place of the
// system's generators (rand, random, arc4random): pets' decisions, rewards, weather,
// effects. Seeded from the time by default; `quillvale --seed N` or a test seeds it, so a
// scripted run repeats exactly. Not for secrets (credentials come from the kernel).
// Safe from any thread (draws from several threads interleave in no fixed order).

#include <cstdint>

namespace platform {

class Random {
public:
    // 32 random bits.
    static uint32_t next();
    // 0 <= n < bound, without modulo bias; 0 when bound is 0 (as arc4random_uniform).
    static uint32_t uniform(uint32_t bound);
    // 0 <= n < 2^31, the range of the C library's random().
    static int32_t nextInt31() { return int32_t(next() >> 1); }
    // 0 <= x < 1.
    static double unit();

    // Restarts the sequence: the same seed gives the same draws.
    static void seed(uint64_t seed);
    // Seeds from the clock and the process id (what a launch does without --seed).
    static void seedFromTime();
    // The seed last set (for a log line that lets a person replay the run).
    static uint64_t currentSeed();
};

} // namespace platform
