#pragma once

// The path finder's open list: a binary heap of nodes ordered by PathNodeGreater.
// Pushing, taking off and re-sorting move nodes exactly as the standard library's
// push_heap and pop_heap do, so nodes of equal f leave in the same order as with
// a heap kept by those; each node also knows its place, so re-sorting one needs
// no search.

#include "view/world/path/PathNode.h"

#include <cstddef>
#include <vector>

class PriorityQueue {
public:
    bool empty() const { return m_heap.empty(); }
    size_t size() const { return m_heap.size(); }
    void clear();
    // Appends the node and sifts it up.
    void push(PathNode* node);
    // Takes the node with the smallest f off the heap.
    PathNode* pop();
    // Sifts a queued node up after its f went down; nothing when it is not queued.
    void update(PathNode* node);

private:
    // A queued node with a copy of its f, so that ordering the heap reads no node.
    struct Entry {
        float f;
        PathNode* node;
    };
    void place(size_t index, Entry entry);
    void siftUp(size_t hole, Entry entry);
    void siftDownFromTop(size_t length, Entry entry);

    std::vector<Entry> m_heap;
};
