// Path finding on fixed maps, step by step: the search's own order (which is not
// always the shortest way), its masks and cost limit, and the guards around it
// (a start outside the grid, steps that cost nothing, a search that outgrows its
// cell budget).

#include "view/world/path/LGFindPath.h"
#include "view/world/path/PathFinder.h"

#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kWall = 1;

using Rows = std::vector<std::string>;

LG2DFlagGridPtr gridFromRows(const Rows& rows)
{
    LG2DFlagGridPtr grid = LG2DFlagGridMake(int32_t(rows.front().size()), int32_t(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                LG2DFlagGridApplyFlagsRange(grid.get(), int32_t(x), int32_t(y), 1, 1, kWall);
    return grid;
}

LGPathParams walkable(uint32_t maxCost = 1000)
{
    LGPathParams params;
    params.maxCost = maxCost;
    params.cellExcFlags = kWall;
    params.goalExcFlags = kWall;
    return params;
}

std::vector<CGPoint> cells(const std::vector<Ref<LGPathNode>>& path)
{
    std::vector<CGPoint> result;
    for (const Ref<LGPathNode>& node : path)
        result.push_back(node->gridLocation());
    return result;
}

// The map with the path drawn: S start, G goal, * the cells between.
Rows drawn(Rows rows, const std::vector<Ref<LGPathNode>>& path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        const CGPoint c = path[i]->gridLocation();
        rows[size_t(c.y)][size_t(c.x)] = i == 0 ? 'S' : i + 1 == path.size() ? 'G' : '*';
    }
    return rows;
}

// Every step goes to a 4-neighbour.
bool stepsAreAdjacent(const std::vector<Ref<LGPathNode>>& path)
{
    for (size_t i = 1; i < path.size(); ++i) {
        const CGPoint a = path[i - 1]->gridLocation(), b = path[i]->gridLocation();
        if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) != 1)
            return false;
    }
    return true;
}

Rows openRows(int32_t width, int32_t height)
{
    return Rows(size_t(height), std::string(size_t(width), '.'));
}

