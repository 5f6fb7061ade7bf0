/*
 * Fades a node's colour to a fixed one. The starting colour is read in startWithTarget(), not at
 * creation, so a copy carries just the duration and the end colour.
 */
#include "engine/actions/CCTintTo.h"

#include "engine/CCNode.h"
#include "engine/CCRGBAProtocol.h"
#include "engine/actions/ccActionByte.h"
#include "platform/foundation/Assert.h"

Ref<CCTintTo> CCTintTo::actionWithDuration_red_green_blue(ccTime duration, uint8_t red, uint8_t green, uint8_t blue)
{
    Ref<CCTintTo> action = makeRef<CCTintTo>();
    action->initWithDuration_red_green_blue(duration, red, green, blue);
    return action;
}

void CCTintTo::initWithDuration_red_green_blue(ccTime duration, uint8_t red, uint8_t green, uint8_t blue)
{
    initWithDuration(duration);
    to_ = ccc3(red, green, blue);
}

Ref<CCAction> CCTintTo::copyWithZone() const
{
    return actionWithDuration_red_green_blue(duration_, to_.r, to_.g, to_.b);
}

void CCTintTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    rgba_ = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(rgba_, "CCTintTo: the target must have a colour and opacity");
    from_ = rgba_->color();
}

// The byte channels are subtracted as ints, so a falling channel gets a negative difference: from
// 200 to 50, t = 0.5 gives 200 - 75 = 125.
void CCTintTo::update(ccTime t)
{
    rgba_->setColor(ccc3(ccActionByte(from_.r + (to_.r - from_.r) * t), ccActionByte(from_.g + (to_.g - from_.g) * t),
        ccActionByte(from_.b + (to_.b - from_.b) * t)));
}
