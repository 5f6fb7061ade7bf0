// qv-grid: the world's grid services on an ASCII map.
//
//   $ qv-grid town.map --path 0 0 9 4
//
// The map has one line per grid row, the first line being row y = 0; '.' is a
// free cell and '#' a blocked one. The probe prints the isometric (50 x 25) and
// square (10 x 10) conversions of the chosen cells (the corners, every --cell and
// every path end), enters each connected group of blocked cells into both
// collision databases and queries them at the chosen cells, and for every --path
// prints "steps: N" (cells on the path, start and goal included, 0 when there is
// none) and the map with the path drawn on it.

#include "platform/foundation/CommandLine.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/collision/LGSimpleCollisionDB.h"
#include "view/world/collision/LGWorldCollisionResult.h"
#include "view/world/grid/LG2DFlagGrid.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/grid/LGOrthoCoordinateConverter.h"
#include "view/world/path/LGFindPath.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kGridProgram = "qv-grid";

// The single flag bit for a wall, shared by the path grid, both collision databases and the
// filters of the queries, which must all agree on it.
constexpr uint32_t kBlocked = 1;
// World units per cell on the square map. Wall boxes and query points are both scaled by it, so
// they stay in the same space.
constexpr float kSquareTile = 10;
// At this limit a map has 4096 * 4096 = 16,777,216 cells, which an int32_t can count, and its
// world coordinates reach 40,960, which a float holds exactly.
constexpr int32_t kMapLimit = 4096;

// x counts columns and y counts rows, from 0. Cells taken from the command line may lie outside
// the map.
struct Cell {
    int32_t x, y;
};

struct PathRequest {
    Cell start, goal;
};

// Once readMap has succeeded, all rows have the same length, equal to width, and both sides are at
// least 1.
struct Map {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::string> rows;
    // Does no range check, so the caller must first make sure that the cell lies on the map. The
    // row comes first in the index.
    bool blocked(int32_t x, int32_t y) const { return rows[size_t(y)][size_t(x)] == '#'; }
};

// One connected group of blocked cells, entered into the collision databases.
class Wall : public LGCollisionObject {
public:
    Wall(int32_t number, CGRect cells)
        : number_(number)
        , cells_(cells)
    {
    }
    int32_t number() const { return number_; }
    // The group's bounding box in cells, not its exact shape. A group of (0,0), (0,1) and (1,1)
    // has a 2 x 2 box, which also covers the free cell (1,0).
    CGRect gridBounds() override { return cells_; }
    CGRect worldBounds() override
    {
        // The same box in world units: cells from (2,1) with size 3 x 1 become (20,10) with size
        // 30 x 10.
        return CGRectMake(cells_.origin.x * kSquareTile, cells_.origin.y * kSquareTile, cells_.size.width * kSquareTile,
            cells_.size.height * kSquareTile);
    }
    CGPoint hitTestScale() override { return ccp(1, 1); }
    std::span<const CGPoint> hitTestOutline() override { return {}; }

private:
    int32_t number_;
    CGRect cells_;
};

