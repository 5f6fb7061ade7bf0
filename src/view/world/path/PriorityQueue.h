#pragma once

// The path finder's open list: a binary heap of nodes ordered by PathNodeGreater
// (the smallest f on top). Nodes are named by their place in the finder's pool, and
// each node is queued at most once. Pushing, taking off and re-sorting move entries
// exactly as the standard library's push_heap and pop_heap do, so nodes of equal f
// leave in the same order as with a heap kept by those.
//
// Re-sorting a node needs its place in the heap without a search. Each queued node has
// a recorded place, written whenever a sift up moves or puts it. Taking off the top
// does not write them while the hole walks down: the entries it passes only move up
// to their parents' places. So a node's entry always sits at its recorded place or at
// one above it on the way to the top, and is found by walking up from there.

#include "platform/foundation/Assert.h"

#include <cstdint>
#include <memory>

class PriorityQueue {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // Nodes 0 to capacity - 1 may be queued.
    explicit PriorityQueue(uint32_t capacity);

    bool empty() const { return m_size == 0; }
    uint32_t size() const { return m_size; }
    void clear();
    // Appends a node that is not queued, with its f, and sifts it up.
    void push(uint32_t node, float f);
    // Takes the node with the smallest f off the heap; kNone when it is empty.
    uint32_t pop();
    // Sifts a queued node up after its f went down to `f`; nothing when it is not queued.
    void update(uint32_t node, float f);

private:
    // A queued node with a copy of its f, so that ordering the heap reads no node.
    struct Entry {
        float f;
        uint32_t node;
    };
    static constexpr uint32_t kNotQueued = UINT32_MAX;

    // The sifts take the two arrays as plain pointers, so that a store into one does
    // not make the compiler load the other's address again.
    static void siftUp(Entry* heap, uint32_t* places, uint32_t hole, Entry entry);
    static void siftDownFromTop(Entry* heap, uint32_t* places, uint32_t length, Entry entry);

    uint32_t m_capacity;
    uint32_t m_size = 0;
    std::unique_ptr<Entry[]> m_heap;
    std::unique_ptr<uint32_t[]> m_places; // by node: its recorded place (see above), or kNotQueued
};

// The finder's inner loop calls these for every cell it queues or takes off, so they
// are kept here for the compiler to inline.

inline void PriorityQueue::siftUp(Entry* heap, uint32_t* places, uint32_t hole, Entry entry)
{
    while (hole > 0) {
        const uint32_t parent = (hole - 1) / 2;
        if (!(heap[parent].f > entry.f))
            break;
        heap[hole] = heap[parent];
        places[heap[hole].node] = hole;
        hole = parent;
    }
    heap[hole] = entry;
    places[entry.node] = hole;
}

// The hole at the top walks down to a leaf along the smaller children (the right
// one on ties), then `entry` sifts up from there: the standard library's way. The
// children moved up keep their recorded places.
inline void PriorityQueue::siftDownFromTop(Entry* heap, uint32_t* places, uint32_t length, Entry entry)
{
    uint32_t hole = 0;
    uint32_t child = 0;
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (heap[child].f > heap[child - 1].f)
            --child;
        heap[hole] = heap[child];
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        heap[hole] = heap[child - 1];
        hole = child - 1;
    }
    siftUp(heap, places, hole, entry);
}

inline void PriorityQueue::push(uint32_t node, float f)
{
    QV_ASSERT(node < m_capacity && m_size < m_capacity, "PriorityQueue: more nodes than places");
    siftUp(m_heap.get(), m_places.get(), m_size++, Entry { f, node });
}

inline uint32_t PriorityQueue::pop()
{
    if (m_size == 0)
        return kNone;
    const uint32_t top = m_heap[0].node;
    const Entry last = m_heap[--m_size];
    if (m_size > 0)
        siftDownFromTop(m_heap.get(), m_places.get(), m_size, last);
    m_places[top] = kNotQueued;
    return top;
}

inline void PriorityQueue::update(uint32_t node, float f)
{
    if (node >= m_capacity || m_places[node] == kNotQueued)
        return;
    uint32_t place = m_places[node];
    while (place >= m_size || m_heap[place].node != node) {
        QV_ASSERT(place > 0, "PriorityQueue: a queued node not in the heap");
        place = (place - 1) / 2;
    }
    siftUp(m_heap.get(), m_places.get(), place, Entry { f, node });
}
