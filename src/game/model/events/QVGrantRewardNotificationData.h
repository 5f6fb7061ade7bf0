#pragma once

// The payload of "qv_grant_reward": a reward waiting to be granted. The reward is
// generated from the definition once, on first need, so posters fill the context,
// the location and the stagger flag before posting.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class QVGrantRewardNotificationData : public platform::Object {
public:
    static constexpr platform::Point kNoLocation { -1, -1 };

    // Creation: no location, empty context, not staggered.
    static Ref<QVGrantRewardNotificationData> createForDef(Ref<platform::Object> rewardDef);
    static Ref<QVGrantRewardNotificationData> createForDef_gridLocation(
        Ref<platform::Object> rewardDef, platform::Point gridLocation);

    // Generation (each consumer generates first; later context entries change nothing)
    void generateReward();
    const Ref<platform::Object>& reward();
    void generateBonusReward(platform::Object& bonusRewardDef);
    platform::Value grantImmediateReward();
    platform::Value isoLootObjects();

    bool hasLocation() const { return m_gridLocation.x != -1 || m_gridLocation.y != -1; }
    bool hasReward() const;

    // Fields
    const Ref<platform::Object>& rewardDef() const { return m_rewardDef; }
    void setRewardDef(Ref<platform::Object> rewardDef) { m_rewardDef = std::move(rewardDef); }
    platform::Point gridLocation() const { return m_gridLocation; }
    void setGridLocation(platform::Point location) { m_gridLocation = location; }
    // Callers add entries ("task", "building", "pet") to the dictionary itself.
    platform::Value& rewardContext() { return m_rewardContext; }
    bool stagger() const { return m_stagger; }
    void setStagger(bool stagger) { m_stagger = stagger; }

    std::string description() const override;

private:
    Ref<platform::Object> m_rewardDef;
    platform::Point m_gridLocation = kNoLocation;
    platform::Value m_rewardContext = platform::Value::dictionary();
    Ref<platform::Object> m_reward;
    bool m_stagger = false;
    bool m_generated = false;
};
