/*
 * Creates a filled constants object from the "loot" object of the tuning record. Jump heights and
 * distances go through integralFloat and lose their fraction, while friction, bounciness, speed
 * increase and bounce duration keep theirs.
 */
#include "game/model/definitions/QVLootAnimGameConstants.h"

namespace {

// Several loot fields are floats that the content gives as whole numbers: read as
// an integer first, so 12.7 gives 12.
float integralFloat(const platform::Value& value)
{
    return static_cast<float>(value.intValue());
}

} // namespace

Ref<QVLootAnimGameConstants> QVLootAnimGameConstants::initWithDictionary(const platform::Value& loot)
{
    Ref<QVLootAnimGameConstants> constants = makeRef<QVLootAnimGameConstants>();
    // A reference to the object that is returned, so the assignments below fill that object and
    // not a copy.
    QVLootAnimGameConstants& c = *constants;
    c.m_friction = loot["friction"].floatValue();
    c.m_numBounces = loot["num_bounces"].intValue();
    c.m_bounciness = loot["bounciness"].floatValue();
    c.m_minJumpHeight = integralFloat(loot["min_jump_height"]);
    c.m_maxJumpHeight = integralFloat(loot["max_jump_height"]);
    c.m_speedIncrease = loot["speed_increase"].floatValue();
    c.m_bounceDuration = loot["bounce_duration"].floatValue();
    c.m_secondsToAutoCollect = loot["seconds_to_auto_collect"].intValue();
    // The record gives x and y under separate keys, which are joined into one point here; 40 and
    // 25 become the point (40, 25).
    c.m_maxJumpDistance = { integralFloat(loot["max_jump_dist_x"]), integralFloat(loot["max_jump_dist_y"]) };
    c.m_minJumpDistance = { integralFloat(loot["min_jump_dist_x"]), integralFloat(loot["min_jump_dist_y"]) };
    return constants;
}
