/*
 * Gives instant actions a zero duration and turns a step of any length into a single update at
 * full progress.
 */
#include "view/engine/actions/CCActionInstant.h"

void CCActionInstant::init()
{
    CCFiniteTimeAction::init();
    m_duration = 0;
}

Ref<CCAction> CCActionInstant::copyWithZone() const
{
    return makeRef<CCActionInstant>();
}

void CCActionInstant::step(ccTime)
{
    update(1);
}

void CCActionInstant::update(ccTime)
{
}

Ref<CCFiniteTimeAction> CCActionInstant::reverse() const
{
    return staticRefCast<CCFiniteTimeAction>(copyWithZone());
}