// On failure, error holds the message and map may keep the rows read so far, so the caller must
// not use it. The width and height are set only at the end, once each row has passed.
bool readMap(const std::string& path, Map& map, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the map";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string line;
    int32_t lineNumber = 0;
    while (std::getline(text, line)) {
        ++lineNumber;
        // The file is opened in binary mode, so a line ending of "\r\n" leaves its '\r' here;
        // without this step the character check would refuse such a map.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line passes this test, but after a non-empty row the length test below refuses
        // it. A newline at the very end adds no row.
        if (line.find_first_not_of(".#") != std::string::npos) {
            error = path + ":" + std::to_string(lineNumber) + ": only '.' and '#' may form a map";
            return false;
        }
        if (!map.rows.empty() && line.size() != map.rows.front().size()) {
            error = path + ":" + std::to_string(lineNumber) + ": every row must be as long as the first";
            return false;
        }
        map.rows.push_back(line);
        // Tested for each row, so a map that is too tall is given up at row 4097 instead of being
        // collected to its end.
        if (map.rows.size() > size_t(kMapLimit) || line.size() > size_t(kMapLimit)) {
            error = path + ": maps are at most " + std::to_string(kMapLimit) + " cells on a side";
            return false;
        }
    }
    // Looking at the first row is enough, since the others were held to its length.
    if (map.rows.empty() || map.rows.front().empty()) {
        error = path + ": the map is empty";
        return false;
    }
    map.height = int32_t(map.rows.size());
    map.width = int32_t(map.rows.front().size());
    return true;
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string point(CGPoint p)
{
    return "(" + number(p.x) + "," + number(p.y) + ")";
}

// Connected groups of blocked cells (4-neighbourhood), numbered from 1 in reading order.
std::vector<Ref<Wall>> findWalls(const Map& map)
{
    // One mark per cell, row by row: 0 until the cell is reached, then the number of its wall. On
    // a map 10 cells wide, cell (3,2) has index 2 * 10 + 3 = 23.
    std::vector<int32_t> group(size_t(map.width) * size_t(map.height), 0);
    std::vector<Ref<Wall>> walls;
    for (int32_t y = 0; y < map.height; ++y) {
        for (int32_t x = 0; x < map.width; ++x) {
            if (!map.blocked(x, y) || group[size_t(y) * map.width + x])
                continue;
            // Taken from the count of finished walls, so wall n ends up at index n - 1 of the
            // result.
            const int32_t id = int32_t(walls.size()) + 1;
            int32_t x0 = x, x1 = x, y0 = y, y1 = y;
            // An explicit stack instead of recursion, because one group may span millions of cells
            // and would exhaust the call stack.
            std::vector<Cell> stack { { x, y } };
            group[size_t(y) * map.width + x] = id;
            while (!stack.empty()) {
                Cell c = stack.back();
                stack.pop_back();
                // Every cell of the group widens the box as it is taken off the stack, so the box
                // is complete when the stack is empty.
                x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
                const Cell next[4] = { { c.x, c.y - 1 }, { c.x - 1, c.y }, { c.x, c.y + 1 }, { c.x + 1, c.y } };
                for (Cell n : next) {
                    // The range tests must come before blocked(), which indexes the rows
                    // unchecked.
                    if (n.x < 0 || n.y < 0 || n.x >= map.width || n.y >= map.height || !map.blocked(n.x, n.y))
                        continue;
                    int32_t& mark = group[size_t(n.y) * map.width + n.x];
                    // Cells are marked when pushed, not when popped, so each enters the stack at
                    // most once even if several neighbours reach it.
                    if (!mark) {
                        mark = id;
                        stack.push_back(n);
                    }
                }
            }
            // The bounds include both end cells, hence the + 1: columns 2 to 4 are 3 cells wide.
            walls.push_back(
                makeRef<Wall>(id, CGRectMake(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1))));
        }
    }
    return walls;
}

// The cast holds because this program enters only Wall objects into the databases. Walls 1 and 3
// give "[1 3]" and no hits give "[]"; a space is added once the text is longer than the opening
// bracket. The order is that of the database's answer, unsorted.
std::string wallList(const LGCollisionDatabase::Objects& objects)
{
    std::string text = "[";
    for (const Ref<LGCollisionObject>& object : objects)
        text += (text.size() > 1 ? " " : "") + std::to_string(static_cast<Wall*>(object.get())->number());
    return text + "]";
}

// A null reference, the answer when no object is found, prints as "none".
std::string wallName(const Ref<LGCollisionObject>& object)
{
    return object ? std::to_string(static_cast<Wall*>(object.get())->number()) : "none";
}

// Takes each cell to world space and back through both converters, so a converter whose two
// directions disagree shows a different cell at the end of its part of the line.
void printConversions(const Map& map, const std::vector<Cell>& cells)
{
    const CGSize dimensions = CGSizeMake(float(map.width), float(map.height));
    Ref<LGIsoCoordinateConverter> iso
        = LGIsoCoordinateConverter::converterWithTileSize_dimensions(CGSizeMake(50, 25), dimensions);
    Ref<LGOrthoCoordinateConverter> square = LGOrthoCoordinateConverter::converterWithTileSize_dimensions(
        CGSizeMake(kSquareTile, kSquareTile), dimensions);
    std::printf("cells (iso tile 50 x 25, square tile %g x %g):\n", double(kSquareTile), double(kSquareTile));
    for (Cell c : cells) {
        const CGPoint cell = ccp(float(c.x), float(c.y));
        const CGPoint isoWorld = iso->worldPointFromGridPoint(cell);
        const CGPoint squareWorld = square->worldPointFromGridPoint(cell);
        std::printf("  cell %s: iso world %s -> cell %s; square world %s -> cell %s\n", point(cell).c_str(),
            point(isoWorld).c_str(), point(iso->gridPointFromWorldPoint(isoWorld)).c_str(), point(squareWorld).c_str(),
            point(square->gridPointFromWorldPoint(squareWorld)).c_str());
    }
}

