/*
 * Stores a key and two values, fixes their difference at the start, and on each update writes an
 * interpolated value to the target through platform::setValueForKey.
 */
#include "engine/actions/CCActionTween.h"

#include "engine/CCNode.h"
#include "platform/foundation/Class.h"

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
    key_ = key;
    from_ = from;
    to_ = to;
}

Ref<CCAction> CCActionTween::copyWithZone() const
{
    return actionWithDuration_key_from_to(duration_, key_, from_, to_);
}

void CCActionTween::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // Must precede update, which measures back from the end value by this difference.
    delta_ = to_ - from_;
}

void CCActionTween::update(ccTime t)
{
    // From 10 to 20 at t = 0.25, this writes 20 - 10 * 0.75 = 12.5.
    platform::setValueForKey(*target_, key_, platform::Value(to_ - delta_ * (1 - t)));
}

Ref<CCFiniteTimeAction> CCActionTween::reverse() const
{
    return actionWithDuration_key_from_to(duration_, key_, to_, from_);
}
