/*
 * Keeps the list of objects in a world and holds four views of them in step: the scene, the flag
 * grid, the collision database and the drawing depth. Objects report their changes through the
 * `object_did...` methods, which repaint flags from what each object recorded as painted and then
 * refresh its collision box and depth. Point and rectangle queries go to the database, cell tests
 * to the flag grid, and a few walk the list itself. A repeating timer drives `update`, which steps
 * the objects and has them cull again after the visible rectangle changes. Objects point back at
 * the world without holding it, so each way out of the world must clear that pointer.
 */
#include "view/world/objects/LGWorld.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "view/world/grid/LGLayerCoordinateConverter.h"
#include "view/world/path/LGFindPath.h"
#include "view/world/scene/LGScene.h"

#include <algorithm>
#include <cmath>

namespace {

// The most seconds one tick may pass on, before the time scale is applied, so a stall does not
// become one huge step.
constexpr float kLGWorldLongestStep = 0.25f;

// Origin and size are cut separately and towards zero: x 3.7 with width 1.9 becomes cell 3 with
// width 1, although the rectangle reaches 5.6.
CGRect worldCellsOf(const CGRect& rect)
{
    return CGRectMake(std::trunc(rect.origin.x), std::trunc(rect.origin.y), std::trunc(rect.size.width),
        std::trunc(rect.size.height));
}

// Padding is a fraction of the rectangle's own size, added on both sides: 100 by 50 at (0, 0) with
// padding 0.5 becomes 200 by 100 at (-50, -25). A null rectangle stays null.
CGRect worldGrowRect(const CGRect& rect, CGSize padding)
{
    if (CGRectIsNull(rect))
        return CGRectNull;
    const float w = rect.size.width, h = rect.size.height;
    return CGRectMake(rect.origin.x - w * padding.width, rect.origin.y - h * padding.height, w + 2 * w * padding.width,
        h + 2 * h * padding.height);
}

} // namespace

LGWorld::LGWorld() = default;

LGWorld::~LGWorld()
{
    // The timer does not hold the world: a world let go while it still ticks is a
    // mistake of its owner, who stops the simulation first.
#ifndef NDEBUG
    QV_ASSERT(!m_simulationTimer, "LGWorld destroyed with its simulation running; stop it first");
#endif
    // Objects and the scene may outlive the world if others hold them, so their unheld pointers
    // are cleared below. An object that already points at another world is left alone.
    stopSimulation();
    for (const Ref<LGObject>& object : m_objects) {
        if (object->world() == this)
            object->setWorld(nullptr);
    }
    if (m_scene)
        m_scene->setWorld(nullptr);
}

Ref<LGWorld> LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(CGSize dimensions,
    CGSize tileSize, uint32_t capacity, const Ref<LGCollisionDatabase>& collisionDB,
    const Ref<LGGridCoordinateConverter>& gridCoordConverter)
{
    Ref<LGWorld> world = makeRef<LGWorld>();
    world->initWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(
        dimensions, tileSize, capacity, collisionDB, gridCoordConverter);
    return world;
}

void LGWorld::initWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(CGSize dimensions, CGSize tileSize,
    uint32_t capacity, const Ref<LGCollisionDatabase>& collisionDB,
    const Ref<LGGridCoordinateConverter>& gridCoordConverter)
{
    // Order matters here: the screen converter needs the scene's render layer, and the timer
    // starts last because its interval comes from the frequency set above it.
    m_dimensions = dimensions;
    m_capacity = capacity;
    m_tileSize = tileSize;
    m_objects.reserve(capacity);
    m_collisionDB = collisionDB;
    m_gridCoordConverter = gridCoordConverter;
    m_flagGrid = LG2DFlagGridMake(int32_t(dimensions.width), int32_t(dimensions.height));
    m_scene = makeRef<LGScene>();
    m_scene->initWithWorld(*this);
    m_screenCoordConverter = LGLayerCoordinateConverter::converterWithContentLayer(m_scene->renderLayer());
    m_simulationTimeScale = 1;
    m_simulationFrequency = 10;
    // Both frames stay null until `updateVisibleRectWithRect_inNode` supplies the first visible
    // rectangle.
    m_visibleAnimationsFrame = CGRectNull;
    m_visibleDrawingFrame = CGRectNull;
    m_animationsFramePadding = CGSizeMake(0.1f, 0.1f);
    m_drawingFramePadding = CGSizeMake(0.5f, 0.5f);
    startSimulation();
}

