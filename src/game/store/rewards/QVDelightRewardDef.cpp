/*
 * Checks a list of reward identifiers on load and picks one reward by delight amount. Loading
 * validates only the list's shape; the identifiers are looked up when a reward is first asked for,
 * and the result is kept.
 */
#include "game/store/rewards/QVDelightRewardDef.h"

#include "base/core/LLogMacro.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/LogGroups.h"

QV_DEFINE_DEFINITION(QVDelightRewardDef, LGameDefinition)

bool QVDelightRewardDef::initWithDictionary(const platform::Value& record)
{
    if (!LGameDefinition::initWithDictionary(record))
        return false;
    const platform::Value& rewards = record["rewards"];
    if (!rewards.isNull() && !rewards.isArray())
        return refuseRecord(record, "\"rewards\" is not a list");
    for (const platform::Value& identifier : rewards.arrayItems())
        if (!identifier.isString())
            return refuseRecord(record, "\"rewards\" holds an entry that is not text");
    return true;
}

const std::vector<Ref<LRewardDef>>& QVDelightRewardDef::rewards()
{
    if (m_resolved)
        return m_rewards;
    // Set before the lookups, so they run once: missing identifiers are logged a single time and
    // not tried again.
    m_resolved = true;
    for (const platform::Value& identifier : property("rewards").arrayItems()) {
        if (Ref<LRewardDef> reward = LRewardDef::definition(identifier.stringValue()))
            m_rewards.push_back(std::move(reward));
        else
            LLOG_ERROR(LogGroup::Rewards, "%@ names no reward definition %@", description(), identifier);
    }
    return m_rewards;
}

Ref<LRewardDef> QVDelightRewardDef::getRewardForDelightAmount(float delightAmount)
{
    float rounded = delightAmount + 0.5f;
    // NaN and amounts below the first step pay nothing.
    if (!(rounded >= 0.0f))
        return {};
    // After rounding, 24.5 becomes 25 and gives index 0, 60 gives 1, and 10 gives -1, which pays
    // nothing. Everything from 99.5 up takes index 3 without a cast, so huge amounts never
    // overflow the integer.
    int32_t index = rounded < 100.0f ? static_cast<int32_t>(rounded) / 25 - 1 : 3;
    const std::vector<Ref<LRewardDef>>& list = rewards();
    if (index < 0 || list.empty())
        return {};
    // The index counts resolved rewards, so a skipped identifier moves later ones down a step.
    // With two rewards, delight 80 gives index 2 and takes the second.
    return list[std::min<size_t>(static_cast<size_t>(index), list.size() - 1)];
}
