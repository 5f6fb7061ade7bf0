#pragma once

// The check-in tuning: the one "CheckinDefaultDef" record "default". Every number is
// read as a 32-bit integer; a missing key reads 0.

#include "game/model/definitions/LDefinitionProxy.h"
#include "game/model/definitions/QVGameDef.h"

#include <cstdint>

class QVCheckinDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVCheckinDefaultDef, "CheckinDefaultDef")
public:
    static constexpr const char* kDefaultIdentifier = "default";
    // A proxy for "CheckinDefaultDef" "default", made anew on each call.
    static LDefinitionProxy<QVCheckinDefaultDef> getDefault();
    // The loaded definition, or none when the definitions hold no such record (callers
    // that run on timers do without rather than raise).
    static Ref<QVCheckinDefaultDef> loadedDefault();

    bool initWithDictionary(const platform::Value& record) override;

    // The player's check-ins
    int32_t playerCheckInCap() const { return m_playerCheckInCap; }
    int32_t playerCheckInRegenInterval() const { return m_playerCheckInRegenInterval; }
    int32_t checkinHistoryLimit() const { return m_checkinHistoryLimit; }
    // Place searches
    int32_t localSearchRadius() const { return m_localSearchRadius; }
    int32_t maxLocationWaitTime() const { return m_maxLocationWaitTime; }
    // Pet check-ins: seconds at the place, the window of the day (seconds after local
    // midnight) and the planning figures.
    int32_t petCheckinWaitTime() const { return m_petCheckinWaitTime; }
    int32_t minPetCheckinTimeOfDay() const { return m_minPetCheckinTimeOfDay; }
    int32_t maxPetCheckinTimeOfDay() const { return m_maxPetCheckinTimeOfDay; }
    int32_t numPetCheckinsPerDay() const { return m_numPetCheckinsPerDay; }
    int32_t numPetCheckinDaysToSchedule() const { return m_numPetCheckinDaysToSchedule; }
    // Lazy references: the place category ("PlaceCategory") of places whose server
    // category maps to nothing, and the reward ("LRewardDef") of a standard check-in
    // (made on first use and kept).
    const Ref<LGameDefinitionProxy>& defaultBuildingType() const { return m_defaultBuildingType; }
    Ref<LGameDefinitionProxy> checkInReward() const;
    // A store item of the store category "check_in_boost" picked at random (asked of the
    // store); none when the catalogue has none.
    Ref<platform::Object> checkInBoostStoreItem() const;

private:
    int32_t m_playerCheckInCap = 0;
    int32_t m_playerCheckInRegenInterval = 0;
    int32_t m_checkinHistoryLimit = 0;
    int32_t m_localSearchRadius = 0;
    int32_t m_maxLocationWaitTime = 0;
    int32_t m_petCheckinWaitTime = 0;
    int32_t m_minPetCheckinTimeOfDay = 0;
    int32_t m_maxPetCheckinTimeOfDay = 0;
    int32_t m_numPetCheckinsPerDay = 0;
    int32_t m_numPetCheckinDaysToSchedule = 0;
    Ref<LGameDefinitionProxy> m_defaultBuildingType;
    mutable Ref<LGameDefinitionProxy> m_checkInReward;
};
