/*
 * Blends the opacity linearly between the value read at start and the stored goal.
 */
#include "view/engine/actions/CCFadeTo.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/ccActionByte.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

Ref<CCFadeTo> CCFadeTo::actionWithDuration_opacity(ccTime duration, uint8_t opacity)
{
    Ref<CCFadeTo> action = makeRef<CCFadeTo>();
    action->initWithDuration_opacity(duration, opacity);
    return action;
}

void CCFadeTo::initWithDuration_opacity(ccTime duration, uint8_t opacity)
{
    initWithDuration(duration);
    m_toOpacity = opacity;
}

Ref<CCAction> CCFadeTo::copyWithZone() const
{
    // The starting opacity is left out because startWithTarget reads it afresh.
    return actionWithDuration_opacity(m_duration, m_toOpacity);
}

void CCFadeTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_rgba = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(m_rgba, "CCFadeTo: the target must have a colour and opacity");
    // Must follow the cast, and must come before the first update, which blends from this value.
    m_fromOpacity = m_rgba->opacity();
}

void CCFadeTo::update(ccTime t)
{
    // The difference is taken as int, so fading down works: 200 to 100 at t 0.5 gives 150.
    m_rgba->setOpacity(ccActionByte(m_fromOpacity + (m_toOpacity - m_fromOpacity) * t));
}
