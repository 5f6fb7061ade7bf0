/*
 * Raises progress to the power of the rate: with rate 2, t = 0.5 gives strength 0.25.
 */
#include "view/engine/actions/CCAccelAmplitude.h"

#include <cmath>

Ref<CCAccelAmplitude> CCAccelAmplitude::actionWithAction_duration(const Ref<CCActionInterval>& action, ccTime duration)
{
    Ref<CCAccelAmplitude> wrapper = makeRef<CCAccelAmplitude>();
    wrapper->initWithAction_duration(action, duration);
    return wrapper;
}

float CCAccelAmplitude::amplitudeAt(ccTime t) const
{
    return powf(t, m_rate);
}
