/*
 * Reads the check-in tuning record into plain integers at load and gives access to it either
 * through a handle or through a direct lookup that may find nothing. The building type proxy is
 * made at load, the reward proxy on first use, and the boost item is asked of the store on each
 * call.
 */
#include "game/model/definitions/QVCheckinDefaultDef.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVCheckInStoreServices.h"
#include "platform/foundation/Services.h"

QV_DEFINE_DEFINITION(QVCheckinDefaultDef, QVGameDef)

LDefinitionProxy<QVCheckinDefaultDef> QVCheckinDefaultDef::getDefault()
{
    return proxyWithIdentifier(kDefaultIdentifier);
}

Ref<QVCheckinDefaultDef> QVCheckinDefaultDef::loadedDefault()
{
    return definitionOf<QVCheckinDefaultDef>(kDefaultIdentifier);
}

bool QVCheckinDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // No range is enforced on these numbers, so a caller that divides by the interval or counts up
    // to a cap must allow for 0.
    m_playerCheckInCap = record["player_check_in_cap"].intValue();
    m_playerCheckInRegenInterval = record["check_in_regen_seconds"].intValue();
    m_checkinHistoryLimit = record["check_in_history_limit"].intValue();
    m_localSearchRadius = record["local_search_radius_meters"].intValue();
    m_maxLocationWaitTime = record["max_location_wait_time"].intValue();
    m_petCheckinWaitTime = record["pet_check_in_wait_time"].intValue();
    m_minPetCheckinTimeOfDay = record["min_pet_check_in_time_of_day"].intValue();
    m_maxPetCheckinTimeOfDay = record["max_pet_check_in_time_of_day"].intValue();
    m_numPetCheckinsPerDay = record["num_pet_check_ins_per_day"].intValue();
    m_numPetCheckinDaysToSchedule = record["num_pet_check_in_days_to_schedule"].intValue();
    m_defaultBuildingType = LGameDefinitionProxy::proxyForType_andIdentifier(
        "PlaceCategory", record["default_building_type"].stringValue());
    return true;
}

Ref<LGameDefinitionProxy> QVCheckinDefaultDef::checkInReward() const
{
    // Reads the record's property on first use, so the definition must be initialised before this
    // is called. Later calls return the same proxy.
    if (!m_checkInReward)
        m_checkInReward = LGameDefinitionProxy::proxyForType_andIdentifier(
            "LRewardDef", property("player_check_in_reward").stringValue());
    return m_checkInReward;
}

Ref<platform::Object> QVCheckinDefaultDef::checkInBoostStoreItem() const
{
    // The result is not kept, so two calls may give different items; a caller that shows an item
    // and then uses it should hold on to the first result.
    return platform::Services::get<QVCheckInStoreServices>()->randomStoreItemOfCategory("check_in_boost");
}
