#pragma once

// An event of a rig animation: a frame and its payload (a JSON object), posted
// when playback passes the frame.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>

class LGRigAnimEvent : public platform::Object {
public:
    void initWithFrame_triggerTime_payload(uint16_t frame, float triggerTime, platform::Value payload);

    uint16_t frame() const { return m_frame; }
    // frame × seconds per frame
    float triggerTime() const { return m_triggerTime; }
    const platform::Value& payload() const { return m_payload; }

private:
    uint16_t m_frame = 0;
    float m_triggerTime = 0;
    platform::Value m_payload;
};
