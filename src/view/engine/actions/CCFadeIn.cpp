/*
 * Sets the target's opacity to the progress times 255, whatever opacity the node had before.
 * startWithTarget must run before update, as it finds the interface that update writes through.
 */
#include "view/engine/actions/CCFadeIn.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCFadeOut.h"
#include "view/engine/actions/ccActionByte.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

Ref<CCFadeIn> CCFadeIn::actionWithDuration(ccTime duration)
{
    Ref<CCFadeIn> action = makeRef<CCFadeIn>();
    action->initWithDuration(duration);
    return action;
}

void CCFadeIn::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The cast gives null for a node without that interface, hence the assert.
    m_rgba = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(m_rgba, "CCFadeIn: the target must have a colour and opacity");
}

void CCFadeIn::update(ccTime t)
{
    m_rgba->setOpacity(ccActionByte(t * 255));
}

Ref<CCFiniteTimeAction> CCFadeIn::reverse() const
{
    return CCFadeOut::actionWithDuration(m_duration);
}
