/*
 * Sets the target's vertical mirroring once, at the start, through CCFlipProtocol. A target
 * without that interface fails the assertion, so sprites are the intended targets.
 */
#include "engine/actions/CCFlipY.h"

#include "engine/actions/CCFlipProtocol.h"
#include "engine/nodes/CCNode.h"
#include "platform/foundation/Assert.h"

Ref<CCFlipY> CCFlipY::actionWithFlipY(bool flip)
{
    Ref<CCFlipY> action = makeRef<CCFlipY>();
    action->initWithFlipY(flip);
    return action;
}

void CCFlipY::startWithTarget(CCNode* target)
{
    CCActionInstant::startWithTarget(target);
    auto* sprite = dynamic_cast<CCFlipProtocol*>(target);
    QV_ASSERT(sprite, "CCFlipY: the target must be a sprite");
    sprite->setFlipY(m_flipY);
}
