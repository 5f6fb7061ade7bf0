/*
 * A binary heap of path nodes that hands out the lowest one first by PathNodeGreater. Each node
 * records its own heap index in queueIndex, or -1 when outside, so update finds it without a
 * search.
 */
#include "world/path/PriorityQueue.h"

void PriorityQueue::clear()
{
    // Writes to the nodes, so they must still exist when the queue is cleared.
    for (PathNode* node : heap_)
        node->queueIndex = -1;
    heap_.clear();
}

void PriorityQueue::place(size_t index, PathNode* node)
{
    heap_[index] = node;
    node->queueIndex = int32_t(index);
}

void PriorityQueue::siftUp(size_t hole, PathNode* node)
{
    PathNodeGreater greater;
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!greater(heap_[parent], node))
            break;
        place(hole, heap_[parent]);
        hole = parent;
    }
    place(hole, node);
}

// The hole at the top walks down to a leaf along the smaller children (the right
// one on ties), then `node` sifts up from there: the standard library's way.
void PriorityQueue::siftDownFromTop(size_t length, PathNode* node)
{
    PathNodeGreater greater;
    size_t hole = 0;
    size_t child = 0;
    // length must be at least 1, or length - 1 wraps around; pop makes sure of it.
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (greater(heap_[child], heap_[child - 1]))
            --child;
        place(hole, heap_[child]);
        hole = child;
    }
    // An even length leaves one parent with only a left child: with 4 elements, index 1 has just
    // index 3.
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        place(hole, heap_[child - 1]);
        hole = child - 1;
    }
    siftUp(hole, node);
}

void PriorityQueue::push(PathNode* node)
{
    heap_.push_back(node);
    siftUp(heap_.size() - 1, node);
}

PathNode* PriorityQueue::pop()
{
    if (heap_.empty())
        return nullptr;
    PathNode* top = heap_.front();
    PathNode* last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty())
        siftDownFromTop(heap_.size(), last);
    top->queueIndex = -1;
    return top;
}

void PriorityQueue::update(PathNode* node)
{
    if (node->queueIndex < 0 || size_t(node->queueIndex) >= heap_.size() || heap_[node->queueIndex] != node)
        return;
    // Only moves towards the top, so a node's f may have fallen but not risen.
    siftUp(size_t(node->queueIndex), node);
}
