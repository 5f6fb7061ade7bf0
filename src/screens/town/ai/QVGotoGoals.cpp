/*
 * Turns a target cell into movement through three layers of goals. QVGotoRandomGoal picks a cell
 * free of buildings and adds a QVGotoPointGoal for it; that goal asks the world for a path and
 * adds a QVGotoLinearGoal for each straight leg; the linear goal moves the object tick by tick. A
 * search that finds no cell or no path marks its goal as failed while the steps are built.
 */
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVPetGoalHelpers.h"

#include "platform/foundation/Random.h"
#include "screens/town/objects/QVIsoObject.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>
#include <cmath>

using QVPetGoalHelpers::objectGridPoint;

// ---- Straight line ----------------------------------------------------------------------------

QVGotoLinearGoal::QVGotoLinearGoal(CGPoint gridTarget, const Ref<QVAIMovementParams>& movement)
    : m_gridTarget(gridTarget)
    , m_movementParams(movement)
{
    setInterruptable(true);
    if (movement)
        setBehavior(movement->behavior());
}

CGPoint QVGotoLinearGoal::getWorldTarget() const
{
    QVIsoObject* object = isoObject();
    if (!object || !object->world())
        return CGPointZero;
    return object->world()->worldPointFromGridPoint(m_gridTarget);
}

int32_t QVGotoLinearGoal::getOrientationToTargetForObject() const
{
    // x is compared before y, so a diagonal target gets the facing for x: from (2, 3) to (5, 1)
    // the result is 9. An object already on the target cell gets 5, the same as for a target with
    // a larger y.
    const CGPoint current = objectGridPoint(isoObject());
    if (current.x < m_gridTarget.x)
        return 9;
    if (current.x > m_gridTarget.x)
        return 6;
    if (current.y > m_gridTarget.y)
        return 10;
    return 5;
}

void QVGotoLinearGoal::activate()
{
    QVIsoObject* object = isoObject();
    const CGPoint position = object ? object->worldPosition() : CGPointZero;
    // Both getWorldTarget and the orientation are virtual, so a subclass can redirect the walk.
    // The target and velocity are fixed here and not worked out again during the walk.
    m_worldTarget = getWorldTarget();
    const float dx = m_worldTarget.x - position.x, dy = m_worldTarget.y - position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Without movement parameters the speed is 0, and the object stays where it is.
    const float speed = m_movementParams ? m_movementParams->speed() : 0;
    // Standing on the target: no direction to go in (and no division by zero).
    m_velocity = distance > 0 ? CGPointMake(dx / distance * speed, dy / distance * speed) : CGPointZero;
    // The box between start and target limits each later tick. From (0, 0) to (30, 40) at speed 10
    // the distance is 50 and the velocity (6, 8); a single tick of 6 seconds would reach (36, 48)
    // but is held at (30, 40).
    m_min = CGPointMake(std::min(position.x, m_worldTarget.x), std::min(position.y, m_worldTarget.y));
    m_max = CGPointMake(std::max(position.x, m_worldTarget.x), std::max(position.y, m_worldTarget.y));
    if (object) {
        object->setOrientation(getOrientationToTargetForObject());
        object->setBehavior(behavior());
    }
    QVAIGoal::activate();
}

void QVGotoLinearGoal::updateGoal(float seconds)
{
    QVAIGoal::updateGoal(seconds);
    QVIsoObject* object = isoObject();
    if (!object)
        return;
    const CGPoint position = object->worldPosition();
    CGPoint next = CGPointMake(position.x + m_velocity.x * seconds, position.y + m_velocity.y * seconds);
    // The limits are copies of the target's own coordinates, so an overshoot lands exactly on the
    // target. The exact comparison below relies on that; without the clamp a tick could step past
    // the target and the goal would go on.
    next.x = std::min(std::max(next.x, m_min.x), m_max.x);
    next.y = std::min(std::max(next.y, m_min.y), m_max.y);
    object->setWorldPosition(next);
    if (next.x == m_worldTarget.x && next.y == m_worldTarget.y)
        setState(QVAIGoalState::Completed);
}

// ---- Along a path -----------------------------------------------------------------------------

QVGotoPointGoal::QVGotoPointGoal(CGPoint gridTarget, const Ref<QVAIMovementParams>& movement)
    : QVGotoPointGoal(gridTarget, QVDefaultPathParams(), movement)
{
}

QVGotoPointGoal::QVGotoPointGoal(CGPoint gridTarget, LGPathParams params, const Ref<QVAIMovementParams>& movement)
    : m_gridTarget(gridTarget)
    , m_params(std::move(params))
    , m_movementParams(movement)
{
    setInterruptable(true);
}