// The finder's search written as plainly as it goes: nodes in an ordered map by cell,
// the open list kept by std::push_heap and std::pop_heap on node pointers, a queued
// node found again by walking the list, the grid read through its own functions. The
// finder must give the same cells in the same order, so that walkers take the same
// routes however the finder is made fast.
std::vector<CGPoint> plainSearch(CGPoint start, CGPoint goal, const LGPathParams& params, const LGC2DFlagGridTag& grid)
{
    struct Node {
        CGPoint loc;
        Node* parent = nullptr;
        float g = 0, f = 0;
        bool open = false, closed = false;
    };
    std::deque<Node> pool;
    std::map<std::pair<int32_t, int32_t>, Node*> nodes;
    auto getNode = [&](CGPoint p) -> Node* {
        const std::pair<int32_t, int32_t> key { int32_t(p.x), int32_t(p.y) };
        if (auto it = nodes.find(key); it != nodes.end())
            return it->second;
        if (pool.size() == PathFinder::kPoolSize)
            return nullptr;
        pool.push_back(Node { .loc = p });
        return nodes[key] = &pool.back();
    };
    auto estimate = [&](CGPoint p) { return (p.x - goal.x) * (p.x - goal.x) + (p.y - goal.y) * (p.y - goal.y); };
    auto stepCost = [&](uint32_t flags) {
        if (!params.costBlock)
            return 1.0f;
        const float cost = params.costBlock(flags);
        return cost > 0 ? cost : LGPathMinimumStepCost;
    };
    auto greater = [](const Node* a, const Node* b) { return a->f > b->f; };

    std::vector<Node*> open;
    Node* startNode = getNode(start);
    startNode->open = true;
    startNode->f = estimate(start);
    open.push_back(startNode);
    std::push_heap(open.begin(), open.end(), greater);
    Node* found = nullptr;
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), greater);
        Node* current = open.back();
        open.pop_back();
        if (current->loc == goal) {
            found = current;
            break;
        }
        if (current->g >= float(params.maxCost))
            break;
        const int32_t offsets[4][2] = { { 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, 0 } };
        for (const auto& offset : offsets) {
            const int32_t nx = int32_t(current->loc.x) + offset[0], ny = int32_t(current->loc.y) + offset[1];
            if (!LG2DFlagGridContainsPoint(&grid, nx, ny))
                continue;
            const CGPoint cell = ccp(float(nx), float(ny));
            const bool isGoal = cell == goal;
            if (!LG2DFlagGridTestFlags(&grid, nx, ny, uint32_t(isGoal ? params.goalIncFlags : params.cellIncFlags),
                    uint32_t(isGoal ? params.goalExcFlags : params.cellExcFlags)))
                continue;
            if (current->parent && current->parent->loc == cell)
                continue;
            const float g = current->g + stepCost(LG2DFlagGridGetFlags(&grid, nx, ny));
            const float f = g + estimate(cell);
            Node* node = getNode(cell);
            if (!node)
                return {};
            if ((node->open && f > node->f) || (node->closed && f > node->f))
                continue;
            node->closed = false;
            node->parent = current;
            node->g = g;
            node->f = f;
            if (node->open) {
                auto queued = std::find_if(open.begin(), open.end(), [&](const Node* n) { return n->loc == cell; });
                if (queued != open.end())
                    std::push_heap(open.begin(), queued + 1, greater);
            } else {
                open.push_back(node);
                std::push_heap(open.begin(), open.end(), greater);
                node->open = true;
            }
        }
        current->closed = true;
    }
    std::vector<CGPoint> path;
    for (Node* node = found; node; node = node->parent) {
        if (path.size() == pool.size())
            return {}; // a parent chain that loops
        path.push_back(node->loc);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

TEST(World_FindPath, PathsOnFixedMaps)
{
    struct Case {
        const char* what;
        Rows map;
        CGPoint start, goal;
        Rows expected;
    };
    const Case cases[] = {
        { "straight up", openRows(7, 7), { 5, 5 }, { 5, 3 },
            { ".......", ".......", ".......", ".....G.", ".....*.", ".....S.", "......." } },
        { "an equal f takes the later parent", openRows(3, 3), { 0, 0 }, { 1, 1 }, { "S*.", ".G.", "..." } },
        { "a diagonal is a staircase", openRows(7, 7), { 0, 0 }, { 6, 6 },
            { "S......", "**.....", ".**....", "..**...", "...**..", "....***", "......G" } },
        { "out of a dead end",
            { "..........", ".######...", "......#...", "......#...", "......#...", ".######...", ".........." },
            { 1, 3 }, { 8, 3 },
            { "********..", "*######*..", "*.....#**.", "*S....#.G.", "......#...", ".######...", ".........." } },
        { "longer than the shortest way (14 cells, not 12)",
            { "......#", "....#.#", "..###..", "#.#.##.", "##..#..", ".#....." }, { 0, 0 }, { 6, 5 },
            { "S*.***#", ".***#*#", "..###**", "#.#.##*", "##..#.*", ".#....G" } },
    };
    for (const Case& c : cases) {
        LG2DFlagGridPtr grid = gridFromRows(c.map);
        std::vector<Ref<LGPathNode>> path = LGFindPath(c.start, c.goal, walkable(), grid.get());
        EXPECT_EQ(drawn(c.map, path), c.expected) << c.what;
        EXPECT_TRUE(stepsAreAdjacent(path)) << c.what;
    }
}

TEST(World_FindPath, ACheaperWayToAQueuedCellMovesItUpTheOpenList)
{
    // '~' is mud: stepping into it costs 3. The cell (10, 0) is queued first from the
    // mud below it (f 8); the way along the top row reaches it later for f 6, which
    // must move it up the open list so that it is taken before the goal (f 8): the
    // goal is then reached along the top as well, as dear as through the mud and later.
    const Rows map { "#.##...~....#.", "#.....~...~~.." };
    LG2DFlagGridPtr grid = gridFromRows(map);
    for (size_t y = 0; y < map.size(); ++y)
        for (size_t x = 0; x < map[y].size(); ++x)
            if (map[y][x] == '~')
                LG2DFlagGridApplyFlagsRange(grid.get(), int32_t(x), int32_t(y), 1, 1, 2);
    LGPathParams params = walkable();
    params.costBlock = [](uint32_t flags) { return (flags & 2) ? 3.0f : 1.0f; };
    EXPECT_EQ(drawn(map, LGFindPath(ccp(7, 1), ccp(11, 1), params, grid.get())),
        (Rows { "#.##...~.***#.", "#.....~S**~G.." }));
}

TEST(World_FindPath, StartAndGoalEnds)
{
    LG2DFlagGridPtr grid = gridFromRows({ "#...", "....", "...#" });
    EXPECT_EQ(cells(LGFindPath(ccp(2, 1), ccp(2, 1), walkable(), grid.get())), (std::vector<CGPoint> { { 2, 1 } }));
    EXPECT_EQ(cells(LGFindPath(ccp(0, 0), ccp(0, 0), walkable(), grid.get())), (std::vector<CGPoint> { { 0, 0 } }))
        << "the start is not flag-tested";
    EXPECT_EQ(
        cells(LGFindPath(ccp(2, 1), ccp(3, 1), walkable(), grid.get())), (std::vector<CGPoint> { { 2, 1 }, { 3, 1 } }));
    EXPECT_EQ(
        cells(LGFindPath(ccp(0, 0), ccp(1, 0), walkable(), grid.get())), (std::vector<CGPoint> { { 0, 0 }, { 1, 0 } }))
        << "a blocked start still leads the path";
    EXPECT_TRUE(LGFindPath(ccp(2, 1), ccp(3, 2), walkable(), grid.get()).empty()) << "goal fails its masks";
    EXPECT_TRUE(LGFindPath(ccp(2, 1), ccp(4, 1), walkable(), grid.get()).empty()) << "goal outside";
    EXPECT_TRUE(LGFindPath(ccp(2, 1), ccp(2.5f, 1), walkable(), grid.get()).empty()) << "fractional goal";
    EXPECT_EQ(LGFindPath(ccp(2, 1), ccp(3, 1), walkable(), grid.get()).front()->description(), "LGPathNode(2,1)");
}

TEST(World_FindPath, AStartOutsideTheGridStepsIn)
{
    // The start is not bounds-checked: the search steps from it into the grid.
    LG2DFlagGridPtr grid = gridFromRows(openRows(4, 6));
    struct Case {
        CGPoint start, goal;
        std::vector<CGPoint> path;
    };
    const Case cases[] = {
        { { -1, 5 }, { 0, 5 }, { { -1, 5 }, { 0, 5 } } }, { { 4, 0 }, { 2, 0 }, { { 4, 0 }, { 3, 0 }, { 2, 0 } } },
        { { 1, -1 }, { 1, 1 }, { { 1, -1 }, { 1, 0 }, { 1, 1 } } }, { { -1, 0 }, { -1, 0 }, { { -1, 0 } } },
        { { -2, 0 }, { 0, 0 }, {} }, // no neighbour of the start lies in the grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(cells(LGFindPath(c.start, c.goal, walkable(), grid.get())), c.path) << c.start.x << "," << c.start.y;
    // A start whose whole parts have no 32-bit value has no neighbours to step to.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (CGPoint start : { ccp(nan, 1), ccp(1, nan), ccp(inf, 1), ccp(-3e9f, 1), ccp(1, 3e9f) }) {
        EXPECT_TRUE(LGFindPath(start, ccp(0, 0), walkable(), grid.get()).empty()) << start.x << "," << start.y;
        EXPECT_TRUE(LGFindPath(start, start, walkable(), grid.get()).empty()) << start.x << "," << start.y;
    }
    EXPECT_TRUE(LGFindPath(ccp(0, 0), ccp(0, 0), walkable(), nullptr).empty());
}

TEST(World_FindPath, GoalMasksApplyOnlyToTheGoal)
{
    // Bit value 8 marks the middle column; cells may not have it, the goal may.
    LG2DFlagGridPtr grid = LG2DFlagGridMake(5, 3);
    LG2DFlagGridApplyFlagsRange(grid.get(), 2, 0, 1, 3, 8);
    LGPathParams params;
    params.maxCost = 100;
    params.cellExcFlags = 8;
    EXPECT_TRUE(LGFindPath(ccp(0, 1), ccp(4, 1), params, grid.get()).empty());
    EXPECT_EQ(LGFindPath(ccp(0, 1), ccp(2, 1), params, grid.get()).size(), 3u);
    params.goalIncFlags = 8;
    EXPECT_TRUE(LGFindPath(ccp(0, 1), ccp(1, 1), params, grid.get()).empty()) << "goal lacks the include bits";
}

TEST(World_FindPath, TheCostLimitEndsTheWholeSearch)
{
    LG2DFlagGridPtr grid = gridFromRows(openRows(10, 3));
    EXPECT_TRUE(LGFindPath(ccp(0, 1), ccp(5, 1), walkable(3), grid.get()).empty());
    EXPECT_EQ(LGFindPath(ccp(0, 1), ccp(3, 1), walkable(3), grid.get()).size(), 4u) << "goal taken at the limit";

    // Costs come from the cell stepped into: bit value 2 costs 10.
    LG2DFlagGridApplyFlagsRange(grid.get(), 2, 0, 1, 3, 2);
    LGPathParams params = walkable(13);
    params.costBlock = [](uint32_t flags) { return (flags & 2) ? 10.0f : 1.0f; };
    EXPECT_EQ(LGFindPath(ccp(0, 1), ccp(4, 1), params, grid.get()).size(), 5u);
    params.maxCost = 12; // the cell after the costly one is taken at 12
    EXPECT_TRUE(LGFindPath(ccp(0, 1), ccp(4, 1), params, grid.get()).empty());
}

TEST(World_FindPath, StepsThatCostNothingOrLessStillMakeAPath)
{
    // On this map free steps make the start the child of its own descendant, and
    // the parent chain a loop.
    const Rows map { "..#...", "..##..", "#.....", ".####.", "...#..", "......" };
    LG2DFlagGridPtr grid = gridFromRows(map);
    for (float cost : { 0.0f, -1.0f, -1e9f, std::numeric_limits<float>::quiet_NaN() }) {
        LGPathParams params = walkable(1000);
        params.costBlock = [cost](uint32_t) { return cost; };
        std::vector<Ref<LGPathNode>> path = LGFindPath(ccp(5, 0), ccp(1, 5), params, grid.get());
        ASSERT_FALSE(path.empty()) << cost;
        EXPECT_LE(path.size(), 36u) << cost;
        EXPECT_TRUE(stepsAreAdjacent(path)) << cost;
        EXPECT_EQ(path.front()->gridLocation(), ccp(5, 0));
        EXPECT_EQ(path.back()->gridLocation(), ccp(1, 5));
    }
}

TEST(World_FindPath, ASearchThatOutgrowsItsCellBudgetFindsNothingAndLeavesTheFinderClean)
{
    // The goal lies behind a wall whose only gap is at the far end: the search
    // fills the near half (about 4,000 cells) before it could turn round.
    Rows map = openRows(80, 100);
    for (int32_t y = 0; y < 99; ++y)
        map[size_t(y)][40] = '#';
    LG2DFlagGridPtr grid = gridFromRows(map);
    EXPECT_TRUE(LGFindPath(ccp(20, 50), ccp(60, 50), walkable(100000), grid.get()).empty());
    EXPECT_EQ(PathFinder::sharedFinder().poolCount(), 0u);

    // The same detour in a world small enough for the budget is found.
    Rows small = openRows(20, 30);
    for (int32_t y = 0; y < 29; ++y)
        small[size_t(y)][10] = '#';
    LG2DFlagGridPtr smallGrid = gridFromRows(small);
    std::vector<Ref<LGPathNode>> path = LGFindPath(ccp(5, 15), ccp(15, 15), walkable(100000), smallGrid.get());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[path.size() / 2]->gridLocation().y, 29) << "through the gap";
}

