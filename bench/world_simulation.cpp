// The world's simulation step on a town-sized world: 500 objects on a 50 x 50
// isometric grid (tile 50 x 25) — 150 buildings of 2 x 2 cells and 350 walkers that
// step along found paths around them, each move repainting its flags and updating
// its collision entry and culling. One iteration is 1,000 ticks of 0.1 s, the view
// moving every 50 ticks. Prints the time per tick, and how much of it the walkers'
// own path searches take.

#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLContext.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/objects/LGWorld.h"
#include "view/world/scene/LGScene.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int32_t kBenchSide = 50;
constexpr int kBenchBuildings = 150, kBenchWalkers = 350, kTicksPerRun = 1000;
constexpr uint32_t kBenchBuilding = 1, kBenchWalker = 2;

// Each tick a walker either searches for a path or moves one cell, never both. The three pointers
// are borrowed from the benchmark function's locals and are used unchecked, so they must be set
// before the first update and outlive the last one.
class BenchWalker : public LGObject {
public:
    std::mt19937* random = nullptr;
    uint64_t* steps = nullptr;
    double* searchSeconds = nullptr;

    void update(float seconds) override
    {
        if (LGWorld* w = world()) {
            // Both members start empty and zero, so the first tick searches. A path of 4 nodes
            // takes one tick to find and three to walk (nodes 1, 2 and 3), and the tick after that
            // searches again.
            if (m_next >= m_path.size()) {
                std::uniform_int_distribution<int32_t> cell(0, kBenchSide - 1);
                LGPathParams params;
                params.maxCost = 200;
                params.cellExcFlags = int32_t(kBenchBuilding);
                params.goalExcFlags = int32_t(kBenchBuilding);
                const auto start = std::chrono::steady_clock::now();
                m_path = w->findPathFromPoint_toPoint_params(
                    gridLocation(), CGPointMake(float(cell(*random)), float(cell(*random))), params);
                *searchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Stepping starts at the second node. A path that comes back empty or with one
                // node therefore counts as used up, and the next tick tries another goal.
                m_next = 1;
            } else {
                setGridLocation(m_path[m_next++]->gridLocation());
                ++*steps;
            }
        }
        LGObject::update(seconds);
    }

private:
    std::vector<Ref<LGPathNode>> m_path;
    size_t m_next = 0;
};

Ref<CCTexture2D> benchTexture(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 200);
    auto texture = makeRef<CCTexture2D>();
    if (!texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            pixels.data(), kTexturePixelFormat_RGBA8888, w, h, CGSizeMake(float(w), float(h))))
        return nullptr;
    return texture;
}

