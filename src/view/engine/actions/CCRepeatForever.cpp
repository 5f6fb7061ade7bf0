/*
 * Loops an interval action without end by starting it again whenever a step finds it done.
 */
#include "view/engine/actions/CCRepeatForever.h"

#include "platform/foundation/Assert.h"

Ref<CCRepeatForever> CCRepeatForever::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCRepeatForever> repeat = makeRef<CCRepeatForever>();
    repeat->initWithAction(action);
    return repeat;
}

void CCRepeatForever::initWithAction(const Ref<CCActionInterval>& action)
{
    QV_ASSERT(action, "RepeatForever: action must be non-nil");
    m_innerAction = action;
}

Ref<CCAction> CCRepeatForever::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_innerAction));
}

void CCRepeatForever::startWithTarget(CCNode* target)
{
    CCAction::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void CCRepeatForever::step(ccTime dt)
{
    m_innerAction->step(dt);
    if (!m_innerAction->isDone())
        return;
    // Read before the restart and passed to the next round, so rounds do not drift: with a
    // duration of 1 and 1.25 elapsed, the new round begins 0.25 in. isDone is not asked again
    // until the next step, so one call restarts at most once.
    ccTime overshoot = m_innerAction->elapsed() - m_innerAction->duration();
    m_innerAction->startWithTarget(m_target);
    m_innerAction->step(0); // the first step after a start
    m_innerAction->step(overshoot);
}

Ref<CCRepeatForever> CCRepeatForever::reverse() const
{
    return actionWithAction(ccReverseAction(*m_innerAction));
}
