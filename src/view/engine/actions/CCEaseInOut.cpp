/*
 * Splits the progress at 0.5 and gives each half its own power curve, scaled to half the range,
 * before passing it to the wrapped action.
 */
#include "view/engine/actions/CCEaseInOut.h"

#include <cmath>

Ref<CCEaseInOut> CCEaseInOut::actionWithAction_rate(const Ref<CCActionInterval>& action, float rate)
{
    Ref<CCEaseInOut> ease = makeRef<CCEaseInOut>();
    ease->initWithAction_rate(action, rate);
    return ease;
}

Ref<CCAction> CCEaseInOut::copyWithZone() const
{
    return actionWithAction_rate(ccCopyAction(*m_other), m_rate);
}

void CCEaseInOut::update(ccTime t)
{
    float u = t * 2;
    if (u < 1) {
        m_other->update(0.5f * std::pow(u, m_rate));
        return;
    }
    if (m_rate != std::trunc(m_rate)) {
        // A fractional power of the negative u - 2 has no real value; use its mirror image.
        m_other->update(1 - 0.5f * std::pow(2 - u, m_rate));
        return;
    }
    // The sign cancels that of the power: at u 1.5, rate 2 gives -0.5 * (0.25 - 2) = 0.875.
    float sign = std::fmod(std::trunc(m_rate), 2.0f) != 0 ? 1.0f : -1.0f;
    m_other->update(sign * 0.5f * (std::pow(u - 2, m_rate) + sign * 2));
}

Ref<CCFiniteTimeAction> CCEaseInOut::reverse() const
{
    // The curve is symmetric about its middle, so the rate stays.
    return actionWithAction_rate(ccReverseAction(*m_other), m_rate);
}