void BM_WorldOf500ObjectsThousandTicks(benchmark::State& state)
{
    // Creating the textures needs a current context, even though no frame is drawn here. Declared
    // first, it is destroyed last, after the local references to the world and the textures.
    auto context = platform::GLContext::createHeadless(64, 64);
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    g_ccContentScaleFactor = 1;
    platform::RunLoop::main().reset();
    const CGSize dimensions = CGSizeMake(kBenchSide, kBenchSide), tile = CGSizeMake(50, 25);
    // Each collision cell spans 2 x 2 tiles. 26 cells a side make 2600 x 1300 points, one cell
    // more than the 2500 x 1250 that 50 tiles cover.
    auto database = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
        CGSizeMake(kBenchSide / 2 + 1, kBenchSide / 2 + 1), CGSizeMake(100, 50), 1000);
    Ref<LGWorld> world = LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(
        dimensions, tile, 1000, database, LGIsoCoordinateConverter::converterWithTileSize_dimensions(tile, dimensions));
    world->stopSimulation(); // the benchmark calls the step itself
    world->scene()->setViewFrame(CGRectMake(0, 0, 480, 320));

    Ref<CCTexture2D> buildingTexture = benchTexture(100, 80), walkerTexture = benchTexture(16, 24);
    // The fixed seed gives the same town each time the library calls this function. The walkers go
    // on drawing their goals from the same generator, so an extra draw anywhere changes everything
    // after it.
    std::mt19937 random(20261214);
    // A building's corner stops at 48, so that its second row and column still fit in cell 49, the
    // last one.
    std::uniform_int_distribution<int32_t> corner(0, kBenchSide - 2), cell(0, kBenchSide - 1);
    uint64_t steps = 0;
    double searchSeconds = 0;
    // The limit on tries ends the loop if free corners run out. The loop below fills the world up
    // to 500 objects in all, so walkers would then take the place of missing buildings.
    for (int placed = 0, tries = 0; placed < kBenchBuildings && tries < 10000; ++tries) {
        const CGRect cells = CGRectMake(float(corner(random)), float(corner(random)), 2, 2);
        if (!world->testFlagsAtGridBounds_incFlags_excFlags(cells, 0, kBenchBuilding))
            continue;
        auto sprite = makeRef<LGSprite>();
        sprite->initWithTexture_shape_rotated(
            buildingTexture, LGShape::isoTileWithBounds(CGRectMake(0, 0, 100, 80)), false);
        sprite->setAnchorPoint(CGPointMake(0.5f, 0.2f));
        auto building = makeRef<LGObject>();
        building->initWithNode_gridBounds_collisionFlags(sprite, cells, kBenchBuilding);
        building->setCollisionEnabled(true);
        world->addObject_atGridPoint(building, cells.origin);
        ++placed;
    }
    // This needs no limit on tries: 150 buildings cover at most 600 of the 2500 cells, so a free
    // one turns up. Only buildings are tested for, so walkers may share a cell.
    while (world->countOfObjectsInGrid() < uint32_t(kBenchBuildings + kBenchWalkers)) {
        const CGPoint at = CGPointMake(float(cell(random)), float(cell(random)));
        if (!world->testFlagsAtGridPoint_incFlags_excFlags(at, 0, kBenchBuilding))
            continue;
        auto sprite = makeRef<LGSprite>();
        sprite->initWithTexture_shape_rotated(
            walkerTexture, LGShape::rectangleWithBounds(CGRectMake(0, 0, 16, 24)), false);
        sprite->setAnchorPoint(CGPointMake(0.5f, 0.25f));
        auto walker = makeRef<BenchWalker>();
        walker->initWithNode_gridBounds_collisionFlags(sprite, CGRectMake(at.x, at.y, 1, 1), kBenchWalker);
        walker->setCollisionEnabled(true);
        walker->random = &random;
        walker->steps = &steps;
        walker->searchSeconds = &searchSeconds;
        world->addObject_atGridPoint(walker, at);
    }

    uint64_t ticks = 0;
    double seconds = 0;
    searchSeconds = 0;
    // A smoke run only shows that the world still works: a tenth of the ticks.
    const int ticksPerRun = qvbench::smoke() ? kTicksPerRun / 10 : kTicksPerRun;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The tick count runs on across iterations, so the view carries on from where it was and
        // the averages below cover the whole run.
        for (int tick = 0; tick < ticksPerRun; ++tick, ++ticks) {
            if (ticks % 50 == 0) {
                // The integer division holds the view for 50 ticks: tick 49 gives step 0, tick 50
                // gives step 1 (-100, -50), tick 950 gives step 19 (-1900, -950), and tick 1000
                // wraps back to 0.
                const float step = float(ticks / 50 % 20);
                world->scene()->renderLayer()->setPosition(CGPointMake(-100 * step, -50 * step));
                world->scene()->updateVisibleArea();
            }
            world->update(0.1f);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const uint32_t objects = world->countOfObjectsInGrid();
    // The world and the collision database must agree on the count. An error here does not return,
    // so the figures are still printed and the clean-up below still runs.
    if (objects != uint32_t(kBenchBuildings + kBenchWalkers) || database->count() != objects || steps == 0)
        state.SkipWithError("the world lost objects or nobody walked");
    state.counters["us_per_tick"] = ticks ? seconds / double(ticks) * 1e6 : 0;
    const double perTick = ticks ? seconds / double(ticks) * 1e6 : 0.0;
    // The searches run inside the timed ticks, so their time is part of the time per tick, and
    // subtracting it leaves the rest of the step.
    const double searchPerTick = ticks ? searchSeconds / double(ticks) * 1e6 : 0.0;
    state.counters["us_search_per_tick"] = searchPerTick;
    std::printf("world of %u objects: %llu ticks, %.1f us per tick (%.1f us of it the walkers' path searches, "
                "%.1f us the world and its objects), %llu walker steps\n",
        objects, static_cast<unsigned long long>(ticks), perTick, searchPerTick, perTick - searchPerTick,
        static_cast<unsigned long long>(steps));
    // The walkers point at this function's locals, so they leave the world before those go out of
    // scope.
    world->removeAllWorldObjects();
    platform::RunLoop::main().reset();
}
// With 1,000 ticks to an iteration, the milliseconds reported per iteration read as microseconds
// per tick: 500 ms is 500 us a tick. A smoke run's shorter iterations break that match.
BENCHMARK(BM_WorldOf500ObjectsThousandTicks)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(1.0));

} // namespace

QV_BENCH_MAIN()