CGRect LGWorld::bounds() const
{
    return CGRectMake(0, 0, m_dimensions.width * m_tileSize.width, m_dimensions.height * m_tileSize.height);
}

void LGWorld::setDimensions(CGSize dimensions)
{
    m_dimensions = dimensions;
    LG2DFlagGridResize(m_flagGrid.get(), int32_t(dimensions.width), int32_t(dimensions.height));
    // Counts are indexed by the grid's width, so the old ones are useless after a resize.
    // `countPainters` notices only a changed cell total, and going from 10 by 20 to 20 by 10 keeps
    // 200 cells; clearing forces a new array. The loop below then counts each painted object again
    // from its recorded cells.
    for (std::vector<uint16_t>& counts : m_flagPainters)
        counts.clear();
    for (const Ref<LGObject>& object : m_objects) {
        if (object->world() == this && (object->internalFlags() & kLGObjectFlagsPainted))
            countPainters(object->paintedCollisionFlagsBounds(), object->paintedCollisionFlags(), true);
    }
    // The cell at the view's centre is read on the grid as it was, and centred on the new one.
    const CGPoint centerCell = m_scene ? m_scene->gridPointAtContentCentre() : CGPointZero;
    if (m_gridCoordConverter)
        m_gridCoordConverter->resizeWithDimensions(dimensions);
    if (m_scene)
        m_scene->resizeWithDimensions_centerCell(dimensions, centerCell);
    if (m_collisionDB)
        m_collisionDB->resizeWithDimensions(CGSizeMake(4 * dimensions.width + 1, 4 * dimensions.height + 1));
    m_visibleRectDirty = true;
}

// Objects

void LGWorld::addObject_atGridPoint(const Ref<LGObject>& object, CGPoint gridPoint)
{
    QV_ASSERT_MAIN_THREAD();
    QV_ASSERT(object != nullptr, "nil object added to LGWorld");
    // The world is set before the location so that the report of the move reaches this world. The
    // scene comes before the database, whose box is taken from the node, and that box is zero
    // while the node is not shown.
    object->setWorld(this);
    m_objects.push_back(object);
    object->setGridLocation(gridPoint);
    if (m_scene)
        m_scene->addObject(*object);
    try {
        if (m_collisionDB)
            m_collisionDB->addObject_bounds_depth_flags(
                *object, collisionBoxForObject(*object), object->depth(), object->collisionFlags());
    } catch (...) {
        // An object the database refuses could be seen but never hit: take it out again.
        removeObject(*object);
        throw;
    }
    markSceneForLayout();
}

void LGWorld::addObject(const Ref<LGObject>& object)
{
    addObject_atGridPoint(object, object->gridLocation());
}

// Takes the object out of everything but `m_objects`, which the callers handle. The world pointer
// is cleared last, so cleanup can still reach the world.
void LGWorld::removeObjectFromWorld(LGObject& object)
{
    QV_ASSERT_MAIN_THREAD();
    Ref<LGObject> holder(object);
    object.cleanup();
    remove2DGridFlagsForObject(object);
    if (m_scene)
        m_scene->removeObject(object);
    if (m_collisionDB)
        m_collisionDB->removeObject(object);
    object.setWorld(nullptr);
}

void LGWorld::removeObject(LGObject& object)
{
    // The list may hold the last reference, and `object` is still compared by address while
    // entries are erased.
    Ref<LGObject> holder(object);
    removeObjectFromWorld(object);
    std::erase_if(m_objects, [&](const Ref<LGObject>& listed) { return listed.get() == &object; });
    markSceneForLayout();
}

