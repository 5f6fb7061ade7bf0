/*
 * Moves the target's opacity in a straight line from its value at the start to a fixed end value.
 * The target must implement CCRGBAProtocol, which startWithTarget looks up and update then uses.
 */
#include "engine/actions/CCFadeTo.h"

#include "engine/CCNode.h"
#include "engine/CCRGBAProtocol.h"
#include "engine/actions/ccActionByte.h"
#include "platform/foundation/Assert.h"

Ref<CCFadeTo> CCFadeTo::actionWithDuration_opacity(ccTime duration, uint8_t opacity)
{
    Ref<CCFadeTo> action = makeRef<CCFadeTo>();
    action->initWithDuration_opacity(duration, opacity);
    return action;
}

void CCFadeTo::initWithDuration_opacity(ccTime duration, uint8_t opacity)
{
    initWithDuration(duration);
    toOpacity_ = opacity;
}

Ref<CCAction> CCFadeTo::copyWithZone() const
{
    return actionWithDuration_opacity(duration_, toOpacity_);
}

void CCFadeTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    rgba_ = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(rgba_, "CCFadeTo: the target must have a colour and opacity");
    fromOpacity_ = rgba_->opacity();
}

void CCFadeTo::update(ccTime t)
{
    // The byte difference is computed as int, so fading down works: 200 to 50 at t = 0.5 gives
    // 125.
    rgba_->setOpacity(ccActionByte(fromOpacity_ + (toOpacity_ - fromOpacity_) * t));
}
