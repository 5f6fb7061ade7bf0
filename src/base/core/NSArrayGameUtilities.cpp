#include "base/core/NSArrayGameUtilities.h"

#include "platform/foundation/Random.h"
#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace NSArray::detail {

namespace {

int64_t usableWeight(int32_t weight)
{
    return weight > 0 ? weight : 0;
}

// The first position from `start` whose running sum of weights reaches draw + 1; the
// callers draw below the sum of those weights, so one always does.
size_t positionForDraw(std::span<const int64_t> weights, size_t start, uint64_t draw)
{
    int64_t running = 0;
    for (size_t position = start; position < weights.size(); ++position) {
        running += weights[position];
        if (static_cast<uint64_t>(running) >= draw + 1)
            return position;
    }
    QV_ASSERT(false, "weighted draw %llu found no position", static_cast<unsigned long long>(draw));
    return weights.size() - 1;
}

} // namespace

std::vector<size_t> weightedPositions(std::span<const int32_t> weights, int64_t totalWeight, size_t numDesired,
    bool allowDupes, QVRandomNumberGenerator& randomizer)
{
    std::vector<size_t> chosen;
    if (totalWeight <= 0 || numDesired == 0 || weights.empty())
        return chosen;

    const size_t count = weights.size();
    std::vector<int64_t> working(count);
    std::transform(weights.begin(), weights.end(), working.begin(), usableWeight);
    int64_t positiveLeft = std::accumulate(working.begin(), working.end(), int64_t { 0 });
    const size_t draws = std::min(count, numDesired);

    // Drawing below min(total, sum of what is left) gives every element the same odds as
    // drawing below the total and drawing again on a miss, but it always ends: once no
    // weight is left (fewer positive weights than desired) the choice stops with what it has.
    if (allowDupes) {
        const int64_t modulus = std::min(totalWeight, positiveLeft);
        if (modulus <= 0)
            return chosen;
        for (size_t n = 0; n < draws; ++n) {
            uint64_t draw = randomizer.nextRandomUInt() % static_cast<uint64_t>(modulus);
            chosen.push_back(positionForDraw(working, 0, draw));
        }
        return chosen;
    }

    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t { 0 });
    int64_t remainingTotal = totalWeight;
    size_t picked = 0;
    while (picked < draws) {
        const int64_t modulus = std::min(remainingTotal, positiveLeft);
        if (modulus <= 0)
            break;
        uint64_t draw = randomizer.nextRandomUInt() % static_cast<uint64_t>(modulus);
        size_t position = positionForDraw(working, picked, draw);
        std::swap(order[picked], order[position]);
        std::swap(working[picked], working[position]);
        remainingTotal -= working[picked];
        positiveLeft -= working[picked];
        ++picked;
    }
    order.resize(picked);
    return order;
}

uint32_t uniformIndex(uint32_t bound)
{
    return platform::Random::uniform(bound);
}

Ref<QVRandomNumberGenerator> freshGenerator()
{
    return makeRef<QVRandomNumberGenerator>(static_cast<uint64_t>(platform::Random::nextInt31()));
}

} // namespace NSArray::detail
