/*
 * Remaps progress so the wrapped action speeds up over the first half and slows down over the
 * second, by a power of rate_.
 */
#include "engine/actions/CCEaseInOut.h"

#include <cmath>

Ref<CCEaseInOut> CCEaseInOut::actionWithAction_rate(const Ref<CCActionInterval>& action, float rate)
{
    Ref<CCEaseInOut> ease = makeRef<CCEaseInOut>();
    ease->initWithAction_rate(action, rate);
    return ease;
}

Ref<CCAction> CCEaseInOut::copyWithZone() const
{
    return actionWithAction_rate(ccCopyAction(*other), rate_);
}

void CCEaseInOut::update(ccTime t)
{
    float u = t * 2;
    if (u < 1) {
        other->update(0.5f * std::pow(u, rate_));
        return;
    }
    if (rate_ != std::trunc(rate_)) {
        // A fractional power of the negative u - 2 has no real value; use its mirror image.
        other->update(1 - 0.5f * std::pow(2 - u, rate_));
        return;
    }
    // An odd power keeps the minus sign of u - 2 and an even one drops it, so sign compensates. At
    // t = 0.75, rate 2 gives 0.875 and rate 3 gives 0.9375.
    float sign = std::fmod(std::trunc(rate_), 2.0f) != 0 ? 1.0f : -1.0f;
    other->update(sign * 0.5f * (std::pow(u - 2, rate_) + sign * 2));
}

Ref<CCFiniteTimeAction> CCEaseInOut::reverse() const
{
    return actionWithAction_rate(ccReverseAction(*other), rate_);
}
