/*
 * Stores a key and two values, fixes their difference at the start, and writes an interpolated
 * float to the target on each update.
 */
#include "view/engine/actions/CCActionTween.h"

#include "platform/foundation/Class.h"
#include "view/engine/nodes/CCNode.h"

Ref<CCActionTween> CCActionTween::actionWithDuration_key_from_to(
    ccTime duration, const std::string& key, float from, float to)
{
    Ref<CCActionTween> tween = makeRef<CCActionTween>();
    tween->initWithDuration_key_from_to(duration, key, from, to);
    return tween;
}

void CCActionTween::initWithDuration_key_from_to(ccTime duration, const std::string& key, float from, float to)
{
    initWithDuration(duration);
    m_key = key;
    m_from = from;
    m_to = to;
}

Ref<CCAction> CCActionTween::copyWithZone() const
{
    return actionWithDuration_key_from_to(m_duration, m_key, m_from, m_to);
}

void CCActionTween::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The initializer does not set m_delta, so update depends on this having run first.
    m_delta = m_to - m_from;
}

void CCActionTween::update(ccTime t)
{
    // From 10 to 30, t = 0.25 writes 30 - 20 * 0.75 = 15.
    platform::setValueForKey(*m_target, m_key, platform::Value(m_to - m_delta * (1 - t)));
}

Ref<CCFiniteTimeAction> CCActionTween::reverse() const
{
    return actionWithDuration_key_from_to(m_duration, m_key, m_to, m_from);
}
