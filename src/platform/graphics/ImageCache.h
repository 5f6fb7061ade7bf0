#pragma once

// Decoded images by key, bounded by a total cost (the callers use bytes) and by a
// count. When a store takes the cache over either limit, the least recently used
// images leave until it is back within them (an image that alone exceeds the cost
// limit is not kept). A limit of 0 means none. Safe from any thread.

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

class ImageCache final : public Object {
public:
    ImageCache() = default;

    // Replaces an image stored under the same key.
    void setObject_forKey_cost(Ref<Image> image, std::string_view key, size_t cost);
    // The image, now the most recently used; none when absent.
    Ref<Image> objectForKey(std::string_view key);
    void removeObjectForKey(std::string_view key);
    void removeAllObjects();

    size_t totalCostLimit() const;
    void setTotalCostLimit(size_t limit);
    size_t countLimit() const;
    void setCountLimit(size_t limit);

    size_t totalCost() const;
    size_t count() const;

    std::string description() const override;

private:
    struct Entry {
        std::string key;
        Ref<Image> image;
        size_t cost;
    };
    using Order = std::list<Entry>; // most recently used first

    // Evicted images are handed back so that they are released outside the lock.
    std::vector<Ref<Image>> trimLocked();
    Ref<Image> eraseLocked(Order::iterator entry);

    mutable std::mutex m_mutex;
    Order m_order;
    std::unordered_map<std::string, Order::iterator> m_index;
    size_t m_totalCost = 0;
    size_t m_totalCostLimit = 0;
    size_t m_countLimit = 0;
};

} // namespace platform