void LGWorld::removeAllWorldObjects()
{
    // The list is emptied before any object is taken out, so code run by a cleanup sees an empty
    // world and cannot disturb this loop. Objects that have left or changed worlds meanwhile are
    // skipped.
    Objects objects = std::move(m_objects);
    m_objects.clear();
    for (const Ref<LGObject>& object : objects) {
        if (object->world() == this)
            removeObjectFromWorld(*object);
    }
    markSceneForLayout();
}

LGObject* LGWorld::objectInGridAtIndex(uint32_t index)
{
    return index < m_objects.size() ? m_objects[index].get() : nullptr;
}

// Notifications from objects

void LGWorld::object_didMoveFromGridLocation(LGObject& object, CGPoint oldLocation)
{
    updateObject_fromLocation_toLocation(object, oldLocation, object.gridLocation());
}

void LGWorld::object_didChangeExistingFlags_atGridLocation(LGObject& object, uint32_t, CGPoint location)
{
    update2DGridFlagsForObject(object);
    updateObject_fromLocation_toLocation(object, location, location);
}

// A change of bounds affects only the collision entry; painted flags, depth and scene layout stay
// as they are.
void LGWorld::object_didChangeBounds(LGObject& object, const CGRect&)
{
    updateObjectCollision(object);
}

// The locations are not needed: the object records the cells and flags it last painted, so the old
// footprint is erased from that record and the new one painted from its current bounds.
void LGWorld::updateObject_fromLocation_toLocation(LGObject& object, CGPoint, CGPoint)
{
    update2DGridFlagsForObject(object);
    updateObjectCollision(object);
    object.updateVertexZ(object.glDepth());
    markSceneForLayout();
}

void LGWorld::updateObjectCollision(LGObject& object)
{
    // An object whose node has no parent is not updated in the database; `addObject_atGridPoint`
    // enters it explicitly once the scene has taken it.
    if (!m_collisionDB || !object.node() || !object.node()->parent())
        return;
    m_collisionDB->updateObject_bounds_depth_flags(
        object, collisionBoxForObject(object), object.depth(), object.collisionFlags());
}

// The box includes its far edges, hence the minus one: 10 units wide from x 0 runs from 0 to 9,
// and a neighbour starting at 10 does not share an edge with it.
LGAABB LGWorld::collisionBoxForObject(LGObject& object)
{
    const CGRect b = object.worldBounds();
    return LGAABBMake(b.origin.x, b.origin.y, b.origin.x + b.size.width - 1, b.origin.y + b.size.height - 1);
}

void LGWorld::markSceneForLayout()
{
    if (m_scene)
        m_scene->setNeedsLayout();
}

// Queries

Ref<LGObject> LGWorld::asObject(const Ref<LGCollisionObject>& object)
{
    // The world enters its own objects; anything else someone put into the database is none here.
    return dynamicRefCast<LGObject>(object);
}

Ref<LGObject> LGWorld::objectAtWorldPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    return m_collisionDB ? asObject(m_collisionDB->objectAtPoint_incFlags_excFlags(point, inc, exc)) : nullptr;
}

Ref<LGObject> LGWorld::objectAtGridPoint_incFlags_excFlags(CGPoint cell, uint32_t inc, uint32_t exc)
{
    if (!m_collisionDB)
        return nullptr;
    // The database answers by world boxes, and a tall sprite can cover the point while its
    // footprint lies elsewhere, so each hit is checked against its cells. Far edges are exclusive:
    // origin 4 with width 2 covers cells 4 and 5, not 6.
    for (const Ref<LGCollisionObject>& found :
        m_collisionDB->objectsAtPoint_incFlags_excFlags(worldPointFromGridPoint(cell), inc, exc)) {
        const CGRect b = found->gridBounds();
        if (cell.x >= b.origin.x && cell.x < b.origin.x + b.size.width && cell.y >= b.origin.y
            && cell.y < b.origin.y + b.size.height)
            return asObject(found);
    }
    return nullptr;
}

