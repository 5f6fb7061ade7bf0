/*
 * Interpolates a node's skew on both axes to fixed angles. Start reads the current skew, folds it
 * and picks the change; updates work from the folded value, so a node whose skew was folded jumps
 * to that angle on an update at t = 0.
 */
#include "view/engine/actions/CCSkewTo.h"

#include "view/engine/nodes/CCNode.h"

#include <cmath>

namespace {

// Keeps the sign: with a turn of 180, 190 becomes 10 and -190 becomes -10.
float foldAngle(float angle, float turn)
{
    return angle > 0 ? std::fmod(angle, turn) : std::fmod(angle, -turn);
}

// Corrects by one full turn at most: 270 becomes -90, while exactly 180 stays.
float shortWay(float delta)
{
    if (delta > 180)
        delta -= 360;
    if (delta < -180)
        delta += 360;
    return delta;
}

} // namespace

Ref<CCSkewTo> CCSkewTo::actionWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY)
{
    Ref<CCSkewTo> action = makeRef<CCSkewTo>();
    action->initWithDuration_skewX_skewY(duration, skewX, skewY);
    return action;
}

void CCSkewTo::initWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY)
{
    initWithDuration(duration);
    m_endSkewX = skewX;
    m_endSkewY = skewY;
}

Ref<CCAction> CCSkewTo::copyWithZone() const
{
    return actionWithDuration_skewX_skewY(m_duration, m_endSkewX, m_endSkewY);
}

void CCSkewTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The x angle folds by half a turn and the y angle by a whole one, as the game's content expects.
    m_startSkewX = foldAngle(target->skewX(), 180);
    m_deltaX = shortWay(m_endSkewX - m_startSkewX);
    m_startSkewY = foldAngle(target->skewY(), 360);
    m_deltaY = shortWay(m_endSkewY - m_startSkewY);
}

void CCSkewTo::update(ccTime t)
{
    m_target->setSkewX(m_startSkewX + m_deltaX * t);
    m_target->setSkewY(m_startSkewY + m_deltaY * t);
}
