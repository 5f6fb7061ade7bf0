/*
 * Shifts the target's colour by a signed amount per channel. Start must run before update: it
 * finds the colour interface and stores the starting colour, from which each update computes the
 * full value afresh, so truncation doesn't build up between frames.
 */
#include "view/engine/actions/CCTintBy.h"

#include "platform/foundation/Assert.h"
#include "view/engine/actions/ccActionByte.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

Ref<CCTintBy> CCTintBy::actionWithDuration_red_green_blue(
    ccTime duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    Ref<CCTintBy> action = makeRef<CCTintBy>();
    action->initWithDuration_red_green_blue(duration, deltaRed, deltaGreen, deltaBlue);
    return action;
}

void CCTintBy::initWithDuration_red_green_blue(ccTime duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    initWithDuration(duration);
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
}

Ref<CCAction> CCTintBy::copyWithZone() const
{
    return actionWithDuration_red_green_blue(m_duration, m_deltaR, m_deltaG, m_deltaB);
}

void CCTintBy::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // Gives null for a node that doesn't implement the colour interface.
    m_rgba = dynamic_cast<CCRGBAProtocol*>(target);
    QV_ASSERT(m_rgba, "CCTintBy: the target must have a colour and opacity");
    ccColor3B color = m_rgba->color();
    m_fromR = color.r;
    m_fromG = color.g;
    m_fromB = color.b;
}

void CCTintBy::update(ccTime t)
{
    // From 200 with a delta of 100, t = 0.5 gives 250, while t = 1 gives 300, which is held at
    // 255.
    m_rgba->setColor(ccc3(ccActionByte(m_fromR + m_deltaR * t), ccActionByte(m_fromG + m_deltaG * t),
        ccActionByte(m_fromB + m_deltaB * t)));
}

Ref<CCFiniteTimeAction> CCTintBy::reverse() const
{
    // Negating an int16_t yields an int, hence the casts. The reverse starts from the colour it
    // finds, so a clamped channel doesn't return to its old value: 200 + 100 stops at 255, and
    // -100 then leads to 155.
    return actionWithDuration_red_green_blue(
        m_duration, static_cast<int16_t>(-m_deltaR), static_cast<int16_t>(-m_deltaG), static_cast<int16_t>(-m_deltaB));
}
