/*
 * Keeps the position, phase and time of one touch as it changes. A move shifts the current
 * location into the previous one, while a phase change leaves both locations alone.
 */
#include "view/engine/director/CCTouch.h"

#include "platform/foundation/Format.h"

Ref<CCTouch> CCTouch::touchWithLocation_timestamp(CGPoint location, double timestamp)
{
    return makeRef<CCTouch>(location, timestamp);
}

// Both locations start equal, so a new touch shows no movement.
CCTouch::CCTouch(CGPoint location, double timestamp)
    : m_location(location)
    , m_previousLocation(location)
    , m_timestamp(timestamp)
{
}

void CCTouch::moveToLocation_timestamp(CGPoint location, double timestamp)
{
    // Must run before m_location is overwritten: a touch at (10, 20) moved to (15, 20) then has
    // (10, 20) as its previous location.
    m_previousLocation = m_location;
    m_location = location;
    m_phase = CCTouchPhase::Moved;
    m_timestamp = timestamp;
}

void CCTouch::setPhase_timestamp(CCTouchPhase phase, double timestamp)
{
    m_phase = phase;
    m_timestamp = timestamp;
}

std::string CCTouch::description() const
{
    return platform::stringWithFormat("<CCTouch = %p | location = (%.1f, %.1f) | phase = %d>", this,
        static_cast<double>(m_location.x), static_cast<double>(m_location.y), static_cast<int>(m_phase));
}
