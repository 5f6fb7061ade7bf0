#pragma once

// One level of the level curve: an element of "level_entries". A plain object, not
// a registered definition.

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <vector>

class QVLevelEntryDef final : public platform::Object {
public:
    explicit QVLevelEntryDef(platform::Value entry);

    // Total experience at which the level is reached (read as a 32-bit int, widened).
    int64_t xpRequired() const { return m_xpRequired; }
    int32_t userLevel() const { return m_userLevel; }
    float softCurrencyPurchaseRate() const { return m_softCurrencyPurchaseRate; }
    // "LRewardDef" proxies, made on first access and kept; a missing key gives a
    // proxy without identifier, which fails on use.
    Ref<LGameDefinitionProxy> levelUpReward() const;
    Ref<LGameDefinitionProxy> petCheckinBonusReward() const;
    Ref<LGameDefinitionProxy> petCheckinStandardReward() const;

    const platform::Value& entry() const { return m_entry; }
    // Whether a reward the entry names does not resolve.
    bool hasDanglingReward() const;
    // Adds an error for each reward the entry names that does not resolve.
    void validate_context(std::vector<platform::Error>& errors, std::string_view context) const;

private:
    Ref<LGameDefinitionProxy> rewardProxy(const char* key, Ref<LGameDefinitionProxy>& cache) const;

    platform::Value m_entry;
    int64_t m_xpRequired = 0;
    int32_t m_userLevel = 0;
    float m_softCurrencyPurchaseRate = 0;
    mutable Ref<LGameDefinitionProxy> m_levelUpReward;
    mutable Ref<LGameDefinitionProxy> m_petCheckinBonusReward;
    mutable Ref<LGameDefinitionProxy> m_petCheckinStandardReward;
};
