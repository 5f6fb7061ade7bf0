/*
 * Tests random picks from arrays: uniform, weighted by a parallel list, and weighted by a value
 * each element supplies. Tests that pass a generator seed it themselves, so their draws repeat
 * from run to run. The others check results that are certain or practically certain for any seed.
 * Besides the distribution, they pin when a choice ends early, which elements can never be picked,
 * and that mismatched lists are refused.
 */
#include "base/core/NSArrayGameUtilities.h"

#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using Names = std::vector<std::string>;

// The total is passed separately from the weights, so a test can state one that disagrees with
// their sum. The generator is taken by reference, so repeated calls continue its sequence instead
// of restarting it.
Names weightedChoice(const Names& names, const std::vector<int32_t>& weights, int64_t total, size_t desired,
    bool repeats, QVRandomNumberGenerator& generator)
{
    return NSArray::randomWeightedElementsFromArray_totalWeight_numDesired_allowDupes_withRandomizer(
        names, weights, total, desired, repeats, generator);
}

// An element that reports its own weight, so a choice needs no separate weight list.
class Emote : public platform::Object, public QVWeightedArrayObjectProtocol {
public:
    Emote(std::string name, int32_t weight)
        : name(std::move(name))
        , weight(weight)
    {
    }
    int32_t weightForArraySelection() const override { return weight; }
    std::string name;
    int32_t weight;
};

} // namespace

TEST(Core_NSArrayRandom, UniformChoiceIsNoneForAnEmptyArray)
{
    // An empty array gives the null of its element type, a null Ref or a null Value, rather than
    // an error.
    EXPECT_EQ(NSArray::randomObject(std::vector<Ref<Emote>> {}), nullptr);
    EXPECT_TRUE(NSArray::randomObject(std::vector<platform::Value> {}).isNull());
    EXPECT_EQ(NSArray::firstObject(std::vector<Ref<Emote>> {}), nullptr);
    EXPECT_FALSE(NSArray::hasObjects(std::vector<int> {}));

    Ref<Emote> only = makeRef<Emote>("wave", 1);
    EXPECT_EQ(NSArray::randomObject(std::vector<Ref<Emote>> { only }), only);
    // With three names, the chance that 200 draws miss one of them is about 2 in 10^35, so this
    // holds without a fixed seed.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(NSArray::randomObject(Names { "a", "b", "c" }));
    EXPECT_EQ(seen.size(), 3u);
}

// Seed 12345 gives 2128848848, 2134990398, 1607439735, 2736085266. Four elements of weight 1:
// 2128848848 % 4 = 0 takes "a"; 2134990398 % 3 = 0 takes "b"; 1607439735 % 2 = 1 walks past
// "c" to "d" (swapped forward); 2736085266 % 1 = 0 takes what is left, "c".
TEST(Core_NSArrayRandom, FixedSeedGivesAFixedSample)
{
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(12345);
    // Asking for all four makes the result depend on each draw and each swap, so a change in
    // either shows up as a different order.
    Names sample = NSArray::randomElementsFromArray_allowDupes_withRandomizer(
        Names { "a", "b", "c", "d" }, 4, false, *generator);
    EXPECT_EQ(sample, (Names { "a", "b", "d", "c" }));
}

TEST(Core_NSArrayRandom, OnlyTheElementWithWeightIsChosen)
{
    // Zero weights stand on both sides on purpose: the lowest roll must skip "a", and the highest
    // must stop before "c".
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(7);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(weightedChoice({ "a", "b", "c" }, { 0, 5, 0 }, 5, 1, false, *generator), Names { "b" });
}

TEST(Core_NSArrayRandom, ThreeOfThreeWithoutRepeatsIsEveryElementInRandomOrder)
{
    // The rarest order is a, b, c, with a chance of 1/6 * 2/5 = 1/15, or about 40 of the 600
    // trials. All six orders are therefore expected to turn up.
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(99);
    std::set<Names> orders;
    for (int i = 0; i < 600; ++i) {
        Names chosen = weightedChoice({ "a", "b", "c" }, { 1, 2, 3 }, 6, 3, false, *generator);
        // Sorting is done on a copy because the drawn order itself goes into the set below.
        Names sorted = chosen;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (Names { "a", "b", "c" }));
        orders.insert(chosen);
    }
    EXPECT_EQ(orders.size(), 6u);
}

// 100,000 draws follow their weights within one percentage point, with and without repeats
// (without repeats, the first element drawn).
TEST(Core_NSArrayRandom, ChoicesFollowTheirWeights)
{
    const Names names = { "a", "b", "c", "d" };
    const std::vector<int32_t> weights = { 1, 2, 3, 4 };
    for (bool repeats : { true, false }) {
        Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(20240607);
        std::map<std::string, int> counts;
        constexpr int kDraws = 100000;
        for (int i = 0; i < kDraws; ++i)
            ++counts[weightedChoice(names, weights, 10, 1, repeats, *generator).at(0)];
        for (size_t i = 0; i < names.size(); ++i) {
            double share = double(counts[names[i]]) / kDraws;
            // At 100,000 draws the standard deviation of a share is at most about 0.0016, so a
            // margin of 0.01 leaves room for chance but catches a wrong weighting.
            EXPECT_NEAR(share, weights[i] / 10.0, 0.01) << names[i] << (repeats ? " with repeats" : " without");
        }
    }

    // Weights 1 and 3 with repeats: the second about three times in four.
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(5);
    int second = 0;
    // The comparison adds 1 when "y" is drawn and 0 otherwise.
    for (int i = 0; i < 100000; ++i)
        second += weightedChoice({ "x", "y" }, { 1, 3 }, 4, 1, true, *generator) == Names { "y" };
    EXPECT_NEAR(second / 100000.0, 0.75, 0.01);
}

