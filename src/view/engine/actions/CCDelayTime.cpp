/*
 * Fills time through the inherited duration alone: update is empty, so no node is touched, and
 * reversing yields the same delay as copying.
 */
#include "view/engine/actions/CCDelayTime.h"

Ref<CCDelayTime> CCDelayTime::actionWithDuration(ccTime duration)
{
    Ref<CCDelayTime> delay = makeRef<CCDelayTime>();
    delay->initWithDuration(duration);
    return delay;
}

Ref<CCAction> CCDelayTime::copyWithZone() const
{
    return actionWithDuration(m_duration);
}

void CCDelayTime::update(ccTime)
{
}

Ref<CCFiniteTimeAction> CCDelayTime::reverse() const
{
    return actionWithDuration(m_duration);
}
