/*
 * Runs timed actions that deform a node through a grid, plus helpers that scale, stop or reuse
 * such effects. On start, CCGridAction either keeps the node's active grid or asks the virtual
 * grid() for a new one and attaches it. The subclasses then read and write that grid through the
 * node, looking it up anew on each access. CCReuseGrid adds to a counter on the grid, and the next
 * grid action to start checks that counter.
 */
#include "engine/actions/CCActionGrid.h"

#include "engine/CCNode.h"
#include "engine/actions/CCReverseTime.h"
#include "platform/foundation/Error.h"

#include <cmath>

// CCGridAction

void CCGridAction::initWithSize_duration(ccGridSize size, ccTime duration)
{
    initWithDuration(duration);
    m_gridSize = size;
}

Ref<CCAction> CCGridAction::copyWithZone() const
{
    // The copy is built from size and duration alone, so it has no target and no progress.
    return ccGridActionWithSize<CCGridAction>(m_gridSize, m_duration);
}

void CCGridAction::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // Decides on reuse before making a grid, which would cost a texture.
    CCGridBase* current = target->grid();
    if (current && current->reuseGrid() > 0) {
        // A reused grid must be active, of the same size and of this action's kind, because the
        // action addresses its vertices or tiles by position. A 10 x 10 grid cannot serve a 15 x
        // 10 action.
        if (!current->active() || !(current->gridSize() == m_gridSize) || !isGridOfKind(*current))
            throw platform::NamedException("GridBase", "Cannot reuse grid");
        current->reuse();
        return;
    }
    // None when the driver cannot render into a grid (logged): the node then draws as it is.
    Ref<CCGridBase> fresh = grid();
    // The old grid is switched off while the node still holds it, before setGrid replaces it.
    if (current && current->active())
        current->setActive(false);
    target->setGrid(fresh);
    if (fresh)
        fresh->setActive(true);
}

Ref<CCFiniteTimeAction> CCGridAction::reverse() const
{
    // copyWithZone is virtual, so the reversed action wraps a copy of the subclass's own type, and
    // this action can still run on its own.
    return CCReverseTime::actionWithAction(staticRefCast<CCFiniteTimeAction>(copyWithZone()));
}

Ref<CCGridBase> CCGridAction::grid()
{
    throw platform::NamedException("GridBase", "Abstract class needs implementation");
}

// CCGrid3DAction

Ref<CCGridBase> CCGrid3DAction::grid()
{
    return CCGrid3D::gridWithSize(m_gridSize);
}

Ref<CCAction> CCGrid3DAction::copyWithZone() const
{
    return ccGridActionWithSize<CCGrid3DAction>(m_gridSize, m_duration);
}

bool CCGrid3DAction::isGridOfKind(const CCGridBase& grid) const
{
    return dynamic_cast<const CCGrid3D*>(&grid) != nullptr;
}

CCGrid3D* CCGrid3DAction::targetGrid() const
{
    // Null when there is no target, no grid or a grid of another kind. The accessors below rely on
    // this to return zeros or skip the write.
    return m_target ? dynamic_cast<CCGrid3D*>(m_target->grid()) : nullptr;
}

ccVertex3F CCGrid3DAction::vertex(ccGridSize pos) const
{
    CCGrid3D* grid = targetGrid();
    return grid ? grid->vertex(pos) : ccVertex3F {};
}

ccVertex3F CCGrid3DAction::originalVertex(ccGridSize pos) const
{
    CCGrid3D* grid = targetGrid();
    return grid ? grid->originalVertex(pos) : ccVertex3F {};
}

void CCGrid3DAction::setVertex_vertex(ccGridSize pos, ccVertex3F vertex)
{
    if (CCGrid3D* grid = targetGrid())
        grid->setVertex_vertex(pos, vertex);
}

// CCTiledGrid3DAction

Ref<CCGridBase> CCTiledGrid3DAction::grid()
{
    return CCTiledGrid3D::gridWithSize(m_gridSize);
}

Ref<CCAction> CCTiledGrid3DAction::copyWithZone() const
{
    return ccGridActionWithSize<CCTiledGrid3DAction>(m_gridSize, m_duration);
}

