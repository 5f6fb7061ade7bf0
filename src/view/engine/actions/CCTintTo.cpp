/*
 * Blends the target's colour in a straight line, channel by channel, towards a fixed end colour.
 * The end colour is set at creation but the first one is read at start, so start must come before
 * update, and a new run begins from whatever colour the node then has.
 */
#include "view/engine/actions/CCTintTo.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/ccActionByte.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

Ref<CCTintTo> CCTintTo::actionWithDuration_red_green_blue(ccTime duration, uint8_t red, uint8_t green, uint8_t blue)
{
    Ref<CCTintTo> action = makeRef<CCTintTo>();
    action->initWithDuration_red_green_blue(duration, red, green, blue);
    return action;
}

void CCTintTo::initWithDuration_red_green_blue(ccTime duration, uint8_t red, uint8_t green, uint8_t blue)
{
    initWithDuration(duration);
    m_to = ccc3(red, green, blue);
}

Ref<CCAction> CCTintTo::copyWithZone() const
{
    return actionWithDuration_red_green_blue(m_duration, m_to.r, m_to.g, m_to.b);
}

void CCTintTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_rgba = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(m_rgba, "CCTintTo: the target must have a colour and opacity");
    m_from = m_rgba->color();
}

void CCTintTo::update(ccTime t)
{
    // The channels are promoted to int before the subtraction, so a falling channel gets a
    // negative difference instead of wrapping: from 200 to 100, t = 0.25 gives 175.
    m_rgba->setColor(ccc3(ccActionByte(m_from.r + (m_to.r - m_from.r) * t),
        ccActionByte(m_from.g + (m_to.g - m_from.g) * t), ccActionByte(m_from.b + (m_to.b - m_from.b) * t)));
}
