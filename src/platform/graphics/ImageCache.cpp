/*
 * Keeps images in a list ordered by use, with an index from key to list position and a running sum
 * of costs. The three must change together under the mutex. Lookups move an entry to the front,
 * and stores and limit changes trim from the back. The Locked helpers need the mutex already held
 * and must not call the public methods, which would lock it again.
 */
#include "platform/graphics/ImageCache.h"

#include "platform/foundation/Format.h"

namespace platform {

void ImageCache::setObject_forKey_cost(Ref<Image> image, std::string_view key, size_t cost)
{
    std::vector<Ref<Image>> released;
    std::lock_guard guard(m_mutex);
    // The old entry goes first: its cost must leave the sum, and emplace would not replace an
    // existing key. A null image therefore just removes the key.
    if (auto found = m_index.find(std::string(key)); found != m_index.end())
        released.push_back(eraseLocked(found->second));
    if (image) {
        m_order.push_front(Entry { std::string(key), std::move(image), cost });
        m_index.emplace(m_order.front().key, m_order.begin());
        m_totalCost += cost;
    }
    std::vector<Ref<Image>> evicted = trimLocked();
    released.insert(released.end(), evicted.begin(), evicted.end());
    // `released` outlives the guard (declared first), so images go away unlocked.
}

Ref<Image> ImageCache::objectForKey(std::string_view key)
{
    std::lock_guard guard(m_mutex);
    auto found = m_index.find(std::string(key));
    if (found == m_index.end())
        return {};
    // Splicing relinks the node without moving it, so the iterator held in the index stays valid.
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->image;
}

void ImageCache::removeObjectForKey(std::string_view key)
{
    Ref<Image> released;
    std::lock_guard guard(m_mutex);
    if (auto found = m_index.find(std::string(key)); found != m_index.end())
        released = eraseLocked(found->second);
}

void ImageCache::removeAllObjects()
{
    // Declared before the guard, so the entries are destroyed after the mutex is unlocked.
    Order released;
    std::lock_guard guard(m_mutex);
    released.swap(m_order);
    m_index.clear();
    m_totalCost = 0;
}

size_t ImageCache::totalCostLimit() const
{
    std::lock_guard guard(m_mutex);
    return m_totalCostLimit;
}

void ImageCache::setTotalCostLimit(size_t limit)
{
    std::vector<Ref<Image>> released;
    std::lock_guard guard(m_mutex);
    m_totalCostLimit = limit;
    released = trimLocked();
}

size_t ImageCache::countLimit() const
{
    std::lock_guard guard(m_mutex);
    return m_countLimit;
}

void ImageCache::setCountLimit(size_t limit)
{
    std::vector<Ref<Image>> released;
    std::lock_guard guard(m_mutex);
    m_countLimit = limit;
    released = trimLocked();
}

size_t ImageCache::totalCost() const
{
    std::lock_guard guard(m_mutex);
    return m_totalCost;
}

size_t ImageCache::count() const
{
    std::lock_guard guard(m_mutex);
    return m_order.size();
}

std::string ImageCache::description() const
{
    std::lock_guard guard(m_mutex);
    return stringWithFormat("<ImageCache %zu images, cost %zu of %zu>", m_order.size(), m_totalCost, m_totalCostLimit);
}

std::vector<Ref<Image>> ImageCache::trimLocked()
{
    std::vector<Ref<Image>> evicted;
    auto over = [this] {
        return (m_totalCostLimit && m_totalCost > m_totalCostLimit) || (m_countLimit && m_order.size() > m_countLimit);
    };
    // With a cost limit of 100 and costs 40, 50, 30 from front to back, the 30 leaves and trimming
    // stops at 90.
    while (!m_order.empty() && over())
        evicted.push_back(eraseLocked(std::prev(m_order.end())));
    return evicted;
}

Ref<Image> ImageCache::eraseLocked(Order::iterator entry)
{
    Ref<Image> image = std::move(entry->image);
    m_totalCost -= entry->cost;
    // The index entry goes before the list node, because the key used for the lookup lives in that
    // node.
    m_index.erase(entry->key);
    m_order.erase(entry);
    return image;
}

} // namespace platform
