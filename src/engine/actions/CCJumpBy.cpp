/*
 * Moves the target by an offset while adding a number of equal parabolic hops. The start position
 * is captured at the start, and update computes each position from it rather than from the
 * previous frame.
 */
#include "engine/actions/CCJumpBy.h"

#include "engine/CCNode.h"

#include <cmath>

Ref<CCJumpBy> CCJumpBy::actionWithDuration_position_height_jumps(
    ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    Ref<CCJumpBy> action = makeRef<CCJumpBy>();
    action->initWithDuration_position_height_jumps(duration, position, height, jumps);
    return action;
}

void CCJumpBy::initWithDuration_position_height_jumps(ccTime duration, CGPoint position, float height, uint32_t jumps)
{
    initWithDuration(duration);
    delta_ = position;
    height_ = height;
    jumps_ = jumps;
}

Ref<CCAction> CCJumpBy::copyWithZone() const
{
    return actionWithDuration_position_height_jumps(duration_, delta_, height_, jumps_);
}

void CCJumpBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    startPosition_ = target->position();
}

void CCJumpBy::update(ccTime t)
{
    // frac is the progress within the current hop. The arc 4 * height * frac * (1 - frac) peaks at
    // height_ when frac is 0.5, so two jumps peak at t = 0.25 and 0.75.
    float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    float y = delta_.y * t + (1 - frac) * (frac * (height_ * 4));
    target_->setPosition(ccp(startPosition_.x + delta_.x * t, startPosition_.y + y));
}

Ref<CCFiniteTimeAction> CCJumpBy::reverse() const
{
    return actionWithDuration_position_height_jumps(duration_, ccpNeg(delta_), height_, jumps_);
}