// A result is made even when nothing is hit, so callers still get the point and its cell.
Ref<LGWorldCollisionResult> LGWorld::collisionAtWorldPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    LGWorldCollisionResult::Objects found;
    if (m_collisionDB)
        found = m_collisionDB->objectsAtPoint_incFlags_excFlags(point, inc, exc);
    return LGWorldCollisionResult::resultWithPoint_gridPoint_objects(
        point, gridPointFromWorldPoint(point), std::move(found));
}

LGWorld::Objects LGWorld::objectsInRect_incFlags_excFlags(const CGRect& rect, uint32_t inc, uint32_t exc)
{
    Objects objects;
    if (!m_collisionDB)
        return objects;
    // Far edges are inclusive as in `collisionBoxForObject`; both must use the same convention or
    // touching rectangles would count as overlaps.
    const LGAABB box = LGAABBMake(
        rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width - 1, rect.origin.y + rect.size.height - 1);
    for (const Ref<LGCollisionObject>& found : m_collisionDB->objectsInAABB_incFlags_excFlags(box, inc, exc)) {
        if (Ref<LGObject> object = asObject(found))
            objects.push_back(std::move(object));
    }
    return objects;
}

LGWorld::Objects LGWorld::objectsInWorldWithIncFlags_excFlags(uint32_t inc, uint32_t exc)
{
    Objects objects;
    for (const Ref<LGObject>& object : m_objects) {
        const uint32_t flags = object->collisionFlags();
        // Every `inc` bit must be present and no `exc` bit may be: flags 6 pass with inc 2 and exc
        // 8, but fail with inc 3. An object with collision off reports 0, so it passes only when
        // `inc` is 0.
        if ((flags & inc) == inc && (flags & exc) == 0)
            objects.push_back(object);
    }
    return objects;
}

Ref<LGObject> LGWorld::objectOverlappingGridPoint_incFlags_excFlags(CGPoint cell, uint32_t inc, uint32_t exc)
{
    // This walks the list rather than the database, so it also finds objects that have no
    // collision entry. Where footprints overlap, the one earliest in the list wins.
    for (const Ref<LGObject>& object : m_objects) {
        const uint32_t flags = object->collisionFlags();
        if ((flags & inc) != inc || (flags & exc) != 0)
            continue;
        const CGRect b = object->gridBounds();
        if (cell.x >= b.origin.x && cell.x < b.origin.x + b.size.width && cell.y >= b.origin.y
            && cell.y < b.origin.y + b.size.height)
            return object;
    }
    return nullptr;
}

bool LGWorld::testFlagsAtGridPoint_incFlags_excFlags(CGPoint cell, uint32_t inc, uint32_t exc) const
{
    // Cells off the grid fail the test whatever the flags. The check comes before the casts and is
    // written as a negation, so a NaN coordinate fails too.
    if (!(cell.x >= 0 && cell.y >= 0 && cell.x < m_dimensions.width && cell.y < m_dimensions.height))
        return false;
    return LG2DFlagGridTestFlags(m_flagGrid.get(), int32_t(cell.x), int32_t(cell.y), inc, exc);
}

bool LGWorld::testFlagsAtGridBounds_incFlags_excFlags(const CGRect& cells, uint32_t inc, uint32_t exc) const
{
    // The whole rectangle must lie on the grid: with 10 columns, x 8 and width 2 pass, while width
    // 3 gives false. An empty rectangle is false as well, not trivially true.
    const CGRect c = worldCellsOf(cells);
    if (!(c.origin.x >= 0 && c.origin.y >= 0 && c.origin.x + c.size.width <= m_dimensions.width
            && c.origin.y + c.size.height <= m_dimensions.height)
        || c.size.width <= 0 || c.size.height <= 0)
        return false;
    return LG2DFlagGridTestFlagsRange(m_flagGrid.get(), int32_t(c.origin.x), int32_t(c.origin.y), int32_t(c.size.width),
        int32_t(c.size.height), inc, exc);
}