// Enters the same walls into both databases and prints their answers to the same queries side by
// side, so that a difference between the two can be seen on one line.
void runCollisionQueries(const Map& map, const std::vector<Cell>& cells)
{
    // This vector keeps a reference to each wall until the function returns, so the walls outlive
    // the queries whatever the databases themselves hold.
    std::vector<Ref<Wall>> walls = findWalls(map);
    const float worldHeight = float(map.height) * kSquareTile;
    const CGSize dimensions = CGSizeMake(float(map.width), float(map.height));
    Ref<LGImplicitGrid> implicit = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
        dimensions, CGSizeMake(kSquareTile, kSquareTile), uint32_t(walls.size()) + 1);
    Ref<LGSimpleCollisionDB> scan = LGSimpleCollisionDB::databaseWithMaxObjectCount(uint32_t(walls.size()));
    std::printf("collision: %zu wall groups\n", walls.size());
    for (const Ref<Wall>& wall : walls) {
        // The databases take corners rather than origin and size: (20,10) with size 30 x 10
        // becomes (20,10)-(50,20). The depth is the middle of the box's height, here 15.
        const CGRect box = wall->worldBounds();
        const LGAABB bounds
            = LGAABBMake(box.origin.x, box.origin.y, box.origin.x + box.size.width, box.origin.y + box.size.height);
        // Lower on the map (greater y) is nearer the viewer.
        const float depth = box.origin.y + box.size.height / 2;
        // Both databases get identical bounds, depth and flags; otherwise their answers could not
        // be compared.
        implicit->addObject_bounds_depth_flags(*wall, bounds, depth, kBlocked);
        scan->addObject_bounds_depth_flags(*wall, bounds, depth, kBlocked);
        std::printf("  wall %d: cells %s size %g x %g, box %s-%s, depth %g\n", wall->number(),
            point(wall->gridBounds().origin).c_str(), double(wall->gridBounds().size.width),
            double(wall->gridBounds().size.height), point(bounds.min).c_str(), point(bounds.max).c_str(),
            double(depth));
    }
    for (Cell c : cells) {
        // The query point is the centre of the cell, (35,25) for cell (3,2). A cell corner would
        // lie on the edge shared by neighbouring boxes, where the answer depends on how edges are
        // counted.
        const CGPoint at = ccp((float(c.x) + 0.5f) * kSquareTile, (float(c.y) + 0.5f) * kSquareTile);
        LGCollisionDatabase::Objects hits = implicit->objectsAtPoint_incFlags_excFlags(at, kBlocked, 0);
        // Built from the implicit grid's hits alone, so "best" on the printed line says nothing
        // about the scan.
        Ref<LGWorldCollisionResult> result
            = LGWorldCollisionResult::resultWithPoint_gridPoint_objects(at, ccp(float(c.x), float(c.y)), hits);
        std::printf("  at %s (cell %s): implicit %s front %s; scan %s front %s; best %s\n", point(at).c_str(),
            point(ccp(float(c.x), float(c.y))).c_str(), wallList(hits).c_str(),
            wallName(implicit->objectAtPoint_incFlags_excFlags(at, kBlocked, 0)).c_str(),
            wallList(scan->objectsAtPoint_incFlags_excFlags(at, kBlocked, 0)).c_str(),
            wallName(scan->objectAtPoint_incFlags_excFlags(at, kBlocked, 0)).c_str(),
            wallName(result->bestIntersectingObject()).c_str());
    }
    // The box spans the whole map, so each wall lies inside it and both lists are expected to name
    // them all.
    const LGAABB world = LGAABBMake(0, 0, float(map.width) * kSquareTile, worldHeight);
    std::printf("  in world box %s-%s: implicit %s; scan %s\n", point(world.min).c_str(), point(world.max).c_str(),
        wallList(implicit->objectsInAABB_incFlags_excFlags(world, kBlocked, 0)).c_str(),
        wallList(scan->objectsInAABB_incFlags_excFlags(world, kBlocked, 0)).c_str());
}

