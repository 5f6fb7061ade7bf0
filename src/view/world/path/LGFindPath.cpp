#include "view/world/path/LGFindPath.h"

#include "platform/foundation/Assert.h"
#include "view/world/path/PathFinder.h"

#include <algorithm>

namespace {

bool startInside(CGPoint start, const LGC2DFlagGridTag& grid)
{
    // Written so that NaN fails too.
    return start.x >= 0 && start.y >= 0 && start.x < float(grid.width) && start.y < float(grid.height);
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
    // A start outside the grid has no cell key and neighbours of its own.
    if (!grid || !startInside(start, *grid))
        return {};
    PathFinder& finder = PathFinder::sharedFinder();
    QV_ASSERT(!finder.busy(), "LGFindPath called from inside a path search");
    ResetOnExit resetOnExit { finder };
    finder.prepare(start, goal, params, *grid);

    PathNode* goalNode = finder.findPath();
    std::vector<PathNode*> chain;
    // Every node of the chain is a distinct pool record, so a longer chain could
    // only be a loop.
    for (PathNode* node = goalNode; node; node = node->parent) {
        if (chain.size() == finder.poolCount())
            return {};
        chain.push_back(node);
    }
    std::vector<Ref<LGPathNode>> path;
    path.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path.push_back(LGPathNode::nodeWithLoc((*it)->loc));
    return path;
}
