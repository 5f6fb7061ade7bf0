#pragma once

// The model of one grid world: its objects, the per-cell flag grid the objects
// paint their collision flags into, the collision database for spatial queries,
// the grid and screen converters, the scene that draws it, a fixed-rate
// simulation that advances every object, and the visible frames that drive
// culling.
//
// Choices of ours:
// - The simulation timer holds the world weakly: the owner stops the simulation
//   before letting the world go, and a world destroyed with its simulation still
//   running is an assertion.
// - Objects may add and remove objects (themselves included) during the
//   simulation pass: the pass walks a snapshot of the list, skips objects taken
//   out of the world meanwhile, and leaves objects added meanwhile to the next pass.
// - Overlapping objects keep their flags: the world counts, per flag bit and
//   cell, the painted objects that hold the bit there, and clears a bit only when
//   the last of them goes, so each cell always holds the union of what the objects
//   standing on it painted. (Flags applied straight to the grid are not counted.)
// - A database that refuses an object undoes its addition before the refusal
//   reaches the caller.

#include "view/world/collision/LGCollisionDatabase.h"
#include "view/world/collision/LGWorldCollisionResult.h"
#include "view/world/grid/LG2DFlagGrid.h"
#include "view/world/grid/LGGridCoordinateConverter.h"
#include "view/world/grid/LGScreenCoordinateConverter.h"
#include "view/world/objects/LGObject.h"
#include "view/world/path/LGPathNode.h"
#include "view/world/path/LGPathParams.h"

#include "platform/foundation/Timer.h"

#include <array>
#include <optional>
#include <vector>

class LGScene;
namespace platform {
class RunLoop;
}

// What the render layer walks to fill its node container.
class LGRenderLayerDataSource {
public:
    virtual uint32_t countOfObjectsInGrid() = 0;
    virtual LGObject* objectInGridAtIndex(uint32_t index) = 0;

protected:
    ~LGRenderLayerDataSource() = default;
};

class LGWorld : public platform::Object, public LGRenderLayerDataSource {
public:
    using Objects = std::vector<Ref<LGObject>>;

    LGWorld();
    ~LGWorld() override;

    static Ref<LGWorld> worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(CGSize dimensions,
        CGSize tileSize, uint32_t capacity, const Ref<LGCollisionDatabase>& collisionDB,
        const Ref<LGGridCoordinateConverter>& gridCoordConverter);
    // Starts the simulation on the current run loop.
    void initWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(CGSize dimensions, CGSize tileSize,
        uint32_t capacity, const Ref<LGCollisionDatabase>& collisionDB,
        const Ref<LGGridCoordinateConverter>& gridCoordConverter);

    // Properties
    LGScene* scene() const { return m_scene.get(); }
    LGCollisionDatabase* collisionDB() const { return m_collisionDB.get(); }
    LGGridCoordinateConverter* gridCoordConverter() const { return m_gridCoordConverter.get(); }
    LGScreenCoordinateConverter* screenCoordConverter() const { return m_screenCoordConverter.get(); }
    const Objects& objects() const { return m_objects; }
    const LGC2DFlagGridTag* flagGrid() const { return m_flagGrid.get(); }
    CGRect bounds() const;
    CGSize dimensions() const { return m_dimensions; }
    void setDimensions(CGSize dimensions);
    CGSize tileSize() const { return m_tileSize; }
    void setTileSize(CGSize size) { m_tileSize = size; }
    uint32_t capacity() const { return m_capacity; }
    void setCapacity(uint32_t capacity) { m_capacity = capacity; }
    CGRect visibleRect() const { return m_visibleRect; }
    CGRect visibleDrawingFrame() const { return m_visibleDrawingFrame; }
    CGRect visibleAnimationsFrame() const { return m_visibleAnimationsFrame; }
    CGSize drawingFramePadding() const { return m_drawingFramePadding; }
    void setDrawingFramePadding(CGSize padding) { m_drawingFramePadding = padding; }
    CGSize animationFramePadding() const { return m_animationsFramePadding; }
    void setAnimationFramePadding(CGSize padding) { m_animationsFramePadding = padding; }
    bool visibleRectDirty() const { return m_visibleRectDirty; }

    // Objects
    // The database's refusal ("OutOfSlotsException") is raised after the addition is undone.
    void addObject_atGridPoint(const Ref<LGObject>& object, CGPoint gridPoint);
    void addObject(const Ref<LGObject>& object);
    void removeObject(LGObject& object);
    void removeObjectFromWorld(LGObject& object);
    void removeAllWorldObjects();
    uint32_t countOfObjectsInGrid() override { return uint32_t(m_objects.size()); }
    LGObject* objectInGridAtIndex(uint32_t index) override;

    // Notifications from objects
    void object_didMoveFromGridLocation(LGObject& object, CGPoint oldLocation);
    void object_didChangeExistingFlags_atGridLocation(LGObject& object, uint32_t oldFlags, CGPoint location);
    void object_didChangeBounds(LGObject& object, const CGRect& bounds);

