#pragma once

// What the grant-reward payload needs of the reward code (reward definitions and
// the rewards they generate). The store and rewards code installs its
// implementation at start-up; until then rewards are never valid and generate
// nothing, so a payload posted early grants nothing instead of crashing.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class QVRewardServices {
public:
    virtual ~QVRewardServices() = default;

    // Whether the definition resolves to a usable reward definition.
    virtual bool isValidRewardDef(const Ref<platform::Object>& rewardDef) = 0;
    // A new reward generated from the definition in that context (none on failure).
    virtual Ref<platform::Object> generateNewReward(platform::Object& rewardDef, const platform::Value& context) = 0;
    // Adds the definition's reward into an existing reward, marked as a bonus.
    virtual void addReward(
        platform::Object& rewardDef, platform::Object& reward, const platform::Value& context, bool bonus)
        = 0;
    // Grants the reward's loot at once; returns the loot objects (an array).
    virtual platform::Value grantImmediateReward(platform::Object& reward) = 0;
    // The reward's town loot objects (an array).
    virtual platform::Value isoLootObjects(platform::Object& reward) = 0;

    // The installed services, or null. The caller keeps them alive while installed.
    static QVRewardServices* shared();
    static void setShared(QVRewardServices* services);
};
