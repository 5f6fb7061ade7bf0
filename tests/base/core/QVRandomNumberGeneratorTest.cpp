#include "base/core/QVRandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

// Expected values worked out from the generator's definition:
//   z starts at (35 << 32) + 0x978912FC = 0x23978912FC, w at the seed;
//   z = 38969 * (z & 0xFFFF) + (z >> 16); w = 18000 * (w & 0xFFFF) + (w >> 16);
//   out = low 32 bits of (z << 16) + w.
// First step: z & 0xFFFF = 0x12FC = 4860 and z >> 16 = 0x239789 = 2332553, so
// z = 38969 * 4860 + 2332553 = 191721893; (z << 16) mod 2^32 = (191721893 mod 65536) * 65536
// = 29093 * 65536 = 1906638848. Seed 0 keeps w at 0, so that is the first value; seed 12345
// adds w = 18000 * 12345 = 222210000, giving 2128848848.
TEST(Core_QVRandomNumberGenerator, FixedSeedGivesTheFixedSequence)
{
    struct Case {
        uint64_t seed;
        std::array<uint32_t, 5> values;
    };
    const Case cases[] = {
        { 0, { 1906638848u, 1361707008u, 1173159936u, 2047344640u, 358350848u } },
        { 12345, { 2128848848u, 2134990398u, 1607439735u, 2736085266u, 768797357u } },
        // All 64 bits of the seed take part: a 32-bit implementation gives other values.
        { UINT64_MAX, { 3086268847u, 2217355007u, 1352932528u, 2179539383u, 513710865u } },
    };
    for (const Case& c : cases) {
        Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(c.seed);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(generator->nextRandomUInt(), c.values[i]) << "seed " << c.seed << " value " << i;
    }
}

TEST(Core_QVRandomNumberGenerator, ResetAndReseedRepeatTheSequence)
{
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(0);
    Ref<QVRandomNumberGenerator> twin = makeRef<QVRandomNumberGenerator>(0);
    std::array<uint32_t, 100> first {};
    for (uint32_t& value : first) {
        value = generator->nextRandomUInt();
        EXPECT_EQ(twin->nextRandomUInt(), value);
    }
    generator->reset();
    for (uint32_t value : first)
        EXPECT_EQ(generator->nextRandomUInt(), value);

    generator->reseed(12345);
    EXPECT_EQ(generator->seed(), 12345u);
    EXPECT_EQ(generator->nextRandomUInt(), 2128848848u);
}

TEST(Core_QVRandomNumberGenerator, FloatIsTheLowFifteenBitsOverTheirMaximum)
{
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(12345);
    // 2128848848 & 0x7FFF = 10192
    EXPECT_EQ(generator->nextRandomFloat(), 10192.0f / 32767.0f);
    for (int i = 0; i < 10000; ++i) {
        float value = generator->nextRandomFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}