// This writes the bits without touching the painter counts. A bit set here is therefore cleared
// when the last painted object holding the same bit in that cell goes.
void LGWorld::applyFlagsAtGridBounds_flags(const CGRect& cells, uint32_t flags)
{
    const CGRect c = worldCellsOf(cells);
    LG2DFlagGridApplyFlagsRange(m_flagGrid.get(), int32_t(c.origin.x), int32_t(c.origin.y), int32_t(c.size.width),
        int32_t(c.size.height), flags);
}

void LGWorld::removeFlagsAtGridBounds_flags(const CGRect& cells, uint32_t flags)
{
    const CGRect c = worldCellsOf(cells);
    LG2DFlagGridRemoveFlagsRange(m_flagGrid.get(), int32_t(c.origin.x), int32_t(c.origin.y), int32_t(c.size.width),
        int32_t(c.size.height), flags);
}

std::vector<Ref<LGPathNode>> LGWorld::findPathFromPoint_toPoint_params(
    CGPoint from, CGPoint to, const LGPathParams& params)
{
    // The search is given the live grid, so it sees flags painted by objects as well as those
    // applied by hand.
    return LGFindPath(from, to, params, m_flagGrid.get());
}

CGRect LGWorld::boundsForGridTileWithDimensions_atPoint(CGSize cells, CGPoint cell) const
{
    const CGPoint c = worldPointFromGridPoint(cell);
    const float tw = m_tileSize.width, th = m_tileSize.height;
    // The box is centred on the cell's point across, and its far y edge lies half a tile beyond
    // that point. For 2 by 2 cells of 100 by 50 at point (0, 0) it starts at (-100, -75) and
    // measures 200 by 100, ending at y 25.
    return CGRectMake(
        c.x - cells.width * tw / 2, c.y - (cells.height * th - th / 2), cells.width * tw, cells.height * th);
}

// Conversions

CGPoint LGWorld::worldPointFromGridPoint(CGPoint cell) const
{
    // Without a converter the conversions answer zero, which is also an ordinary point, so callers
    // cannot tell the two apart.
    return m_gridCoordConverter ? m_gridCoordConverter->worldPointFromGridPoint(cell) : CGPointZero;
}

CGPoint LGWorld::gridPointFromWorldPoint(CGPoint point) const
{
    return m_gridCoordConverter ? m_gridCoordConverter->gridPointFromWorldPoint(point) : CGPointZero;
}

CGPoint LGWorld::absoluteGridPointFromWorldPoint(CGPoint point) const
{
    return m_gridCoordConverter ? m_gridCoordConverter->absoluteGridPointFromWorldPoint(point) : CGPointZero;
}

CGPoint LGWorld::worldPointClampToGrid(CGPoint point) const
{
    return m_gridCoordConverter ? m_gridCoordConverter->worldPointClampToGrid(point) : CGPointZero;
}

CGPoint LGWorld::worldPointForWindowPoint(CGPoint point) const
{
    // The screen conversions go through the scene's render layer, unlike the grid ones, which
    // depend only on the grid converter.
    return m_screenCoordConverter ? m_screenCoordConverter->worldPointForWindowPoint(point) : CGPointZero;
}

CGPoint LGWorld::windowPointForWorldPoint(CGPoint point) const
{
    return m_screenCoordConverter ? m_screenCoordConverter->windowPointForWorldPoint(point) : CGPointZero;
}

CGPoint LGWorld::worldPointForPoint_inView(CGPoint point, platform::View* view) const
{
    return m_screenCoordConverter ? m_screenCoordConverter->worldPointForPoint_inView(point, view) : CGPointZero;
}

CGPoint LGWorld::pointInView_forWorldPoint(platform::View* view, CGPoint point) const
{
    return m_screenCoordConverter ? m_screenCoordConverter->pointInView_forWorldPoint(view, point) : CGPointZero;
}

