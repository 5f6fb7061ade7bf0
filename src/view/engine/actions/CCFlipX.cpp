/*
 * Applies the stored flip once, at start; no later update is involved.
 */
#include "view/engine/actions/CCFlipX.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCFlipProtocol.h"
#include "view/engine/nodes/CCNode.h"

Ref<CCFlipX> CCFlipX::actionWithFlipX(bool flip)
{
    Ref<CCFlipX> action = makeRef<CCFlipX>();
    action->initWithFlipX(flip);
    return action;
}

void CCFlipX::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    // The node is reached through its flip interface, so a target without one gives null and trips
    // the assert.
    auto* sprite = dynamic_cast<CCFlipProtocol*>(target);
    QV_ASSERT(sprite, "CCFlipX: the target must be a sprite");
    sprite->setFlipX(m_flipX);
}
