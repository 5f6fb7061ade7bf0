/*
 * Searches a flag grid for a path from start to goal, moving in four directions. prepare sets up
 * the search, findPath runs it, and reset must follow before the next one. Nodes come from a fixed
 * pool and are found by cell through a hash map with linear probing, while a priority queue picks
 * the next cell to expand. No path is returned when the queue runs empty, the cost limit is
 * reached or the pool is used up.
 */
#include "world/path/PathFinder.h"

#include "core/LLogMacro.h"

namespace {

// Cells are keyed by the whole parts of their coordinates, 32 bits each, so no
// two cells of any grid share a key.
uint64_t cellKey(CGPoint point)
{
    // Going through uint32_t stops a negative y from spreading its sign over the x half. Cell (3,
    // 2) gives 0x0000000300000002.
    return (uint64_t(uint32_t(int32_t(point.x))) << 32) | uint32_t(int32_t(point.y));
}

uint32_t hashKey(uint64_t key)
{
    // The multiplication carries low key bits upwards, so the top 24 bits kept by the shift depend
    // on both coordinates.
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
    start_ = start;
    goal_ = goal;
    params_ = params;
    if (!params_.costBlock)
        params_.costBlock = [](uint32_t) { return 1.0f; };
    // Only the address is kept, so the grid must outlive the search.
    grid_ = &grid;
}

float PathFinder::stepCost(uint32_t cellFlags) const
{
    const float cost = params_.costBlock(cellFlags);
    // A free or negative step would let a cell become its own ancestor and the
    // cost limit never be reached.
    return cost > 0 ? cost : LGPathMinimumStepCost;
}

PathNode* PathFinder::getNode(CGPoint point)
{
    const uint64_t key = cellKey(point);
    uint32_t slot = hashKey(key) % kMapSize;
    // Probing ends only at a match or a free slot, so kMapSize must be greater than kPoolSize.
    while (nodeMap_[slot].node) {
        if (nodeMap_[slot].key == key)
            return nodeMap_[slot].node;
        slot = (slot + 1) % kMapSize;
    }
    // Checked after the lookup, so cells already known are still found when the pool is full.
    if (poolCount_ >= kPoolSize)
        return nullptr;
    PathNode* node = &pool_[poolCount_++];
    *node = PathNode { .loc = point, .mapSlot = slot };
    nodeMap_[slot] = { key, node };
    return node;
}

void PathFinder::reset()
{
    queue_.clear();
    // Clears just the slots in use, so the cost depends on the cells visited and not on kMapSize.
    for (uint32_t i = 0; i < poolCount_; ++i)
        nodeMap_[pool_[i].mapSlot] = {};
    poolCount_ = 0;
    grid_ = nullptr;
    params_.costBlock = nullptr;
}

// The node returned leads back to the start through its parent links. It lives in the pool, so the
// path must be read before another search reuses it.
PathNode* PathFinder::findPath()
{
    PathNode* startNode = getNode(start_);
    startNode->open = true;
    startNode->closed = false;
    startNode->parent = nullptr;
    startNode->g = 0;
    startNode->f = squaredDistance(start_.x, start_.y, goal_);
    queue_.push(startNode);

    const auto cellInc = uint32_t(params_.cellIncFlags), cellExc = uint32_t(params_.cellExcFlags);
    const auto goalInc = uint32_t(params_.goalIncFlags), goalExc = uint32_t(params_.goalExcFlags);
    while (PathNode* current = queue_.pop()) {
        // Tested before the cost limit, so a goal reached at exactly maxCost still counts. Cells
        // reached by steps have whole coordinates, so the goal needs them too.
        if (current->loc == goal_)
            return current;
        if (current->g >= float(params_.maxCost))
            return nullptr;
        const int32_t x = int32_t(current->loc.x);
        const int32_t y = int32_t(current->loc.y);
        for (const auto& offset : kNeighbourOffsets) {
            const int32_t nx = x + offset[0];
            const int32_t ny = y + offset[1];
            if (!LG2DFlagGridContainsPoint(grid_, nx, ny))
                continue;
            const CGPoint cell { float(nx), float(ny) };
            const bool isGoal = cell == goal_;
            // The goal has its own flag masks, so it can be a cell that the path may not otherwise
            // cross.
            if (!LG2DFlagGridTestFlags(grid_, nx, ny, isGoal ? goalInc : cellInc, isGoal ? goalExc : cellExc))
                continue;
            if (current->parent && current->parent->loc == cell)
                continue;
            const float g = current->g + stepCost(LG2DFlagGridGetFlags(grid_, nx, ny));
            // The distance is squared, so it weighs heavily far from the goal: 5 cells away adds
            // 25.
            const float f = g + squaredDistance(cell.x, cell.y, goal_);
            PathNode* node = getNode(cell);
            if (!node) {
                LLOG_DEBUG("LGameWorld", "PathFinder: gave up after %u cells", poolCount_);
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
                queue_.update(node);
            } else {
                queue_.push(node);
                node->open = true;
            }
        }
        current->closed = true;
    }
    return nullptr;
}
