/*
 * Checks that Random, whose state is shared through static calls, repeats its sequence for an
 * equal seed and keeps draws within their ranges.
 */
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using platform::Random;

TEST(Foundation_Random, ASeedRepeatsTheSequenceAndDrawsStayInRange)
{
    auto draws = [](uint64_t seed) {
        Random::seed(seed);
        std::vector<uint32_t> seen;
        for (int i = 0; i < 50; ++i)
            seen.push_back(Random::next());
        return seen;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
    EXPECT_EQ(Random::currentSeed(), 8u);

    // With a fixed seed the 2000 rolls are the same in each run, so the six-faces check cannot
    // fail now and then by chance.
    Random::seed(3);
    std::set<uint32_t> faces;
    for (int i = 0; i < 2000; ++i) {
        uint32_t face = Random::uniform(6);
        ASSERT_LT(face, 6u);
        faces.insert(face);
        int32_t wide = Random::nextInt31();
        ASSERT_GE(wide, 0);
        double unit = Random::unit();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(Random::uniform(0), 0u);
    EXPECT_EQ(Random::uniform(1), 0u);
}

} // namespace
