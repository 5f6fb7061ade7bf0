/*
 * Sets up the heap and its table of places, and empties them by resetting just the places of nodes
 * still queued.
 */
#include "view/world/path/PriorityQueue.h"

#include <algorithm>

PriorityQueue::PriorityQueue(uint32_t capacity)
    : m_capacity(capacity)
    , m_heap(std::make_unique<Entry[]>(capacity))
    , m_places(std::make_unique<uint32_t[]>(capacity))
{
    std::fill_n(m_places.get(), capacity, kNotQueued);
}

void PriorityQueue::clear()
{
    for (uint32_t i = 0; i < m_size; ++i)
        m_places[m_heap[i].node] = kNotQueued;
    m_size = 0;
}
