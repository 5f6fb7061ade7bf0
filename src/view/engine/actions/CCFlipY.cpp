/*
 * Applies the stored flip once, at start; no later update is involved.
 */
#include "view/engine/actions/CCFlipY.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/CCFlipProtocol.h"
#include "view/engine/nodes/CCNode.h"

Ref<CCFlipY> CCFlipY::actionWithFlipY(bool flip)
{
    Ref<CCFlipY> action = makeRef<CCFlipY>();
    action->initWithFlipY(flip);
    return action;
}

void CCFlipY::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    // The node is reached through its flip interface, so a target without one gives null and trips
    // the assert.
    auto* sprite = dynamic_cast<CCFlipProtocol*>(target);
    QV_ASSERT(sprite, "CCFlipY: the target must be a sprite");
    sprite->setFlipY(m_flipY);
}
