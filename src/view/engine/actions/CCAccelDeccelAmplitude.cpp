/*
 * Folds progress around the midpoint before applying the rate: t = 0.75 doubles to 1.5 and folds
 * to 0.5, matching t = 0.25.
 */
#include "view/engine/actions/CCAccelDeccelAmplitude.h"

#include <cmath>

Ref<CCAccelDeccelAmplitude> CCAccelDeccelAmplitude::actionWithAction_duration(
    const Ref<CCActionInterval>& action, ccTime duration)
{
    Ref<CCAccelDeccelAmplitude> wrapper = makeRef<CCAccelDeccelAmplitude>();
    wrapper->initWithAction_duration(action, duration);
    return wrapper;
}

float CCAccelDeccelAmplitude::amplitudeAt(ccTime t) const
{
    float f = t * 2;
    if (f > 1)
        f = 1 - (f - 1);
    return powf(f, m_rate);
}