void runPath(const Map& map, const LGC2DFlagGridTag& grid, const PathRequest& request)
{
    // The largest cost sets no practical limit on the search. Blocked cells are excluded as the
    // goal as well as along the way, by separate fields.
    LGPathParams params;
    params.maxCost = UINT32_MAX;
    params.cellExcFlags = int32_t(kBlocked);
    params.goalExcFlags = int32_t(kBlocked);
    std::vector<Ref<LGPathNode>> path = LGFindPath(ccp(float(request.start.x), float(request.start.y)),
        ccp(float(request.goal.x), float(request.goal.y)), params, &grid);
    std::printf("path (%d,%d) -> (%d,%d): steps: %zu\n", request.start.x, request.start.y, request.goal.x,
        request.goal.y, path.size());
    // Without a path the "steps: 0" line is the whole output, and no map is drawn.
    if (path.empty())
        return;
    // Drawn on a copy, so that marks from one path do not show up in the next.
    std::vector<std::string> drawn = map.rows;
    for (size_t i = 0; i < path.size(); ++i) {
        const CGPoint cell = path[i]->gridLocation();
        // A start outside the map leads the path but has no place on the drawing.
        if (cell.x < 0 || cell.y < 0 || cell.x >= float(map.width) || cell.y >= float(map.height))
            continue;
        // The start is tested first, so a path of a single cell shows 'S' and no 'G'. A path of
        // four cells shows 'S', two '*' and 'G'.
        drawn[size_t(cell.y)][size_t(cell.x)] = i == 0 ? 'S' : i + 1 == path.size() ? 'G' : '*';
    }
    for (const std::string& row : drawn)
        std::printf("  %s\n", row.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string mapPath;
    std::vector<int32_t> cellValues, pathValues;
    CLI::App app(
        "Runs the world's grid services on an ASCII map: cell conversions, collision queries and paths.", kGridProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("MAPFILE", mapPath, "One line per grid row, the first line row y = 0; '.' free, '#' blocked")
        ->required()
        ->type_name("MAPFILE");
    // TakeAll gathers the numbers of repeated options into one flat list: "--cell 1 2 --cell 3 4"
    // arrives as 1 2 3 4 and is cut into (1,2) and (3,4) below. "--path" works the same way in
    // fours.
    app.add_option("--cell", cellValues, "A cell to convert and query (repeatable)")
        ->expected(2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->option_text("X Y");
    app.add_option("--path", pathValues, "A path to find, from start to goal (repeatable)")
        ->expected(4)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->option_text("SX SY GX GY");
    // A status means the program is to end now with that exit code; without one the options are
    // ready to use.
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    // Each --cell takes two numbers and each --path four.
    if (cellValues.size() % 2 != 0)
        return platform::CommandLine::usageError(app, "--cell needs X Y");
    if (pathValues.size() % 4 != 0)
        return platform::CommandLine::usageError(app, "--path needs SX SY GX GY");
    std::vector<Cell> extraCells;
    for (size_t i = 0; i + 1 < cellValues.size(); i += 2)
        extraCells.push_back({ cellValues[i], cellValues[i + 1] });
    std::vector<PathRequest> paths;
    for (size_t i = 0; i + 3 < pathValues.size(); i += 4)
        paths.push_back({ { pathValues[i], pathValues[i + 1] }, { pathValues[i + 2], pathValues[i + 3] } });

    Map map;
    std::string error;
    if (!readMap(mapPath, map, error))
        return platform::CommandLine::fail(kGridProgram, error);
    LG2DFlagGridPtr grid = LG2DFlagGridMake(map.width, map.height);
    int32_t blockedCount = 0;
    for (int32_t y = 0; y < map.height; ++y) {
        for (int32_t x = 0; x < map.width; ++x) {
            if (map.blocked(x, y)) {
                // The range is 1 x 1, so each call flags just this cell. The path search reads
                // these flags, not the text rows.
                LG2DFlagGridApplyFlagsRange(grid.get(), x, y, 1, 1, kBlocked);
                ++blockedCount;
            }
        }
    }
    std::printf("map: %d x %d, %d blocked\n", map.width, map.height, blockedCount);

    // On a map with a single row or column some of these corners coincide, which is one source of
    // the duplicates removed below.
    std::vector<Cell> cells { { 0, 0 }, { map.width - 1, 0 }, { 0, map.height - 1 },
        { map.width - 1, map.height - 1 } };
    cells.insert(cells.end(), extraCells.begin(), extraCells.end());
    for (const PathRequest& request : paths) {
        cells.push_back(request.start);
        cells.push_back(request.goal);
    }
    // Keeps the first appearance of each cell, so the output order is corners, then --cell values,
    // then path ends. The search is linear, which is fine for a handful of cells.
    std::vector<Cell> chosen;
    for (Cell c : cells) {
        bool seen = false;
        for (Cell d : chosen)
            seen = seen || (d.x == c.x && d.y == c.y);
        if (!seen)
            chosen.push_back(c);
    }
    printConversions(map, chosen);
    runCollisionQueries(map, chosen);
    // Requests run in the order given and repeated ones run again, since only cells are stripped
    // of duplicates. They all share the one grid, which runPath takes as const.
    for (const PathRequest& request : paths)
        runPath(map, *grid, request);
    return 0;
}
