#include "view/world/path/LGFindPath.h"

#include "platform/foundation/Assert.h"
#include "view/world/path/PathFinder.h"

#include <algorithm>

namespace {

// The search steps from the whole parts of the start's coordinates; a start outside the
// grid is searched from too (its neighbours inside the grid can be entered). Only a start
// whose whole parts (and their neighbours) have no 32-bit value is refused: NaN, infinities
// and far-off values would make those steps undefined. Written so that NaN fails too.
bool startUsable(CGPoint start)
{
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    return start.x > -kLimit && start.x < kLimit && start.y > -kLimit && start.y < kLimit;
}

// Leaves the shared finder clean however the search ends (a cost block may throw).
struct ResetOnExit {
    PathFinder& finder;
    ~ResetOnExit() { finder.reset(); }
};

} // namespace

std::vector<Ref<LGPathNode>> LGFindPath(
    CGPoint start, CGPoint goal, const LGPathParams& params, const LGC2DFlagGridTag* grid)
{
    if (!grid || !startUsable(start))
        return {};
    PathFinder& finder = PathFinder::sharedFinder();
    QV_ASSERT(!finder.busy(), "LGFindPath called from inside a path search");
    ResetOnExit resetOnExit { finder };
    finder.prepare(start, goal, params, *grid);

    PathNode* goalNode = finder.findPath();
    // Every node of the chain is a distinct pool record, so a longer chain could
    // only be a loop.
    size_t length = 0;
    for (PathNode* node = goalNode; node; node = node->parent) {
        if (length == finder.poolCount())
            return {};
        ++length;
    }
    // Filled from the goal back, so the path runs from start to goal.
    std::vector<Ref<LGPathNode>> path(length);
    for (PathNode* node = goalNode; node; node = node->parent)
        path[--length] = LGPathNode::nodeWithLoc(node->loc);
    return path;
}