// A request the weights cannot meet ends with what can be chosen, instead of drawing forever
// (or dividing by a remaining total of zero).
TEST(Core_NSArrayRandom, ChoiceEndsWhenTheWeightsRunOut)
{
    // The total may disagree with the weights here. The count is exact, so both too few and too
    // many elements fail.
    struct Case {
        const char* what;
        std::vector<int32_t> weights;
        int64_t total;
        size_t desired;
        bool repeats;
        std::set<std::string> possible; // every element returned is one of these
        size_t count;
    };
    // With a total of 3 and weights 5 and 1, any roll from 0 to 2 lands on "a", and 3 - 5 leaves
    // nothing to draw from, so one element comes back instead of two. With a total of 100 and
    // weights summing to 2, most rolls lie beyond the weights, yet both elements must still be
    // found. With repeats, ten desired from four elements gives four copies of "a".
    const Case cases[] = {
        { "fewer positive weights than desired", { 0, 5, 0, 2 }, 7, 4, false, { "b", "d" }, 2 },
        { "total above the sum, all desired", { 1, 1, 0, 0 }, 100, 4, false, { "a", "b" }, 2 },
        { "total below the sum, used up by the first", { 5, 1, 0, 0 }, 3, 2, false, { "a" }, 1 },
        { "every weight zero", { 0, 0, 0, 0 }, 10, 1, false, {}, 0 },
        { "every weight zero, repeats", { 0, 0, 0, 0 }, 10, 3, true, {}, 0 },
        { "negative weights count as zero", { -5, 3, -1, 0 }, 3, 4, false, { "b" }, 1 },
        { "zero total", { 1, 1, 1, 1 }, 0, 2, false, {}, 0 },
        { "negative total", { 1, 1, 1, 1 }, -4, 2, true, {}, 0 },
        { "nothing desired", { 1, 1, 1, 1 }, 4, 0, false, {}, 0 },
        { "repeats stop at the element count", { 1, 0, 0, 0 }, 1, 10, true, { "a" }, 4 },
    };
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(3);
    for (const Case& c : cases) {
        // The generator is shared by all trials, so each one sees different rolls, and the outcome
        // must hold for all of them.
        for (int trial = 0; trial < 50; ++trial) {
            Names chosen = weightedChoice({ "a", "b", "c", "d" }, c.weights, c.total, c.desired, c.repeats, *generator);
            ASSERT_EQ(chosen.size(), c.count) << c.what;
            for (const std::string& name : chosen)
                ASSERT_TRUE(c.possible.count(name)) << c.what << ": " << name;
            // The four names differ, so equal sizes mean that no element was taken twice. With
            // repeats, duplicates are allowed.
            if (!c.repeats) {
                ASSERT_EQ(std::set<std::string>(chosen.begin(), chosen.end()).size(), chosen.size()) << c.what;
            }
        }
    }
}

TEST(Core_NSArrayRandom, WeightProtocolChoosesByEachElementsWeight)
{
    Ref<Emote> never = makeRef<Emote>("frown", 0);
    Ref<Emote> always = makeRef<Emote>("smile", 7);
    // The null entry in the middle must count as having no weight instead of being asked for one.
    // That leaves "smile" as the only possible pick.
    std::vector<Ref<Emote>> emotes = { never, Ref<Emote>(), always };
    for (bool repeats : { true, false }) {
        for (int i = 0; i < 200; ++i) {
            auto chosen = NSArray::randomElementsFromArrayUsingWeightProtocol_allowDupes(emotes, 1, repeats);
            ASSERT_EQ(chosen.size(), 1u);
            ASSERT_EQ(chosen[0], always);
        }
    }
    // The uniform choice ignores the protocol: the element of weight 0 is returned as well, which
    // the weighted call above never does.
    auto both = NSArray::randomElementsFromArray_allowDupes(std::vector<Ref<Emote>> { never, always }, 2, false);
    EXPECT_EQ(both.size(), 2u);
    EXPECT_NE(both[0], both[1]);
}

TEST(Core_NSArrayRandom, WeightsMustRunParallelToTheElements)
{
    Ref<QVRandomNumberGenerator> generator = makeRef<QVRandomNumberGenerator>(1);
    // Two names with one weight must raise the assertion instead of reading past the end of the
    // shorter list.
    EXPECT_THROW(weightedChoice({ "a", "b" }, { 1 }, 1, 1, false, *generator), platform::AssertionFailedException);
}