bool CCTiledGrid3DAction::isGridOfKind(const CCGridBase& grid) const
{
    return dynamic_cast<const CCTiledGrid3D*>(&grid) != nullptr;
}

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid() const
{
    // As with the vertex grid, the cast turns a grid of the wrong kind into null, so the tile
    // accessors do nothing on it.
    return m_target ? dynamic_cast<CCTiledGrid3D*>(m_target->grid()) : nullptr;
}

ccQuad3 CCTiledGrid3DAction::tile(ccGridSize pos) const
{
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->tile(pos) : ccQuad3 {};
}

ccQuad3 CCTiledGrid3DAction::originalTile(ccGridSize pos) const
{
    CCTiledGrid3D* grid = targetGrid();
    return grid ? grid->originalTile(pos) : ccQuad3 {};
}

void CCTiledGrid3DAction::setTile_coords(ccGridSize pos, const ccQuad3& coords)
{
    if (CCTiledGrid3D* grid = targetGrid())
        grid->setTile_coords(pos, coords);
}

// Amplitude wrappers

void CCAmplitudeWrapper::initWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration)
{
    initWithDuration(duration);
    m_rate = 1;
    // The wrapper keeps a reference to the action, not a copy, so an action passed in must not run
    // elsewhere at the same time.
    m_other = action;
}

void CCAmplitudeWrapper::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The wrapped action is not scheduled by itself; it gets its target here and its progress from
    // update.
    m_other->startWithTarget(target);
}

void CCAmplitudeWrapper::update(ccTime t)
{
    // The strength is set first, so that the update below already runs with the value for this
    // moment.
    m_other->setAmplitudeRate(amplitudeAt(t));
    m_other->update(t);
}

Ref<CCAccelDeccelAmplitude> CCAccelDeccelAmplitude::actionWithAction_duration(
    const Ref<CCActionInterval>& action, ccTime duration)
{
    Ref<CCAccelDeccelAmplitude> wrapper = makeRef<CCAccelDeccelAmplitude>();
    wrapper->initWithAction_duration(action, duration);
    return wrapper;
}

float CCAccelDeccelAmplitude::amplitudeAt(ccTime t) const
{
    // Folds the progress around the middle: 0.25 gives 0.5, 0.5 gives 1, and 0.75 gives 1.5, which
    // becomes 1 - 0.5 = 0.5. The rate is then an exponent, so a rate of 2 turns 0.5 into 0.25.
    float f = t * 2;
    if (f > 1)
        f = 1 - (f - 1);
    return powf(f, m_rate);
}

Ref<CCAccelAmplitude> CCAccelAmplitude::actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration)
{
    Ref<CCAccelAmplitude> wrapper = makeRef<CCAccelAmplitude>();
    wrapper->initWithAction_duration(action, duration);
    return wrapper;
}

float CCAccelAmplitude::amplitudeAt(ccTime t) const
{
    // A rate of 1 rises evenly; a rate of 2 starts more slowly, with 0.25 at half time.
    return powf(t, m_rate);
}

Ref<CCDeccelAmplitude> CCDeccelAmplitude::actionWithAction_duration(
    const Ref<CCActionInterval>& action, ccTime duration)
{
    Ref<CCDeccelAmplitude> wrapper = makeRef<CCDeccelAmplitude>();
    wrapper->initWithAction_duration(action, duration);
    return wrapper;
}

float CCDeccelAmplitude::amplitudeAt(ccTime t) const
{
    // The mirror image of the accelerating curve: at a progress of 0.25 and a rate of 2 the
    // strength is 0.75 squared, 0.5625.
    return powf(1 - t, m_rate);
}

// Stopping and reusing

void CCStopGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target->grid();
    if (grid && grid->active())
        grid->setActive(false);
}

Ref<CCReuseGrid> CCReuseGrid::actionWithTimes(int32_t times)
{
    Ref<CCReuseGrid> action = makeRef<CCReuseGrid>();
    action->initWithTimes(times);
    return action;
}

void CCReuseGrid::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target->grid();
    // Adds to the count instead of replacing it, so reuse for 1 and then for 2 gives 3. An
    // inactive grid is passed over, since a grid action would refuse to reuse it.
    if (grid && grid->active())
        grid->setReuseGrid(grid->reuseGrid() + m_times);
}
