/*
 * Wraps a timed action and passes start, stop and step on to it, with the time step scaled on the
 * way. Copying and reversing build a new wrapper around a copied or reversed inner action, at the
 * same speed.
 */
#include "engine/actions/CCSpeed.h"

#include "platform/foundation/Assert.h"

Ref<CCSpeed> CCSpeed::actionWithAction_speed(const Ref<CCActionInterval>& action, float speed)
{
    Ref<CCSpeed> result = makeRef<CCSpeed>();
    result->initWithAction_speed(action, speed);
    return result;
}

void CCSpeed::initWithAction_speed(const Ref<CCActionInterval>& action, float speed)
{
    QV_ASSERT(action, "Speed: action must be non-nil");
    innerAction_ = action;
    speed_ = speed;
}

Ref<CCAction> CCSpeed::copyWithZone() const
{
    return actionWithAction_speed(ccCopyAction(*innerAction_), speed_);
}

void CCSpeed::startWithTarget(CCNode* target)
{
    CCAction::startWithTarget(target);
    innerAction_->startWithTarget(target);
}

void CCSpeed::stop()
{
    innerAction_->stop();
    CCAction::stop();
}

// The factor is read at each step, so a new speed counts from the next one: at speed 2, a dt of
// 0.1 advances the inner action by 0.2.
void CCSpeed::step(ccTime dt)
{
    innerAction_->step(dt * speed_);
}

Ref<CCSpeed> CCSpeed::reverse() const
{
    return actionWithAction_speed(ccReverseAction(*innerAction_), speed_);
}