TEST(World_FindPath, ACostBlockThatThrowsLeavesTheFinderReady)
{
    LG2DFlagGridPtr grid = gridFromRows(openRows(5, 5));
    LGPathParams params = walkable();
    params.costBlock = [](uint32_t) -> float { throw std::runtime_error("cost"); };
    EXPECT_THROW(LGFindPath(ccp(0, 0), ccp(4, 4), params, grid.get()), std::runtime_error);
    EXPECT_EQ(LGFindPath(ccp(0, 0), ccp(0, 2), walkable(), grid.get()).size(), 3u);
}

TEST(World_FindPath, RandomMapsGiveThePathsOfThePlainSearch)
{
    // Bit values: 1 wall, 2 mud (dearer with some cost blocks), 4 a mark goals may
    // be asked to have or to lack.
    std::mt19937 random(880005); // raw outputs only: the same maps with every library
    auto below = [&](uint32_t n) { return int32_t(random() % n); };
    const std::vector<LGPathParams::CostBlock> costBlocks {
        nullptr, [](uint32_t flags) { return (flags & 2) ? 3.0f : 1.0f; },
        [](uint32_t flags) { return (flags & 2) ? 0.75f : 1.25f; }, // f of every kind, few ties
        [](uint32_t flags) { return (flags & 2) ? 0.0f : 1.0f; }, // free steps
    };
    int32_t searches = 0, paths = 0, emptyAtTheBudget = 0;
    for (int32_t map = 0; map < 260; ++map) {
        // Mostly small maps full of ties; every tenth is big enough to run out the cell budget.
        const bool big = map % 10 == 9;
        const int32_t width = big ? 90 + below(40) : 1 + below(24), height = big ? 90 + below(40) : 1 + below(24);
        const uint32_t wallPercent = uint32_t(below(big ? 45 : 60));
        LG2DFlagGridPtr grid = LG2DFlagGridMake(width, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint32_t flags = uint32_t(below(100)) < wallPercent ? 1 : 0;
                flags |= below(4) == 0 ? 2 : 0;
                flags |= below(3) == 0 ? 4 : 0;
                if (flags)
                    LG2DFlagGridApplyFlagsRange(grid.get(), x, y, 1, 1, flags);
            }
        }
        for (int32_t pair = 0; pair < 12; ++pair) {
            LGPathParams params;
            params.maxCost = below(4) == 0 ? uint32_t(below(30)) : 100000;
            params.cellExcFlags = 1;
            params.goalExcFlags = below(3) == 0 ? 0 : 1;
            params.goalIncFlags = below(5) == 0 ? 4 : 0;
            params.costBlock = costBlocks[size_t(below(uint32_t(costBlocks.size())))];
            // Starts anywhere, walls included, sometimes just off the map; goals sometimes off
            // the map, between cells or on the start.
            CGPoint start = ccp(float(below(uint32_t(width + 2)) - 1), float(below(uint32_t(height))));
            CGPoint goal = ccp(float(below(uint32_t(width))), float(below(uint32_t(height + 1))));
            if (below(12) == 0)
                goal.x += 0.5f;
            if (below(12) == 0)
                goal = start;
            const std::vector<CGPoint> expected = plainSearch(start, goal, params, *grid);
            EXPECT_EQ(cells(LGFindPath(start, goal, params, grid.get())), expected)
                << "map " << map << " (" << width << " x " << height << "), from " << start.x << "," << start.y
                << " to " << goal.x << "," << goal.y;
            ++searches;
            paths += expected.empty() ? 0 : 1;
            emptyAtTheBudget += big && expected.empty() ? 1 : 0;
        }
    }
    // The maps must exercise both outcomes, and long searches too.
    EXPECT_GT(paths, searches / 3);
    EXPECT_GT(searches - paths, searches / 10);
    EXPECT_GT(emptyAtTheBudget, 0);
}
