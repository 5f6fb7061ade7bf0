/*
 * Keeps the clock of a timed action: a start rewinds it, and each step passes the elapsed share of
 * the duration to the virtual update, where subclasses do their work. Since starting resets the
 * clock, the same action can run again.
 */
#include "view/engine/actions/CCActionInterval.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"

#include <algorithm>

Ref<CCActionInterval> CCActionInterval::actionWithDuration(ccTime duration)
{
    Ref<CCActionInterval> action = makeRef<CCActionInterval>();
    action->initWithDuration(duration);
    return action;
}

void CCActionInterval::initWithDuration(ccTime duration)
{
    m_duration = duration == 0 ? kCCActionMinimumDuration : duration;
    m_elapsed = 0;
    m_firstTick = true;
}

void CCActionInterval::init()
{
    QV_ASSERT(false, "IntervalActionInit: Init not supported. Use InitWithDuration");
}

Ref<CCAction> CCActionInterval::copyWithZone() const
{
    return actionWithDuration(m_duration);
}

void CCActionInterval::startWithTarget(CCNode* target)
{
    CCFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_firstTick = true;
}

void CCActionInterval::step(ccTime dt)
{
    // A first step with a dt of 0.5 still leaves the elapsed time at 0, so a long frame cannot
    // skip the opening.
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    // Duration 2 with 1.5 elapsed gives 0.75; 2.1 elapsed is cut to 1, so the last update lands on
    // the end state.
    update(std::min(1.0f, m_elapsed / std::max(m_duration, kCCActionMinimumDuration)));
}

Ref<CCFiniteTimeAction> CCActionInterval::reverse() const
{
    QV_ASSERT(false, "CCIntervalAction: reverse not implemented.");
    return nullptr;
}

void CCActionInterval::setAmplitudeRate(float)
{
    throw platform::NamedException("IntervalAction (Amplitude)", "Abstract class needs implementation");
}

float CCActionInterval::getAmplitudeRate() const
{
    throw platform::NamedException("IntervalAction (Amplitude)", "Abstract class needs implementation");
}
