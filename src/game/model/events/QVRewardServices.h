#pragma once

// What the grant-reward payload needs of the reward code (reward definitions and
// the rewards they generate). The store and rewards code registers its
// implementation with platform::Services at start-up; until then rewards are never
// valid and generate nothing, so a payload posted early grants nothing instead of
// crashing.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>

class QVRewardServices : public platform::Object {
public:
    // Whether the definition resolves to a usable reward definition.
    virtual bool isValidRewardDef(const Ref<platform::Object>& rewardDef)
    {
        (void)rewardDef;
        return false;
    }
    // A new reward generated from the definition in that context (none on failure).
    virtual Ref<platform::Object> generateNewReward(platform::Object& rewardDef, const platform::Value& context)
    {
        (void)rewardDef;
        (void)context;
        return {};
    }
    // Adds the definition's reward into an existing reward, marked as a bonus.
    virtual void addReward(
        platform::Object& rewardDef, platform::Object& reward, const platform::Value& context, bool bonus)
    {
        (void)rewardDef;
        (void)reward;
        (void)context;
        (void)bonus;
    }
    // Grants the reward's loot at once; returns the loot objects (an array).
    virtual platform::Value grantImmediateReward(platform::Object& reward)
    {
        (void)reward;
        return platform::Value::array();
    }
    // The hard and the soft currency a generated reward pays (0 without rewards).
    virtual int64_t hardCurrency(platform::Object& reward)
    {
        (void)reward;
        return 0;
    }
    virtual int64_t softCurrency(platform::Object& reward)
    {
        (void)reward;
        return 0;
    }
    // The value of the reward's first display line (experience, soft currency, hard
    // currency, whichever comes first with a value); none when it shows no line.
    virtual std::optional<int64_t> firstDisplayLineValue(platform::Object& reward)
    {
        (void)reward;
        return std::nullopt;
    }
    // The reward's town loot objects (an array).
    virtual platform::Value isoLootObjects(platform::Object& reward)
    {
        (void)reward;
        return platform::Value::array();
    }
    // A generated reward as a saved-game value, and the reward made back from one, so
    // a reward shown before a restart is the one paid after it (null and none without
    // rewards; none for a value that is not a reward's).
    virtual platform::Value archiveReward(platform::Object& reward)
    {
        (void)reward;
        return {};
    }
    virtual Ref<platform::Object> restoreReward(const platform::Value& archive)
    {
        (void)archive;
        return {};
    }
    // The game definition a store object grants, when it grants one (the drop tables
    // follow the inventory through it); none without a store.
    virtual Ref<LGameDefinitionProtocol> gameDefinitionOfStoreObject(platform::Object& storeObject)
    {
        (void)storeObject;
        return {};
    }
};
