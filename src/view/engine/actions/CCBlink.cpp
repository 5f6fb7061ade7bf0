/*
 * Toggles a node's visibility from progress alone; a reversed blink is simply a fresh copy.
 */
#include "view/engine/actions/CCBlink.h"

#include "view/engine/nodes/CCNode.h"

#include <cmath>

Ref<CCBlink> CCBlink::actionWithDuration_blinks(ccTime duration, uint32_t blinks)
{
    Ref<CCBlink> action = makeRef<CCBlink>();
    action->initWithDuration_blinks(duration, blinks);
    return action;
}

void CCBlink::initWithDuration_blinks(ccTime duration, uint32_t blinks)
{
    initWithDuration(duration);
    m_times = blinks;
}

Ref<CCAction> CCBlink::copyWithZone() const
{
    return actionWithDuration_blinks(m_duration, m_times);
}

void CCBlink::update(ccTime t)
{
    // At t = 1 the remainder is about 0, which would hide the node.
    if (isDone())
        return;
    float slice = 1.0f / static_cast<float>(m_times);
    float m = std::fmod(t, slice);
    // With 4 blinks a slice is 0.25: t = 0.3 leaves 0.05 (hidden), t = 0.4 leaves 0.15 (shown).
    m_target->setVisible(m > slice * 0.5f);
}

Ref<CCFiniteTimeAction> CCBlink::reverse() const
{
    return actionWithDuration_blinks(m_duration, m_times);
}
