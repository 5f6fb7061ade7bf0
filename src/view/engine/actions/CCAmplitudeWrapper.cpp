/*
 * Drives the wrapped action by hand: it starts with the wrapper, then receives its strength before
 * each update, which may depend on it.
 */
#include "view/engine/actions/CCAmplitudeWrapper.h"

void CCAmplitudeWrapper::initWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration)
{
    initWithDuration(duration);
    m_rate = 1;
    m_other = action;
}

void CCAmplitudeWrapper::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_other->startWithTarget(target);
}

void CCAmplitudeWrapper::update(ccTime t)
{
    m_other->setAmplitudeRate(amplitudeAt(t));
    m_other->update(t);
}
