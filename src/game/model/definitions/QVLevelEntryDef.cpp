/*
 * Holds one level's numbers and gives access to its three rewards. The numbers are read once in
 * the constructor, while the reward identifiers stay in the kept entry and become proxies on first
 * request. The two checking methods read the entry directly and leave the cached proxies alone:
 * one answers yes or no, the other reports errors.
 */
#include "game/model/definitions/QVLevelEntryDef.h"

#include "game/model/definitions/LGameDefinition.h"

QVLevelEntryDef::QVLevelEntryDef(platform::Value entry)
    : m_entry(std::move(entry))
{
    // Experience is read as a 32-bit int and only then widened: larger values do not survive.
    m_xpRequired = m_entry["xp_required"].intValue();
    m_userLevel = m_entry["user_level"].intValue();
    m_softCurrencyPurchaseRate = m_entry["soft_currency_purchase_rate"].floatValue();
}

// The cache is passed as a reference to one of the mutable members, so the const getters can fill
// it. Each key must keep its own member: sharing one would return whichever reward was asked for
// first.
Ref<LGameDefinitionProxy> QVLevelEntryDef::rewardProxy(const char* key, Ref<LGameDefinitionProxy>& cache) const
{
    if (!cache)
        cache = LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", m_entry[key].stringValue());
    return cache;
}

Ref<LGameDefinitionProxy> QVLevelEntryDef::levelUpReward() const
{
    return rewardProxy("level_up_reward", m_levelUpReward);
}

Ref<LGameDefinitionProxy> QVLevelEntryDef::petCheckinBonusReward() const
{
    return rewardProxy("pet_checkin_bonus_reward", m_petCheckinBonusReward);
}

Ref<LGameDefinitionProxy> QVLevelEntryDef::petCheckinStandardReward() const
{
    return rewardProxy("pet_checkin_standard_reward", m_petCheckinStandardReward);
}

namespace {

// Shared by both checks below; a new reward key has to be added here to be checked at all.
constexpr const char* kRewardKeys[] = { "level_up_reward", "pet_checkin_bonus_reward", "pet_checkin_standard_reward" };

} // namespace

bool QVLevelEntryDef::hasDanglingReward() const
{
    for (const char* key : kRewardKeys) {
        const platform::Value& identifier = m_entry[key];
        // An absent key is skipped, but a key that is present with an unknown identifier counts as
        // dangling. The first one found settles the answer.
        if (!identifier.isNull() && !LGameDefinition::findDefinition(identifier.stringValue(), "LRewardDef"))
            return true;
    }
    return false;
}

void QVLevelEntryDef::validate_context(std::vector<platform::Error>& errors, std::string_view context) const
{
    // Only the rewards the entry names: a missing key is the content's choice.
    for (const char* key : kRewardKeys) {
        const platform::Value& identifier = m_entry[key];
        if (identifier.isNull())
            continue;
        // Extends the caller's context with the key, so the message ends in, for example,
        // "level_entries[3] level_up_reward".
        LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", identifier.stringValue())
            ->validate_context(errors, std::string(context) + " " + key);
    }
}
