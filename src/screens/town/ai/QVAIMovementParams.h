#pragma once

// How a walker moves (speed and the behaviour shown while moving) and how its paths are
// searched (the world's path parameters with the town's shared step cost).

#include "platform/foundation/Object.h"
#include "view/world/path/LGPathParams.h"

#include <string>

class QVAIMovementParams : public platform::Object {
public:
    // speed in world units per second.
    static Ref<QVAIMovementParams> createForSpeed_behavior(float speed, std::string behavior);

    float speed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    const std::string& behavior() const { return m_behavior; }
    void setBehavior(std::string behavior) { m_behavior = std::move(behavior); }

    // A pet's ordinary walk: 15 units per second, the walk animation.
    static Ref<QVAIMovementParams> defaultPetWalkParams();
    // A pet walking where the player sent it: the gameplay's interaction speed.
    static Ref<QVAIMovementParams> userInteractionWalkParams();
    // Hoplins: 22 units per second, "walk".
    static Ref<QVAIMovementParams> hoplinMovementParams();

private:
    float m_speed = 0;
    std::string m_behavior;
};

// The step cost shared by every path search of the town, by the cell's flag word: a
// cell that is only road costs 1, a cell with a building or a blocking road piece 100,
// anything else (open ground, a road with a pet on it) 20. Made once, kept for the
// life of the process.
const LGPathParams::CostBlock& QVDefaultPathCostBlock();
float QVDefaultPathCost(uint32_t cellFlags);

// No cost limit, no flag masks, the shared step cost.
void QVPathParamsInit(LGPathParams& params);
LGPathParams QVDefaultPathParams();
