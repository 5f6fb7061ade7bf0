/*
 * Sets the target's opacity to the remaining progress times 255, so it begins at 255 whatever the
 * node showed before. startWithTarget must run first to find the interface update uses.
 */
#include "view/engine/actions/CCFadeOut.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCFadeIn.h"
#include "view/engine/actions/ccActionByte.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

Ref<CCFadeOut> CCFadeOut::actionWithDuration(ccTime duration)
{
    Ref<CCFadeOut> action = makeRef<CCFadeOut>();
    action->initWithDuration(duration);
    return action;
}

void CCFadeOut::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The cast gives null for a node without that interface, hence the assert.
    m_rgba = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(m_rgba, "CCFadeOut: the target must have a colour and opacity");
}

void CCFadeOut::update(ccTime t)
{
    m_rgba->setOpacity(ccActionByte((1 - t) * 255));
}

Ref<CCFiniteTimeAction> CCFadeOut::reverse() const
{
    return CCFadeIn::actionWithDuration(m_duration);
}
