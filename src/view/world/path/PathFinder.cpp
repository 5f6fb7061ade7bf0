#include "view/world/path/PathFinder.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>

namespace {

// Cells are keyed by the whole parts of their coordinates, 32 bits each, so no
// two cells of any grid share a key.
uint64_t cellKey(CGPoint point)
{
    return (uint64_t(uint32_t(int32_t(point.x))) << 32) | uint32_t(int32_t(point.y));
}

uint32_t hashKey(uint64_t key)
{
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 40);
}

float squaredDistance(float x, float y, CGPoint goal)
{
    return (x - goal.x) * (x - goal.x) + (y - goal.y) * (y - goal.y);
}

constexpr int32_t kNeighbourOffsets[4][2] = { { 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, 0 } };

} // namespace

PathFinder& PathFinder::sharedFinder()
{
    // Holds nothing between searches, so there is nothing for a data reset to clear.
    static std::unique_ptr<PathFinder> finder = std::make_unique<PathFinder>();
    return *finder;
}

void PathFinder::prepare(CGPoint start, CGPoint goal, const LGPathParams& params, const LGC2DFlagGridTag& grid)
{
    m_start = start;
    m_goal = goal;
    m_params = params;
    // Without a cost block every step costs 1, asked of no block.
    m_hasCostBlock = bool(m_params.costBlock);
    m_grid = &grid;
    const size_t cells = size_t(grid.width) * size_t(grid.height);
    if (m_cells.size() < cells || m_stamp == kLastStamp) {
        m_cells.assign(std::max(cells, m_cells.size()), 0);
        m_stamp = 0;
    }
    ++m_stamp;
}

float PathFinder::stepCost(uint32_t cellFlags) const
{
    if (!m_hasCostBlock)
        return 1.0f;
    const float cost = m_params.costBlock(cellFlags);
    // A free or negative step would let a cell become its own ancestor and the
    // cost limit never be reached.
    return cost > 0 ? cost : LGPathMinimumStepCost;
}

PathNode* PathFinder::getNode(CGPoint point)
{
    const int32_t x = int32_t(point.x), y = int32_t(point.y);
    if (x < 0 || y < 0 || x >= m_grid->width || y >= m_grid->height)
        return getNodeOutsideGrid(point, cellKey(point));
    return getNodeInGrid(point, size_t(x) + size_t(y) * size_t(m_grid->width));
}

PathNode* PathFinder::getNodeOutsideGrid(CGPoint point, uint64_t key)
{
    uint32_t slot = hashKey(key) % kMapSize;
    while (m_nodeMap[slot].node) {
        if (m_nodeMap[slot].key == key)
            return m_nodeMap[slot].node;
        slot = (slot + 1) % kMapSize;
    }
    if (m_poolCount >= kPoolSize)
        return nullptr;
    PathNode* node = &m_pool[m_poolCount++];
    *node = PathNode { .loc = point, .mapSlot = slot };
    m_nodeMap[slot] = { key, node };
    ++m_mapCount;
    return node;
}

void PathFinder::reset()
{
    m_queue.clear();
    for (uint32_t i = 0; i < m_poolCount && m_mapCount > 0; ++i) {
        if (m_pool[i].mapSlot != kNotInMap) {
            m_nodeMap[m_pool[i].mapSlot] = {};
            --m_mapCount;
        }
    }
    m_poolCount = 0;
    m_grid = nullptr;
    m_params.costBlock = nullptr;
    m_hasCostBlock = false;
}

PathNode* PathFinder::findPath()
{
    PathNode* startNode = getNode(m_start);
    startNode->open = true;
    startNode->closed = false;
    startNode->parent = nullptr;
    startNode->g = 0;
    startNode->f = squaredDistance(m_start.x, m_start.y, m_goal);
    m_queue.push(poolIndex(startNode), startNode->f);

    const auto cellInc = uint32_t(m_params.cellIncFlags), cellExc = uint32_t(m_params.cellExcFlags);
    const auto goalInc = uint32_t(m_params.goalIncFlags), goalExc = uint32_t(m_params.goalExcFlags);
    // The loop works on copies of the finder's fields: its stores into nodes would
    // otherwise make the compiler read them again for every neighbour.
    const CGPoint goal = m_goal;
    const float maxCost = float(m_params.maxCost);
    const bool hasCostBlock = m_hasCostBlock;
    PathNode* const pool = m_pool.data();
    uint32_t* const cellNodes = m_cells.data();
    const uint32_t stamp = m_stamp;
    // The grid's words are read here directly, once per neighbour, with the bounds and
    // flag tests of LG2DFlagGridContainsPoint and LG2DFlagGridTestFlags.
    const int32_t width = m_grid->width, height = m_grid->height;
    const uint32_t* words = m_grid->flags;
    for (uint32_t popped; (popped = m_queue.pop()) != PriorityQueue::kNone;) {
        PathNode* current = &pool[popped];
        if (current->loc == goal)
            return current;
        const float currentG = current->g;
        if (currentG >= maxCost)
            return nullptr;
        const int32_t x = int32_t(current->loc.x);
        const int32_t y = int32_t(current->loc.y);
        const PathNode* parent = current->parent;
        for (const auto& offset : kNeighbourOffsets) {
            const int32_t nx = x + offset[0];
            const int32_t ny = y + offset[1];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            const size_t index = size_t(nx) + size_t(ny) * size_t(width);
            const uint32_t word = words[index];
            const CGPoint cell { float(nx), float(ny) };
            const bool isGoal = cell == goal;
            const uint32_t inc = isGoal ? goalInc : cellInc, exc = isGoal ? goalExc : cellExc;
            if ((word & inc) != inc || (word & exc) != 0)
                continue;
            if (parent && parent->loc == cell)
                continue;
            const float g = currentG + (hasCostBlock ? stepCost(word) : 1.0f);
            const float f = g + squaredDistance(cell.x, cell.y, goal);
            // The cell's node, made from the pool when the cell has none in this search.
            PathNode* node;
            uint32_t& cellNode = cellNodes[index];
            if (cellNode >> kPoolBits == stamp) {
                node = &pool[cellNode & (kPoolSize - 1)];
            } else if (m_poolCount < kPoolSize) {
                cellNode = stamp << kPoolBits | m_poolCount;
                node = &pool[m_poolCount++];
                *node = PathNode { .loc = cell, .mapSlot = kNotInMap };
            } else {
                LLOG_DEBUG(LogGroup::LGameWorld, "PathFinder: gave up after %u cells", m_poolCount);
                return nullptr;
            }
            // An equal f takes the new way: the later path wins the tie.
            if ((node->open && f > node->f) || (node->closed && f > node->f))
                continue;
            node->closed = false;
            node->parent = current;
            node->g = g;
            node->f = f;
            if (node->open) {
                m_queue.update(uint32_t(node - pool), f);
            } else {
                m_queue.push(uint32_t(node - pool), f);
                node->open = true;
                // The rows above and below are read when the node is taken off the list.
                if (ny > 0)
                    __builtin_prefetch(words + (index - size_t(width)));
                if (ny + 1 < height)
                    __builtin_prefetch(words + (index + size_t(width)));
            }
        }
        current->closed = true;
    }
    return nullptr;
}
