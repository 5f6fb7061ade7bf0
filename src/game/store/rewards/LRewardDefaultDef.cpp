/*
 * Fetches the defaults record registered under the fixed identifier "default".
 */
#include "game/store/rewards/LRewardDefaultDef.h"

QV_DEFINE_DEFINITION(LRewardDefaultDef, LGameDefinition)

Ref<LRewardDefaultDef> LRewardDefaultDef::defaults()
{
    return definition("default");
}
