/*
 * Builds the speeds and behaviours of walkers and the parameters for their path searches. Each
 * preset comes out of createForSpeed_behavior as a new object, so changing one walker's params
 * leaves the others alone. Path parameters take their step cost from one shared function object.
 */
#include "screens/town/ai/QVAIMovementParams.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "screens/town/objects/QVIsoObject.h"

#include <climits>

Ref<QVAIMovementParams> QVAIMovementParams::createForSpeed_behavior(float speed, std::string behavior)
{
    auto params = makeRef<QVAIMovementParams>();
    params->m_speed = speed;
    params->m_behavior = std::move(behavior);
    return params;
}

Ref<QVAIMovementParams> QVAIMovementParams::hoplinMovementParams()
{
    return createForSpeed_behavior(22.0f, "walk");
}

float QVDefaultPathCost(uint32_t cellFlags)
{
    // Equality, not a mask test: a road cell with one more flag set falls through, to 100 for a
    // building or blocking piece and to 20 otherwise.
    if (cellFlags == kQVCollisionRoad)
        return 1.0f;
    if (cellFlags & (kQVCollisionBuilding | kQVCollisionBlockingRoad))
        return 100.0f;
    return 20.0f;
}

const LGPathParams::CostBlock& QVDefaultPathCostBlock()
{
    static const LGPathParams::CostBlock block = [](uint32_t cellFlags) { return QVDefaultPathCost(cellFlags); };
    return block;
}

void QVPathParamsInit(LGPathParams& params)
{
    params.maxCost = uint32_t(INT_MAX);
    params.cellIncFlags = 0;
    params.cellExcFlags = 0;
    params.goalIncFlags = 0;
    params.goalExcFlags = 0;
    params.costBlock = QVDefaultPathCostBlock();
}

LGPathParams QVDefaultPathParams()
{
    LGPathParams params;
    QVPathParamsInit(params);
    return params;
}

// ---- Movement presets of pets

namespace {

std::string petWalkAnim()
{
    // With no walk animation defined, the behaviour is an empty string.
    return QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Walk).value_or(std::string());
}

} // namespace

Ref<QVAIMovementParams> QVAIMovementParams::defaultPetWalkParams()
{
    return createForSpeed_behavior(15.0f, petWalkAnim());
}

Ref<QVAIMovementParams> QVAIMovementParams::userInteractionWalkParams()
{
    auto gameplay = QVGameplayDefaultDef::getDefault();
    // Without gameplay defaults the speed is 0.
    return createForSpeed_behavior(gameplay ? gameplay->petInteractSpeed() : 0, petWalkAnim());
}
