/*
 * Builds the wrapper and supplies its falling strength curve.
 */
#include "view/engine/actions/CCDeccelAmplitude.h"

#include <cmath>

Ref<CCDeccelAmplitude> CCDeccelAmplitude::actionWithAction_duration(
    const Ref<CCActionInterval>& action, ccTime duration)
{
    Ref<CCDeccelAmplitude> wrapper = makeRef<CCDeccelAmplitude>();
    wrapper->initWithAction_duration(action, duration);
    return wrapper;
}

float CCDeccelAmplitude::amplitudeAt(ccTime t) const
{
    // With a rate of 2, t = 0.5 gives a strength of 0.25.
    return powf(1 - t, m_rate);
}
