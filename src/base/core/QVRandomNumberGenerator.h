#pragma once

// The seeded generator behind weighted choices and drop tables: a pair of
// multiply-with-carry sequences on unsigned 64-bit words. The same seed always gives
// the same sequence, on every machine.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVRandomNumberGenerator : public platform::Object {
public:
    explicit QVRandomNumberGenerator(uint64_t seed = 0);

    // Stores the seed and starts its sequence again.
    void reseed(uint64_t seed);
    // Starts the stored seed's sequence again.
    void reset();

    uint32_t nextRandomUInt();
    // The low 15 bits of the next value over 32767: [0, 1].
    float nextRandomFloat();

    uint64_t seed() const { return m_seed; }

    static constexpr uint64_t kInitialZ = (uint64_t { 35 } << 32) + 0x978912FCu; // 152,866,198,268

private:
    uint64_t m_seed = 0;
    uint64_t m_w = 0;
    uint64_t m_z = 0;
};
