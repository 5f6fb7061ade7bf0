/*
 * Adds a signed change to each colour channel of a node over time. startWithTarget() finds the
 * colour interface and records the starting colour, which update() needs.
 */
#include "engine/actions/CCTintBy.h"

#include "engine/CCNode.h"
#include "engine/CCRGBAProtocol.h"
#include "engine/actions/ccActionByte.h"
#include "platform/foundation/Assert.h"

Ref<CCTintBy> CCTintBy::actionWithDuration_red_green_blue(
    ccTime duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    Ref<CCTintBy> action = makeRef<CCTintBy>();
    action->initWithDuration_red_green_blue(duration, deltaRed, deltaGreen, deltaBlue);
    return action;
}

void CCTintBy::initWithDuration_red_green_blue(ccTime duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    initWithDuration(duration);
    deltaR_ = deltaRed;
    deltaG_ = deltaGreen;
    deltaB_ = deltaBlue;
}

Ref<CCAction> CCTintBy::copyWithZone() const
{
    return actionWithDuration_red_green_blue(duration_, deltaR_, deltaG_, deltaB_);
}

void CCTintBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    rgba_ = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(rgba_, "CCTintBy: the target must have a colour and opacity");
    ccColor3B color = rgba_->color();
    fromR_ = color.r;
    fromG_ = color.g;
    fromB_ = color.b;
}

// Works from the recorded start and not from the last frame, so rounding does not build up: red
// 100 with a change of 50 is 125 at t = 0.5.
void CCTintBy::update(ccTime t)
{
    rgba_->setColor(ccc3(
        ccActionByte(fromR_ + deltaR_ * t), ccActionByte(fromG_ + deltaG_ * t), ccActionByte(fromB_ + deltaB_ * t)));
}

// Undoes the change relative to the colour found when the reversed action starts. Negating an
// int16_t yields an int, hence the casts.
Ref<CCFiniteTimeAction> CCTintBy::reverse() const
{
    return actionWithDuration_red_green_blue(
        duration_, static_cast<int16_t>(-deltaR_), static_cast<int16_t>(-deltaG_), static_cast<int16_t>(-deltaB_));
}