    // Queries
    Ref<LGObject> objectAtWorldPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc);
    Ref<LGObject> objectAtGridPoint_incFlags_excFlags(CGPoint cell, uint32_t inc, uint32_t exc);
    Ref<LGWorldCollisionResult> collisionAtWorldPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc);
    Objects objectsInRect_incFlags_excFlags(const CGRect& rect, uint32_t inc, uint32_t exc);
    Objects objectsInWorldWithIncFlags_excFlags(uint32_t inc, uint32_t exc);
    Ref<LGObject> objectOverlappingGridPoint_incFlags_excFlags(CGPoint cell, uint32_t inc, uint32_t exc);
    bool testFlagsAtGridPoint_incFlags_excFlags(CGPoint cell, uint32_t inc, uint32_t exc) const;
    bool testFlagsAtGridBounds_incFlags_excFlags(const CGRect& cells, uint32_t inc, uint32_t exc) const;
    // Unchecked: the rectangle's origin must lie inside the grid.
    void applyFlagsAtGridBounds_flags(const CGRect& cells, uint32_t flags);
    void removeFlagsAtGridBounds_flags(const CGRect& cells, uint32_t flags);
    std::vector<Ref<LGPathNode>> findPathFromPoint_toPoint_params(CGPoint from, CGPoint to, const LGPathParams& params);
    CGRect boundsForGridTileWithDimensions_atPoint(CGSize cells, CGPoint cell) const;

    // Tile availability: answers that nothing relies on.
    CGPoint findRandomEmptyTile() const { return CGPointZero; }
    bool isTileOccupied(CGPoint) const { return true; }
    void reserveTile_forObject(CGPoint, LGObject*) { }
    void cancelReserveTile(CGPoint) { }
    LGObject* getTileOccupant(CGPoint) const { return nullptr; }

    // Conversions (the zero point without a converter)
    CGPoint worldPointFromGridPoint(CGPoint cell) const;
    CGPoint gridPointFromWorldPoint(CGPoint point) const;
    CGPoint absoluteGridPointFromWorldPoint(CGPoint point) const;
    CGPoint worldPointClampToGrid(CGPoint point) const;
    CGPoint worldPointForWindowPoint(CGPoint point) const;
    CGPoint windowPointForWorldPoint(CGPoint point) const;
    CGPoint worldPointForPoint_inView(CGPoint point, platform::View* view) const;
    CGPoint pointInView_forWorldPoint(platform::View* view, CGPoint point) const;
    CGPoint pointInNode_forWorldPoint(CCNode* node, CGPoint point) const;
    CGPoint worldPointForPoint_inNode(CGPoint point, CCNode* node) const;

    // Flag painting
    void apply2DGridFlagsForObject(LGObject& object);
    void remove2DGridFlagsForObject(LGObject& object);
    void update2DGridFlagsForObject(LGObject& object);
    // The collision box an object has in the database: its world bounds, far edges inside.
    static LGAABB collisionBoxForObject(LGObject& object);

    // Simulation
    void startSimulation();
    void stopSimulation();
    bool simulationRunning() const { return m_simulationTimer != nullptr; }
    // Run-loop time of the last tick (of the start before the first); none while stopped.
    std::optional<double> lastSimulationTick() const
    {
        return m_hasLastSimulationTick ? std::optional<double>(m_lastSimulationTick) : std::nullopt;
    }
    void update(float seconds);
    float simulationTimeScale() const { return m_simulationTimeScale; }
    void setSimulationTimeScale(float scale) { m_simulationTimeScale = scale; }
    float simulationFrequency() const { return m_simulationFrequency; }
    void setSimulationFrequency(float frequency);
    bool simulationPaused() const { return m_simulationPaused; }
    void setSimulationPaused(bool paused) { m_simulationPaused = paused; }

    // Visibility
    void updateVisibleRectWithRect_inNode(const CGRect& rect, CCNode* node);
    CGRect visibleAnimationsFrameForRect(const CGRect& rect) const;
    CGRect visibleDrawingFrameForRect(const CGRect& rect) const;

private:
    void simulationTick();
    void updateObject_fromLocation_toLocation(LGObject& object, CGPoint from, CGPoint to);
    void updateObjectCollision(LGObject& object);
    void markSceneForLayout();
    void countPainters(const CGRect& cells, uint32_t flags, bool add);
    static Ref<LGObject> asObject(const Ref<LGCollisionObject>& object);

    CGSize m_dimensions;
    CGSize m_tileSize;
    uint32_t m_capacity = 0;
    Ref<platform::Timer> m_simulationTimer;
    platform::RunLoop* m_simulationLoop = nullptr;
    float m_simulationTimeScale = 1;
    float m_simulationFrequency = 10;
    double m_lastSimulationTick = 0;
    bool m_hasLastSimulationTick = false;
    bool m_simulationPaused = false;
    Objects m_objects;
    LG2DFlagGridPtr m_flagGrid;
    // Per flag bit (made on first use), per cell: how many painted objects hold it there.
    std::array<std::vector<uint16_t>, 32> m_flagPainters;
    Ref<LGCollisionDatabase> m_collisionDB;
    Ref<LGGridCoordinateConverter> m_gridCoordConverter;
    Ref<LGScreenCoordinateConverter> m_screenCoordConverter;
    Ref<LGScene> m_scene;
    CGRect m_visibleAnimationsFrame = CGRectNull;
    CGSize m_animationsFramePadding { 0.1f, 0.1f };
    CGRect m_visibleDrawingFrame = CGRectNull;
    CGSize m_drawingFramePadding { 0.5f, 0.5f };
    CGRect m_visibleRect = CGRectNull;
    bool m_visibleRectDirty = false;
};
