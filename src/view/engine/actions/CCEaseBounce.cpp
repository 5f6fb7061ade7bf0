/*
 * Supplies the piecewise parabola that derived curves call from their own update; this class
 * overrides none.
 */
#include "view/engine/actions/CCEaseBounce.h"

Ref<CCEaseBounce> CCEaseBounce::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBounce> ease = makeRef<CCEaseBounce>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBounce::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

float CCEaseBounce::bounceTime(float t)
{
    // The thresholds are compared in double precision, the arcs computed in single.
    double wide = t;
    // 7.5625 is 2.75 squared, so this arc reaches 1 exactly at t = 1/2.75.
    if (wide < 1 / 2.75)
        return 7.5625f * t * t;
    if (wide < 2 / 2.75) {
        // The offset is the arc's middle, 1.5/2.75, where the value dips to 0.75.
        float v = t - 0.54545456f;
        return 0.75f + v * (v * 7.5625f);
    }
    if (wide < 2.5 / 2.75) {
        float v = t - 0.8181818f;
        return 0.9375f + v * (v * 7.5625f);
    }
    float v = t - 0.95454544f;
    return 0.984375f + v * (v * 7.5625f);
}
