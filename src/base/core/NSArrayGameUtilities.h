#pragma once

// Random choice from arrays: uniform picks, and weighted choices with or without
// repeats driven by a seeded generator (pets' conversations and emotes, drop tables).
// Arrays are std::vector of any element type (Ref<T>, platform::Value, ...); "none"
// is an empty result, or a default element (an empty Ref, a null Value).

#include "base/core/QVRandomNumberGenerator.h"
#include "base/core/QVWeightedArrayObjectProtocol.h"
#include "platform/foundation/Assert.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace NSArray {

namespace detail {
// The weighted choice over positions: the chosen positions in the order drawn.
std::vector<size_t> weightedPositions(std::span<const int32_t> weights, int64_t totalWeight, size_t numDesired,
    bool allowDupes, QVRandomNumberGenerator& randomizer);
// The platform's unseeded random source, uniform in [0, bound).
uint32_t uniformIndex(uint32_t bound);
// A fresh generator seeded from the process's random() sequence.
Ref<QVRandomNumberGenerator> freshGenerator();
} // namespace detail

// A uniformly chosen element, or none for an empty array.
template <typename T> T randomObject(const std::vector<T>& array)
{
    if (array.empty())
        return T {};
    return array[detail::uniformIndex(static_cast<uint32_t>(array.size()))];
}

template <typename T> bool hasObjects(const std::vector<T>& array)
{
    return !array.empty();
}

template <typename T> T firstObject(const std::vector<T>& array)
{
    return array.empty() ? T {} : array.front();
}

// Up to `numDesired` elements, each chosen with probability proportional to its weight
// (`weights` runs parallel to the array). Without repeats an element is chosen at most
// once and the result stops when no element of positive weight is left; with repeats
// the same element may come again. At most as many elements as the array holds come
// back, in the order drawn; none when the total weight is 0 or less. Negative weights
// count as 0. A total weight above the sum of the weights changes nothing; one below
// it leaves the last positions unreachable.
template <typename T>
std::vector<T> randomWeightedElementsFromArray_totalWeight_numDesired_allowDupes_withRandomizer(
    const std::vector<T>& array, const std::vector<int32_t>& weights, int64_t totalWeight, size_t numDesired,
    bool allowDupes, QVRandomNumberGenerator& randomizer)
{
    QV_ASSERT(weights.size() == array.size(), "%zu weights for %zu elements", weights.size(), array.size());
    std::vector<T> chosen;
    for (size_t position : detail::weightedPositions(weights, totalWeight, numDesired, allowDupes, randomizer))
        chosen.push_back(array[position]);
    return chosen;
}

// Every weight 1: a uniform sample in random order.
template <typename T>
std::vector<T> randomElementsFromArray_allowDupes_withRandomizer(
    const std::vector<T>& array, size_t numDesired, bool allowDupes, QVRandomNumberGenerator& randomizer)
{
    std::vector<int32_t> weights(array.size(), 1);
    return randomWeightedElementsFromArray_totalWeight_numDesired_allowDupes_withRandomizer(
        array, weights, static_cast<int64_t>(array.size()), numDesired, allowDupes, randomizer);
}

template <typename T>
std::vector<T> randomElementsFromArray_allowDupes(const std::vector<T>& array, size_t numDesired, bool allowDupes)
{
    Ref<QVRandomNumberGenerator> randomizer = detail::freshGenerator();
    return randomElementsFromArray_allowDupes_withRandomizer(array, numDesired, allowDupes, *randomizer);
}

// Weights from each element's weightForArraySelection (an empty element weighs 0), the
// total their sum, and a fresh generator.
template <typename T>
std::vector<Ref<T>> randomElementsFromArrayUsingWeightProtocol_allowDupes(
    const std::vector<Ref<T>>& array, size_t numDesired, bool allowDupes)
{
    static_assert(std::is_base_of_v<QVWeightedArrayObjectProtocol, T>,
        "elements chosen by weight implement QVWeightedArrayObjectProtocol");
    std::vector<int32_t> weights;
    weights.reserve(array.size());
    int64_t totalWeight = 0;
    for (const Ref<T>& element : array) {
        int32_t weight = element ? element->weightForArraySelection() : 0;
        weights.push_back(weight);
        totalWeight += weight > 0 ? weight : 0;
    }
    Ref<QVRandomNumberGenerator> randomizer = detail::freshGenerator();
    return randomWeightedElementsFromArray_totalWeight_numDesired_allowDupes_withRandomizer(
        array, weights, totalWeight, numDesired, allowDupes, *randomizer);
}

} // namespace NSArray
