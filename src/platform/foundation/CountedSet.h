#pragma once

// A set that counts how often each distinct element was added (a bag): adding an
// element again raises its count, removing lowers it, and at 0 the element leaves.
// Elements are compared by value and kept in their order (deterministic walks).
//
//   CountedSet<std::string> items;
//   items.addObject("seed"); items.addObject("seed");
//   items.countForObject("seed");   // 2

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace platform {

template <typename T, typename Compare = std::less<>> class CountedSet {
public:
    CountedSet() = default;

    // Adds the element `times` times; a count stops at the largest 64-bit value.
    void addObject(const T& element, uint64_t times = 1)
    {
        if (times == 0)
            return;
        uint64_t& count = m_counts[element];
        count = count > std::numeric_limits<uint64_t>::max() - times ? std::numeric_limits<uint64_t>::max()
                                                                     : count + times;
    }
    // Lowers the count by one; the element leaves at 0. Absent elements change nothing.
    void removeObject(const T& element)
    {
        auto found = m_counts.find(element);
        if (found == m_counts.end())
            return;
        if (--found->second == 0)
            m_counts.erase(found);
    }
    uint64_t countForObject(const T& element) const
    {
        auto found = m_counts.find(element);
        return found == m_counts.end() ? 0 : found->second;
    }
    bool containsObject(const T& element) const { return m_counts.find(element) != m_counts.end(); }

    // Distinct elements.
    size_t count() const { return m_counts.size(); }
    bool empty() const { return m_counts.empty(); }
    std::vector<T> allObjects() const
    {
        std::vector<T> elements;
        elements.reserve(m_counts.size());
        for (const auto& entry : m_counts)
            elements.push_back(entry.first);
        return elements;
    }
    void removeAllObjects() { m_counts.clear(); }

    // Element -> count, in order.
    const std::map<T, uint64_t, Compare>& counts() const { return m_counts; }

    bool operator==(const CountedSet&) const = default;

private:
    std::map<T, uint64_t, Compare> m_counts;
};

} // namespace platform
