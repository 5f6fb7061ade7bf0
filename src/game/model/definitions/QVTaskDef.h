#pragma once

// A timed task's definition ("TaskDef"; the base of the building tasks and the
// courier-mission buckets): duration, cost, reward, whether it completes by itself
// and which speed-boost table prices hurrying it.

#include "game/model/definitions/LSpeedBoostDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/definitions/QVGameDef.h"

#include <cstdint>
#include <optional>
#include <string>

class QVTaskDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTaskDef, "TaskDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // The store object identifier that starting the task costs (empty when none);
    // the store looks the object up by it on each use.
    const std::string& costItemId() const { return m_costItemId; }
    // The current price of the cost item from the store; none without a cost item or
    // while the store does not know it.
    std::optional<QVStorePrice> costPrice() const;
    int32_t buildTime() const { return m_buildTime; }
    float cashBonusMultiplier() const { return m_cashBonusMultiplier; }
    bool autoComplete() const { return m_autoComplete; }
    // The "LRewardDef" proxy paid on completion, made on first access and kept (a
    // missing key gives a proxy without identifier, which fails on use).
    Ref<LGameDefinitionProxy> completionReward() const;
    // The registered speed boost named by "speed_boost" (looked up each time), or none.
    Ref<LSpeedBoostDef> speedBoostDef() const;
    float rewardLevel() const;
    // The string-table key of the remaining-time text.
    virtual std::string remainingTimeLocalizedKey() const { return "task.generic.progress.time"; }

private:
    std::string m_costItemId;
    // The identifiers the record names (empty when none); the record never changes,
    // so reading them once keeps validation and lookups off the record.
    std::string m_completionRewardId;
    std::string m_speedBoostId;
    bool m_hasCompletionReward = false;
    int32_t m_buildTime = 0;
    float m_cashBonusMultiplier = 0;
    bool m_autoComplete = false;
    mutable Ref<LGameDefinitionProxy> m_completionReward;
};
