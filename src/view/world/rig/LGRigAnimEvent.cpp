/*
 * Stores an event's three values together; the accessors then read them back.
 */
#include "view/world/rig/LGRigAnimEvent.h"

void LGRigAnimEvent::initWithFrame_triggerTime_payload(uint16_t frame, float triggerTime, platform::Value payload)
{
    m_frame = frame;
    m_triggerTime = triggerTime;
    m_payload = std::move(payload);
}
