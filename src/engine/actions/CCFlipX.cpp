/*
 * Sets the target's horizontal mirroring once, at the start, through CCFlipProtocol. A target
 * without that interface fails the assertion, so sprites are the intended targets.
 */
#include "engine/actions/CCFlipX.h"

#include "engine/actions/CCFlipProtocol.h"
#include "engine/nodes/CCNode.h"
#include "platform/foundation/Assert.h"

Ref<CCFlipX> CCFlipX::actionWithFlipX(bool flip)
{
    Ref<CCFlipX> action = makeRef<CCFlipX>();
    action->initWithFlipX(flip);
    return action;
}

void CCFlipX::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    auto* sprite = dynamic_cast<CCFlipProtocol*>(target);
    QV_ASSERT(sprite, "CCFlipX: the target must be a sprite");
    sprite->setFlipX(m_flipX);
}
