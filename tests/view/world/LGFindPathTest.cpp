// Path finding on fixed maps, step by step: the search's own order (which is not
// always the shortest way), its masks and cost limit, and the guards around it
// (a start outside the grid, steps that cost nothing, a search that outgrows its
// cell budget).

#include "view/world/path/LGFindPath.h"
#include "view/world/path/PathFinder.h"

#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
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
