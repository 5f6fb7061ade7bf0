#pragma once

// A payout made from one or more reward definitions: experience, soft and hard
// currency (each an amount, the bonus part of it and the loot pieces it drops as)
// and the custom rewards of the nodes that fired. Generating another definition into
// the same reward adds to it.
//
// Until the town's loot objects exist, a reward's loot is given in plain form: one
// dictionary per piece with "kind" ("xp", "soft_currency", "hard_currency",
// "store_item"), "amount", "sprite", "source" (the analytics source) and, for store
// items, "store_item_id". Granting credits each piece at once.

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class LCustomReward;
class LRewardDef;
class LUIReward;

class LReward : public platform::Object {
    QV_DECLARE_CLASS(LReward)
public:
    enum Kind : int32_t { kExperience = 0, kSoftCurrency = 1, kHardCurrency = 2 };

    static Ref<LReward> rewardWithMasterDef(Ref<LRewardDef> masterRewardDef);

    // The definition it was made from (its identifier is the loot's analytics source).
    const Ref<LRewardDef>& masterRewardDef() const { return m_masterRewardDef; }
    std::string masterIdentifier() const;

    // Amounts by kind; 0 (or no icon) for any other number.
    uint32_t valueForType(int32_t kind) const;
    uint32_t bonusValueForType(int32_t kind) const;
    uint32_t unitsForType(int32_t kind) const;
    std::string iconForType(int32_t kind) const;
    uint32_t xp() const { return valueForType(kExperience); }
    uint32_t softCurrency() const { return valueForType(kSoftCurrency); }
    uint32_t hardCurrency() const { return valueForType(kHardCurrency); }

    // Filling (saturating at the 32-bit range rather than wrapping).
    void addValue_units_bonus(int32_t kind, uint32_t value, uint32_t units, bool bonus);
    // A kind without an amount has no pieces; an amount has at least one.
    void normalizeUnits();
    void addCustomReward(Ref<LCustomReward> customReward);
    const std::vector<Ref<LCustomReward>>& customRewards() const { return m_customRewards; }

    // Showing and paying
    // One line per kind with an amount, in kind order; custom rewards give none.
    std::vector<Ref<LUIReward>> uiRewards() const;
    platform::Value getIsoLootObjects() const;
    // Credits every loot piece at once (experience and currencies to the local player,
    // store items to the inventory) and answers the pieces.
    platform::Value grantImmediateReward() const;
    static void creditLootPiece(const platform::Value& piece);

    // The saved form, and a reward made back from it (none when it is damaged).
    platform::Value archive() const;
    static Ref<LReward> restoreFromArchive(const platform::Value& archive);

    std::string description() const override;

private:
    struct Amount {
        uint32_t value = 0;
        uint32_t bonus = 0;
        uint32_t units = 0;
    };
    static bool validKind(int32_t kind) { return kind >= kExperience && kind <= kHardCurrency; }

    Ref<LRewardDef> m_masterRewardDef;
    std::array<Amount, 3> m_amounts {};
    std::vector<Ref<LCustomReward>> m_customRewards;
};
