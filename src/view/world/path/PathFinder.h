#pragma once

// The best-first search behind LGFindPath, over the 4-neighbourhood of a flag
// grid. Nodes come from a fixed pool of kPoolSize records, so one search touches
// at most that many distinct cells and allocates nothing per cell. One finder is
// shared by every search (main thread only) and keeps no state between them.

#include "view/world/grid/LG2DFlagGrid.h"
#include "view/world/path/LGPathParams.h"
#include "view/world/path/PathNode.h"
#include "view/world/path/PriorityQueue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class PathFinder {
public:
    static constexpr uint32_t kPoolSize = 2048;

    // Made on first use.
    static PathFinder& sharedFinder();

    // The search's inputs; the start may lie outside the grid.
    void prepare(CGPoint start, CGPoint goal, const LGPathParams& params, const LGC2DFlagGridTag& grid);
    // The goal's node, or none: no way within the masks, the cost limit reached, or
    // the pool run out.
    PathNode* findPath();
    // The node of a cell, made from the pool and entered in the map when new; none
    // when the pool is used up.
    PathNode* getNode(CGPoint point);
    // Empties the queue, the map and the pool and forgets the grid.
    void reset();

    uint32_t poolCount() const { return m_poolCount; }
    bool busy() const { return m_grid != nullptr; }

private:
    struct MapSlot {
        uint64_t key;
        PathNode* node; // none = empty slot
    };
    // Open addressing at most half full, so probes stay short.
    static constexpr uint32_t kMapSize = kPoolSize * 2;
    // The map slot of a node kept by its grid cell.
    static constexpr uint32_t kNotInMap = UINT32_MAX;

    float stepCost(uint32_t cellFlags) const;
    // The node of the cell with word `cell` of the grid.
    PathNode* getNodeInGrid(CGPoint point, size_t cell);
    // The node of a cell outside the grid (only a start may lie there), through the map.
    PathNode* getNodeOutsideGrid(CGPoint point, uint64_t key);

    uint32_t poolIndex(const PathNode* node) const { return uint32_t(node - m_pool.data()); }

    PriorityQueue m_queue { kPoolSize };
    CGPoint m_start;
    CGPoint m_goal;
    LGPathParams m_params;
    bool m_hasCostBlock = false;
    std::array<MapSlot, kMapSize> m_nodeMap {};
    uint32_t m_mapCount = 0; // nodes kept in m_nodeMap (a start outside the grid)
    // The cells of the grid, one word each: the search that last gave the cell a node
    // (its stamp, above kPoolBits) and that node's place in the pool (below). A new
    // search needs no clearing, only a new stamp; the words are cleared when the
    // stamps run out, once in two million searches.
    static constexpr uint32_t kPoolBits = 11;
    static_assert(kPoolSize == 1u << kPoolBits);
    static constexpr uint32_t kLastStamp = UINT32_MAX >> kPoolBits;
    std::vector<uint32_t> m_cells;
    uint32_t m_stamp = 0;
    std::array<PathNode, kPoolSize> m_pool;
    uint32_t m_poolCount = 0;
    const LGC2DFlagGridTag* m_grid = nullptr;
};

inline PathNode* PathFinder::getNodeInGrid(CGPoint point, size_t cell)
{
    uint32_t& entry = m_cells[cell];
    if (entry >> kPoolBits == m_stamp)
        return &m_pool[entry & (kPoolSize - 1)];
    if (m_poolCount >= kPoolSize)
        return nullptr;
    entry = m_stamp << kPoolBits | m_poolCount;
    PathNode* node = &m_pool[m_poolCount++];
    *node = PathNode { .loc = point, .mapSlot = kNotInMap };
    return node;
}
