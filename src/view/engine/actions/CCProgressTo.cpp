/*
 * Carries a progress timer from its percentage at the start to a given value. The start value is
 * read anew at each start, so copies take only the duration and the end.
 */
#include "view/engine/actions/CCProgressTo.h"

#include "platform/foundation/Assert.h"
#include "view/engine/sprites/CCProgressTimer.h"

Ref<CCProgressTo> CCProgressTo::actionWithDuration_percent(ccTime duration, float percent)
{
    Ref<CCProgressTo> action = makeRef<CCProgressTo>();
    action->initWithDuration_percent(duration, percent);
    return action;
}

void CCProgressTo::initWithDuration_percent(ccTime duration, float percent)
{
    initWithDuration(duration);
    m_to = percent;
}

Ref<CCAction> CCProgressTo::copyWithZone() const
{
    return actionWithDuration_percent(m_duration, m_to);
}

void CCProgressTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<CCProgressTimer*>(target);
    // The cast gives null for any other kind of node, and timer is dereferenced next.
    QV_ASSERT(timer, "CCProgressTo runs on a CCProgressTimer");
    m_from = timer->percentage();
    // A full timer refills from empty.
    if (m_from == 100)
        m_from = 0;
}

void CCProgressTo::update(ccTime t)
{
    // A full timer sent to 50 begins at 0, so t = 0.5 sets 25.
    static_cast<CCProgressTimer*>(m_target)->setPercentage(m_from + (m_to - m_from) * t);
}