CGPoint LGWorld::pointInNode_forWorldPoint(CCNode* node, CGPoint point) const
{
    return m_screenCoordConverter ? m_screenCoordConverter->pointInNode_forWorldPoint(node, point) : CGPointZero;
}

CGPoint LGWorld::worldPointForPoint_inNode(CGPoint point, CCNode* node) const
{
    return m_screenCoordConverter ? m_screenCoordConverter->worldPointForPoint_inNode(point, node) : CGPointZero;
}

// Flag painting

void LGWorld::apply2DGridFlagsForObject(LGObject& object)
{
    // Painting twice would overwrite the record of the first painting, and its counts could then
    // never be taken back.
    QV_ASSERT(!(object.internalFlags() & kLGObjectFlagsPainted), "Reapply flags without removing flags first!");
    const uint32_t flags = object.collisionFlags();
    const CGRect cells = worldCellsOf(object.gridBounds());
    // Nothing to paint: no flags, or a footprint without cells.
    if (flags == 0 || cells.size.width <= 0 || cells.size.height <= 0)
        return;
    QV_ASSERT(cells.origin.x >= 0 && cells.origin.y >= 0 && cells.origin.x < m_dimensions.width
            && cells.origin.y < m_dimensions.height,
        "Object flags painted outside the grid");
    countPainters(cells, flags, true);
    // What was painted is recorded on the object because its bounds and flags may have changed by
    // the time they are removed.
    object.setPaintedCollisionFlags(flags);
    object.setPaintedCollisionFlagsBounds(cells);
    object.setInternalFlags(object.internalFlags() | kLGObjectFlagsPainted);
}

void LGWorld::remove2DGridFlagsForObject(LGObject& object)
{
    // The record is used rather than the object's current state, so this works after a move. An
    // object that is not painted is left alone, which makes repeated removal harmless.
    if (!(object.internalFlags() & kLGObjectFlagsPainted))
        return;
    countPainters(object.paintedCollisionFlagsBounds(), object.paintedCollisionFlags(), false);
    object.setPaintedCollisionFlags(0);
    object.setInternalFlags(object.internalFlags() & ~kLGObjectFlagsPainted);
}

// The grid holds bits; the counts say how many painted objects hold each bit in
// each cell, so a bit is cleared only when the last object holding it there goes.
void LGWorld::countPainters(const CGRect& cells, uint32_t flags, bool add)
{
    LGC2DFlagGridTag* grid = m_flagGrid.get();
    // The footprint is clipped to the grid, so an object that reaches over the far edge is counted
    // only on the cells that exist. The same clipping on removal keeps adds and removes balanced.
    const int32_t x0 = std::max(0, int32_t(cells.origin.x)), y0 = std::max(0, int32_t(cells.origin.y));
    const int32_t x1 = std::min(grid->width, int32_t(cells.origin.x + cells.size.width));
    const int32_t y1 = std::min(grid->height, int32_t(cells.origin.y + cells.size.height));
    for (uint32_t bit = 0; bit < 32; ++bit) {
        const uint32_t mask = 1u << bit;
        if (!(flags & mask))
            continue;
        // A bit's counts are allocated when it is first used, so flags that are never painted cost
        // no memory.
        std::vector<uint16_t>& counts = m_flagPainters[bit];
        if (counts.size() != size_t(grid->width) * size_t(grid->height))
            counts.assign(size_t(grid->width) * size_t(grid->height), 0);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                // Cells are stored row by row: in a grid 20 wide, cell (3, 2) is at index 43.
                const size_t cell = size_t(x) + size_t(y) * size_t(grid->width);
                // Two objects with the same bit in a cell bring its count to 2; the first to go
                // leaves 1 and the bit set, the second clears it. The test for a count above zero
                // keeps the unsigned counter from wrapping.
                if (add) {
                    if (counts[cell]++ == 0)
                        grid->flags[cell] |= mask;
                } else if (counts[cell] > 0 && --counts[cell] == 0) {
                    grid->flags[cell] &= ~mask;
                }
            }
        }
    }
}

