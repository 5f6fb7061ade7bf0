#include "view/engine/actions/CCRepeat.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCActionInstant.h"

#include <cmath>

Ref<CCRepeat> CCRepeat::actionWithAction_times(const Ref<CCFiniteTimeAction>& action, uint32_t times)
{
    Ref<CCRepeat> repeat = makeRef<CCRepeat>();
    repeat->initWithAction_times(action, times);
    return repeat;
}

void CCRepeat::initWithAction_times(const Ref<CCFiniteTimeAction>& action, uint32_t times)
{
    QV_ASSERT(action, "Repeat: action must be non-nil");
    initWithDuration(action->duration() * static_cast<float>(times));
    m_requested = times;
    m_times = times;
    m_innerAction = action;
    m_isActionInstant = dynamic_cast<CCActionInstant*>(action.get()) != nullptr;
    // Starting an instant action already performs its first round. A count of 0 has
    // no round to perform (lowering it would wrap round and never end).
    if (m_isActionInstant && m_times > 0)
        --m_times;
    m_total = 0;
}

Ref<CCAction> CCRepeat::copyWithZone() const
{
    return actionWithAction_times(ccCopyAction(*m_innerAction), m_requested);
}

void CCRepeat::startWithTarget(CCNode* target)
{
    m_total = 0;
    m_nextDt = m_innerAction->duration() / m_duration;
    CCActionInterval::startWithTarget(target);
    if (m_requested > 0)
        m_innerAction->startWithTarget(target);
}

void CCRepeat::stop()
{
    if (m_requested > 0)
        m_innerAction->stop();
    CCActionInterval::stop();
}

void CCRepeat::update(ccTime t)
{
    if (m_total == m_times)
        return; // every round is played and the inner action stopped (or there was no round)
    ccTime round = m_innerAction->duration() / m_duration;
    if (t < m_nextDt && t < 1) {
        m_innerAction->update(std::fmod(t * static_cast<float>(m_times), 1.0f));
        return;
    }
    // Progress 1 finishes every round left, whatever rounding did to m_nextDt: the
    // rounds' shares add up to 1 only approximately.
    while ((t > m_nextDt || t >= 1) && m_total < m_times) {
        m_innerAction->update(1);
        ++m_total;
        m_innerAction->stop();
        // The last round of a timed action ends at its end state; it is not started again.
        if (m_total == m_times && !m_isActionInstant)
            return;
        m_innerAction->startWithTarget(m_target);
        m_nextDt += round;
    }
    // An instant action's rounds are its starts; there is nothing to update.
    if (!m_isActionInstant)
        m_innerAction->update((t - (m_nextDt - round)) / round);
}

Ref<CCFiniteTimeAction> CCRepeat::reverse() const
{
    return actionWithAction_times(m_innerAction->reverse(), m_requested);
}
