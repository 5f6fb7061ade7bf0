/*
 * Joins two half-scale back curves, which meet at 0.5 when t = 0.5.
 */
#include "view/engine/actions/CCEaseBackInOut.h"

Ref<CCEaseBackInOut> CCEaseBackInOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBackInOut> ease = makeRef<CCEaseBackInOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBackInOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseBackInOut::update(ccTime t)
{
    float u = t * 2;
    if (u < 1) {
        // t = 0.25 gives u = 0.5 and a result of about -0.1.
        m_other->update(u * u * (u * 3.5949094f - 2.5949094f) * 0.5f);
        return;
    }
    float v = u - 2;
    // t = 0.75 gives v = -0.5 and about 1.1, mirroring the first half.
    m_other->update(v * v * (v * 3.5949094f + 2.5949094f) * 0.5f + 1);
}

Ref<CCFiniteTimeAction> CCEaseBackInOut::reverse() const
{
    return CCEaseBackInOut::actionWithAction(ccReverseAction(*m_other));
}
