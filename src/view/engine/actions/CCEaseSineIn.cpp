/*
 * Maps progress through 1 - cos(t * pi / 2), so 0.5 becomes about 0.293.
 */
#include "view/engine/actions/CCEaseSineIn.h"

#include "view/engine/actions/CCEaseSineOut.h"

#include <cmath>

Ref<CCEaseSineIn> CCEaseSineIn::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseSineIn> ease = makeRef<CCEaseSineIn>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseSineIn::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseSineIn::update(ccTime t)
{
    m_other->update(1 - std::cos(t * 1.5707964f));
}

Ref<CCFiniteTimeAction> CCEaseSineIn::reverse() const
{
    // The sine-out curve is this one mirrored in time, so it must wrap the reversed action.
    return CCEaseSineOut::actionWithAction(ccReverseAction(*m_other));
}