// Removal must come first, since `apply2DGridFlagsForObject` asserts that nothing is painted.
void LGWorld::update2DGridFlagsForObject(LGObject& object)
{
    remove2DGridFlagsForObject(object);
    apply2DGridFlagsForObject(object);
}

// Simulation

void LGWorld::startSimulation()
{
    if (m_simulationTimer)
        return;
    // The loop of the calling thread is kept because the ticks must read the same clock as the
    // start time stored below.
    m_simulationLoop = &platform::RunLoop::current();
    // The interval is the reciprocal of the frequency, so the default of 10 ticks every 0.1
    // seconds.
    m_simulationTimer
        = m_simulationLoop->scheduleRepeating(1.0 / double(m_simulationFrequency), *this, &LGWorld::simulationTick);
    m_lastSimulationTick = m_simulationLoop->now();
    m_hasLastSimulationTick = true;
}

void LGWorld::stopSimulation()
{
    m_hasLastSimulationTick = false;
    if (m_simulationTimer) {
        m_simulationTimer->invalidate();
        m_simulationTimer = nullptr;
    }
}

void LGWorld::setSimulationFrequency(float frequency)
{
    // A running timer keeps its old interval, so it is replaced; a stopped simulation stays
    // stopped and takes the new rate at its next start.
    m_simulationFrequency = frequency;
    if (m_simulationTimer) {
        stopSimulation();
        startSimulation();
    }
}

void LGWorld::simulationTick()
{
    // An object's update may let go of the last reference to the world, which must last until this
    // method ends.
    Ref<LGWorld> holder(*this);
    const double now = m_simulationLoop->now();
    const double dt = m_hasLastSimulationTick ? now - m_lastSimulationTick : 0;
    // The cap applies before the scale: after a one-second stall at scale 2 the objects get 0.5
    // seconds, not 2.
    if (!m_simulationPaused)
        update(float(std::min(dt, double(kLGWorldLongestStep))) * m_simulationTimeScale);
    // The time is stored even while paused, so resuming does not deliver the paused time as a
    // step.
    m_lastSimulationTick = now;
    m_hasLastSimulationTick = true;
}

void LGWorld::update(float seconds)
{
    QV_ASSERT_MAIN_THREAD();
    // Objects may add or remove objects as they update: walk the list as it was.
    const Objects snapshot = m_objects;
    // Read once, so that all objects stepped in this pass are told alike to cull again.
    const bool dirty = m_visibleRectDirty;
    for (const Ref<LGObject>& object : snapshot) {
        // An object taken out by an earlier one in this pass is still held by the snapshot but
        // must not be stepped. One added during the pass gets its first step on the next tick.
        if (object->world() != this)
            continue;
        if (dirty)
            object->setCullingStateDirty();
        object->update(seconds);
    }
    m_visibleRectDirty = false;
}

// Visibility

void LGWorld::updateVisibleRectWithRect_inNode(const CGRect& rect, CCNode* node)
{
    // The two frames are derived from this rectangle and must be recomputed with it. The dirty
    // flag leaves the culling itself to the next `update`.
    m_visibleRect = m_screenCoordConverter ? m_screenCoordConverter->worldRectForRect_inNode(rect, node) : CGRectZero;
    m_visibleAnimationsFrame = visibleAnimationsFrameForRect(m_visibleRect);
    m_visibleDrawingFrame = visibleDrawingFrameForRect(m_visibleRect);
    m_visibleRectDirty = true;
}

// With the paddings set at creation this frame grows by a tenth on each side and the drawing frame
// by half, so an object coming into view is within drawing range before its animations are.
CGRect LGWorld::visibleAnimationsFrameForRect(const CGRect& rect) const
{
    return worldGrowRect(rect, m_animationsFramePadding);
}

CGRect LGWorld::visibleDrawingFrameForRect(const CGRect& rect) const
{
    return worldGrowRect(rect, m_drawingFramePadding);
}
