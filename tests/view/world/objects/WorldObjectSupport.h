#pragma once

// For the world and world-object tests: a 10 x 10 isometric world of tile 50 x 25
// (the town's shape) over an implicit-grid database, on the main run loop driven
// by a manual clock, and objects whose node is a 40 x 40 world sprite standing on
// its cell (anchor a quarter up the middle, so the cell's point lies inside its box).

#include "../render/WorldDrawingSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/objects/LGWorld.h"

namespace worldtest {

inline Ref<LGWorld> makeIsoWorld(uint32_t maxObjects = 100, CGSize dimensions = CGSizeMake(10, 10))
{
    const CGSize tile = CGSizeMake(50, 25);
    auto database = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
        CGSizeMake(dimensions.width / 2 + 1, dimensions.height / 2 + 1), CGSizeMake(100, 50), maxObjects);
    return LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(dimensions, tile, maxObjects,
        database, LGIsoCoordinateConverter::converterWithTileSize_dimensions(tile, dimensions));
}

inline Ref<LGSprite> standingSprite(const Ref<CCTexture2D>& texture)
{
    auto sprite = worldSprite(texture, CGPointZero);
    sprite->setAnchorPoint(CGPointMake(0.5f, 0.25f));
    return sprite;
}

// An object of `cells` with collision enabled and `flags` set.
inline Ref<LGObject> makeObject(const Ref<CCTexture2D>& texture, CGRect cells, uint32_t flags)
{
    auto object = makeRef<LGObject>();
    object->initWithNode_gridBounds_collisionFlags(standingSprite(texture), cells, flags);
    object->setCollisionEnabled(true);
    return object;
}

// The main loop on a manual clock; the world tests stop every world they make.
class WorldSimulationTest : public WorldGLTest<64> {
protected:
    WorldSimulationTest() { platform::RunLoop::main().reset(); }
    ~WorldSimulationTest() override
    {
        for (const Ref<LGWorld>& world : m_worlds) {
            world->removeAllWorldObjects();
            world->stopSimulation();
        }
        m_worlds.clear();
        platform::RunLoop::main().reset();
    }

    // A world that the fixture stops at the end, however the test ends.
    Ref<LGWorld> world(uint32_t maxObjects = 100)
    {
        m_worlds.push_back(makeIsoWorld(maxObjects));
        return m_worlds.back();
    }

    platform::ManualClock m_clock { 100.0 };
    platform::Clock::ScopedOverride m_override { m_clock };
    std::vector<Ref<LGWorld>> m_worlds;
};

} // namespace worldtest
