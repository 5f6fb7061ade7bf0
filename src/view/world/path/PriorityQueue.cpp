#include "view/world/path/PriorityQueue.h"

void PriorityQueue::clear()
{
    for (PathNode* node : m_heap)
        node->queueIndex = -1;
    m_heap.clear();
}

void PriorityQueue::place(size_t index, PathNode* node)
{
    m_heap[index] = node;
    node->queueIndex = int32_t(index);
}

void PriorityQueue::siftUp(size_t hole, PathNode* node)
{
    PathNodeGreater greater;
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!greater(m_heap[parent], node))
            break;
        place(hole, m_heap[parent]);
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
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (greater(m_heap[child], m_heap[child - 1]))
            --child;
        place(hole, m_heap[child]);
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        place(hole, m_heap[child - 1]);
        hole = child - 1;
    }
    siftUp(hole, node);
}

void PriorityQueue::push(PathNode* node)
{
    m_heap.push_back(node);
    siftUp(m_heap.size() - 1, node);
}

PathNode* PriorityQueue::pop()
{
    if (m_heap.empty())
        return nullptr;
    PathNode* top = m_heap.front();
    PathNode* last = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty())
        siftDownFromTop(m_heap.size(), last);
    top->queueIndex = -1;
    return top;
}

void PriorityQueue::update(PathNode* node)
{
    if (node->queueIndex < 0 || size_t(node->queueIndex) >= m_heap.size() || m_heap[node->queueIndex] != node)
        return;
    siftUp(size_t(node->queueIndex), node);
}
