/*
 * Reads both percentages as integers after the base class accepts the record, replacing the
 * defaults of 0 and 100.
 */
#include "game/model/definitions/QVTaskModifierDef.h"

QV_DEFINE_DEFINITION(QVTaskModifierDef, QVGameDef)

bool QVTaskModifierDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_rewardPercentageModifier = record["reward_percentage_modifier"].intValue();
    m_completionTimePercentageModifier = record["completion_time_percentage_modifier"].intValue();
    return true;
}
