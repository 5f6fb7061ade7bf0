#pragma once

// Filtering arrays by a test block. The test is called as test(element, index, stop)
// (or test(element)); setting `stop` ends the walk after that element. The passing
// elements come back in array order whatever the walk's direction.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace NSArray {

enum EnumerationOptions : uint32_t {
    // The test may run on several threads at once. Honoured by running it on the calling
    // thread, which the option allows: the helpers here are called on small arrays.
    EnumerationConcurrent = 1u << 0,
    // Walk from the last element to the first (matters for `stop`).
    EnumerationReverse = 1u << 1,
};

namespace detail {
template <typename T, typename Test> bool callTest(Test& test, const T& element, size_t index, bool& stop)
{
    if constexpr (std::is_invocable_r_v<bool, Test&, const T&, size_t, bool&>)
        return test(element, index, stop);
    else
        return test(element);
}
} // namespace detail

template <typename T, typename Test>
std::vector<T> arrayOfObjectsWithOptions_passingTest(const std::vector<T>& array, uint32_t options, Test&& test)
{
    std::vector<bool> passed(array.size(), false);
    bool stop = false;
    const bool reverse = options & EnumerationReverse;
    for (size_t step = 0; step < array.size() && !stop; ++step) {
        const size_t index = reverse ? array.size() - 1 - step : step;
        passed[index] = detail::callTest(test, array[index], index, stop);
    }
    std::vector<T> result;
    for (size_t index = 0; index < array.size(); ++index) {
        if (passed[index])
            result.push_back(array[index]);
    }
    return result;
}

template <typename T, typename Test> std::vector<T> arrayOfObjectsPassingTest(const std::vector<T>& array, Test&& test)
{
    return arrayOfObjectsWithOptions_passingTest(array, 0, std::forward<Test>(test));
}

} // namespace NSArray
