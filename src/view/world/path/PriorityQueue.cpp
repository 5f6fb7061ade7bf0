#include "view/world/path/PriorityQueue.h"

namespace {

// PathNodeGreater on the copies of f.
bool greater(float a, float b)
{
    return a > b;
}

} // namespace

void PriorityQueue::clear()
{
    for (const Entry& entry : m_heap)
        entry.node->queueIndex = -1;
    m_heap.clear();
}

void PriorityQueue::place(size_t index, Entry entry)
{
    m_heap[index] = entry;
    entry.node->queueIndex = int32_t(index);
}

void PriorityQueue::siftUp(size_t hole, Entry entry)
{
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (!greater(m_heap[parent].f, entry.f))
            break;
        place(hole, m_heap[parent]);
        hole = parent;
    }
    place(hole, entry);
}

// The hole at the top walks down to a leaf along the smaller children (the right
// one on ties), then `entry` sifts up from there: the standard library's way.
void PriorityQueue::siftDownFromTop(size_t length, Entry entry)
{
    size_t hole = 0;
    size_t child = 0;
    while (child < (length - 1) / 2) {
        child = 2 * (child + 1);
        if (greater(m_heap[child].f, m_heap[child - 1].f))
            --child;
        place(hole, m_heap[child]);
        hole = child;
    }
    if ((length & 1) == 0 && child == (length - 2) / 2) {
        child = 2 * (child + 1);
        place(hole, m_heap[child - 1]);
        hole = child - 1;
    }
    siftUp(hole, entry);
}

void PriorityQueue::push(PathNode* node)
{
    m_heap.push_back({ node->f, node });
    siftUp(m_heap.size() - 1, m_heap.back());
}

PathNode* PriorityQueue::pop()
{
    if (m_heap.empty())
        return nullptr;
    PathNode* top = m_heap.front().node;
    const Entry last = m_heap.back();
    m_heap.pop_back();
    if (!m_heap.empty())
        siftDownFromTop(m_heap.size(), last);
    top->queueIndex = -1;
    return top;
}

void PriorityQueue::update(PathNode* node)
{
    if (node->queueIndex < 0 || size_t(node->queueIndex) >= m_heap.size() || m_heap[node->queueIndex].node != node)
        return;
    // Its f went down: the copy follows before it sifts up.
    siftUp(size_t(node->queueIndex), Entry { node->f, node });
}
