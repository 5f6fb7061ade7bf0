/*
 * Toggles a node's visibility by splitting the progress into equal slices, one per blink, hidden
 * first and visible after.
 */
#include "engine/actions/CCBlink.h"

#include "engine/CCNode.h"

#include <cmath>

Ref<CCBlink> CCBlink::actionWithDuration_blinks(ccTime duration, uint32_t blinks)
{
    Ref<CCBlink> action = makeRef<CCBlink>();
    action->initWithDuration_blinks(duration, blinks);
    return action;
}

void CCBlink::initWithDuration_blinks(ccTime duration, uint32_t blinks)
{
    initWithDuration(duration);
    times_ = blinks;
}

Ref<CCAction> CCBlink::copyWithZone() const
{
    return actionWithDuration_blinks(duration_, times_);
}

void CCBlink::update(ccTime t)
{
    if (isDone())
        return;
    float slice = 1.0f / static_cast<float>(times_);
    float m = std::fmod(t, slice);
    // With two blinks a slice is 0.5: t = 0.1 hides the node, t = 0.3 shows it, and t = 0.5 hides
    // it again.
    target_->setVisible(m > slice * 0.5f);
}

Ref<CCFiniteTimeAction> CCBlink::reverse() const
{
    return actionWithDuration_blinks(duration_, times_);
}