bool QVGotoPointGoal::isStuck() const
{
    QVIsoObject* object = isoObject();
    LGWorld* world = object ? object->world() : nullptr;
    if (!world)
        return true;
    // The object's own cell counts as well: if it can be entered, the object is not stuck, even
    // with all four neighbours closed.
    const CGPoint cell = objectGridPoint(object);
    const CGPoint candidates[] = {
        cell,
        CGPointMake(cell.x + 1, cell.y),
        CGPointMake(cell.x - 1, cell.y),
        CGPointMake(cell.x, cell.y + 1),
        CGPointMake(cell.x, cell.y - 1),
    };
    for (const CGPoint& candidate : candidates) {
        if (world->testFlagsAtGridPoint_incFlags_excFlags(
                candidate, uint32_t(m_params.cellIncFlags), uint32_t(m_params.cellExcFlags)))
            return false;
    }
    return true;
}

void QVGotoPointGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    QVIsoObject* object = isoObject();
    LGWorld* world = object ? object->world() : nullptr;
    const CGPoint start = objectGridPoint(object);
    std::vector<Ref<LGPathNode>> path;
    if (world)
        path = world->findPathFromPoint_toPoint_params(start, m_gridTarget, m_params);
    // The second search is only for an object that is hemmed in. When it could move but the target
    // cannot be reached, the goal fails at once.
    if (path.empty() && world && isStuck()) {
        // Hemmed in: try again through whatever is around, at the ordinary cost.
        const int32_t excFlags = m_params.cellExcFlags;
        m_params.cellExcFlags = 0;
        m_params.costBlock = QVDefaultPathCostBlock();
        path = world->findPathFromPoint_toPoint_params(start, m_gridTarget, m_params);
        // Put back so that isStuck and a later build test against the exclusions the goal was made
        // with.
        m_params.cellExcFlags = excFlags;
    }
    if (path.empty()) {
        setState(QVAIGoalState::Failed);
        return;
    }
    // A path cell that shares x or y with the last corner is still on the same straight leg; once
    // both differ, the path turned at the previous cell. From (0, 0) through (1, 0), (2, 0), (2,
    // 1) to (2, 2), the turn shows at (2, 1): it adds legs to (2, 0) and (2, 1), and the check
    // after the loop adds the leg to (2, 2).
    CGPoint corner = start, previous = start;
    for (const Ref<LGPathNode>& node : path) {
        const CGPoint cell = node ? node->gridLocation() : CGPointZero;
        if (cell.x != corner.x && cell.y != corner.y) {
            addStep(makeRef<QVGotoLinearGoal>(previous, m_movementParams));
            addStep(makeRef<QVGotoLinearGoal>(cell, m_movementParams));
            corner = cell;
        }
        previous = cell;
    }
    // When the last corner is the target itself, no leg is left to add. A path without turns gets
    // just this one leg.
    if (corner.x != m_gridTarget.x || corner.y != m_gridTarget.y)
        addStep(makeRef<QVGotoLinearGoal>(m_gridTarget, m_movementParams));
}

// ---- To a random free cell --------------------------------------------------------------------

QVGotoRandomGoal::QVGotoRandomGoal(const Ref<QVAIMovementParams>& movement)
    : m_movementParams(movement)
{
    setInterruptable(true);
}

void QVGotoRandomGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    QVIsoObject* object = isoObject();
    LGWorld* world = object ? object->world() : nullptr;
    int32_t w = world ? int32_t(world->dimensions().width) : 0;
    int32_t h = world ? int32_t(world->dimensions().height) : 0;
    // Each miss shrinks the area toward the grid's origin, which bounds the tries.
    for (;;) {
        // This check also covers a missing world, whose size counts as 0 by 0, and it keeps the
        // remainders below from dividing by zero.
        if (w < 1 || h < 1) {
            setState(QVAIGoalState::Failed);
            return;
        }
        const float x = float(platform::Random::next() % uint32_t(w));
        const float y = float(platform::Random::next() % uint32_t(h));
        // Only buildings rule a cell out. Whether it can be reached shows later, when the point
        // goal searches for its path.
        if (world->testFlagsAtGridPoint_incFlags_excFlags(CGPointMake(x, y), 0, kQVCollisionBuilding)) {
            addStep(makeRef<QVGotoPointGoal>(CGPointMake(x, y), m_movementParams));
            return;
        }
        // A 12 by 20 grid is tried as 12 by 20, 7 by 15 and 2 by 10; the next width is -3, so the
        // goal fails after three misses.
        w -= 5;
        h -= 5;
    }
}
