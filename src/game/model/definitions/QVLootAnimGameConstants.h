#pragma once

// The loot animation constants of the gameplay tuning (its nested "loot" object).
// A plain value object owned by the gameplay definition.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>

class QVLootAnimGameConstants final : public platform::Object {
public:
    // Reads the "loot" object; anything else reads as all zero.
    static Ref<QVLootAnimGameConstants> initWithDictionary(const platform::Value& loot);

    float friction() const { return m_friction; }
    int32_t numBounces() const { return m_numBounces; }
    float bounciness() const { return m_bounciness; }
    float minJumpHeight() const { return m_minJumpHeight; }
    float maxJumpHeight() const { return m_maxJumpHeight; }
    float speedIncrease() const { return m_speedIncrease; }
    float bounceDuration() const { return m_bounceDuration; }
    int32_t secondsToAutoCollect() const { return m_secondsToAutoCollect; }
    platform::Point maxJumpDistance() const { return m_maxJumpDistance; }
    platform::Point minJumpDistance() const { return m_minJumpDistance; }

private:
    float m_friction = 0;
    int32_t m_numBounces = 0;
    float m_bounciness = 0;
    float m_minJumpHeight = 0;
    float m_maxJumpHeight = 0;
    float m_speedIncrease = 0;
    float m_bounceDuration = 0;
    int32_t m_secondsToAutoCollect = 0;
    platform::Point m_maxJumpDistance;
    platform::Point m_minJumpDistance;
};
