/*
 * Exposes the tuning values of the default gameplay record. Loading copies many of them into
 * members once, while the later getters read the record through property on each call and need no
 * member. Zoom limits depend on the device idiom, and the server synch interval can be overridden
 * on a QA server; the other getters here hand out what the record holds, with no range check.
 */
#include "game/model/definitions/QVGameplayDefaultDef.h"

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Services.h"

QV_DEFINE_DEFINITION(QVGameplayDefaultDef, QVGameDef)

namespace {

// Keeps one string per item, in order, so positions in the result match those in the record's
// list.
std::vector<std::string> texts(const platform::Value& list)
{
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const platform::Value& item : list.arrayItems())
        out.push_back(item.stringValue());
    return out;
}

// Looks at the current device profile on each call, so nothing about the idiom is stored in the
// definition.
bool isTablet()
{
    return platform::DeviceProfile::current().idiom == platform::UserInterfaceIdiom::Pad;
}

} // namespace

LDefinitionProxy<QVGameplayDefaultDef> QVGameplayDefaultDef::getDefault()
{
    return proxyWithIdentifier(kDefaultIdentifier);
}

bool QVGameplayDefaultDef::initWithDictionary(const platform::Value& record)
{
    // The base goes first, and its refusal ends the load with the members below untouched.
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // Phone and tablet limits are both loaded whatever the device; the choice is made when a limit
    // is asked for.
    m_minZoomLevel = record["min_zoom_level"].floatValue();
    m_maxZoomLevel = record["max_zoom_level"].floatValue();
    m_minZoomLevelIpad = record["min_zoom_level_ipad"].floatValue();
    m_maxZoomLevelIpad = record["max_zoom_level_ipad"].floatValue();
    m_maxActivePets = record["max_active_pets"].intValue();
    m_maxPetsOnGrid = record["max_pets_on_grid"].intValue();
    m_minimumTravelTime = record["minimum_travel_time"].intValue();
    m_goalArrowMinimumDelay = record["goal_arrow_min_delay_seconds"].intValue();
    m_lootAnimGameConstants = QVLootAnimGameConstants::initWithDictionary(record["loot"]);
    m_appiraterLevelBase = record["appirater_level_base"].intValue();
    m_appiraterLevelIncrement = record["appirater_level_increment"].intValue();
    m_netPromoterLevel = record["net_promoter_level"].intValue();
    m_initialHoplins = record["initial_hoplins"].intValue();
    m_businessHoplinMultiplier = record["business_hoplin_mul"].intValue();
    m_housingHoplinMultiplier = record["housing_hoplin_mul"].intValue();
    m_expansionData = texts(record["expansion_data"]);
    m_delightDecayPerMinute = record["delight_decay_per_minute"].floatValue();
    // Read as a float and truncated toward zero (2.9 gives 2).
    m_delightCooldownInMinutes = static_cast<int32_t>(record["delight_cooldown_minutes"].floatValue());
    // Adds to the list where the lines around it assign, so a definition is expected to load once:
    // a second call would list the categories twice.
    for (const platform::Value& identifier : record["travel_category_defs"].arrayItems())
        m_travelCategoryList.push_back(
            LGameDefinitionProxy::proxyForType_andIdentifier("TravelCategoryDef", identifier.stringValue()));
    m_trainTrackStoreItemIds = texts(record["train_track_store_items"]);
    m_petInteractSpeed = record["pet_interact_speed"].floatValue();
    // The unit of each interval is in its member's name and no conversion takes place, so seconds
    // and minutes sit side by side in these lines.
    m_secondsToAutoPersist = record["seconds_to_auto_persist"].intValue();
    m_minutesToAutoLogin = record["minutes_to_auto_login"].intValue();
    m_minutesToPreemptSessionExpiration = record["minutes_before_expiration"].intValue();
    m_minutesToRefreshAppStore = record["minutes_to_refresh_app_store"].intValue();
    m_secondsToMessagePoll = record["seconds_to_message_poll"].intValue();
    m_minutesToServerDataSynch = record["minutes_to_server_data_synch"].intValue();
    return true;
}

void QVGameplayDefaultDef::validate(std::vector<platform::Error>& errors) const
{
    // An unknown identifier does not make the load return false, since the list holds proxies
    // built from type and name; this is where it gets checked.
    for (const Ref<LGameDefinitionProxy>& category : m_travelCategoryList)
        validateReference(errors, *category, "travel_category_defs");
}

float QVGameplayDefaultDef::minZoomLevelForIdiom() const
{
    return isTablet() ? m_minZoomLevelIpad : m_minZoomLevel;
}

float QVGameplayDefaultDef::maxZoomLevelForIdiom() const
{
    return isTablet() ? m_maxZoomLevelIpad : m_maxZoomLevel;
}

int32_t QVGameplayDefaultDef::minutesToServerDataSynch() const
{
    // The server check comes first, so off a QA server the debug settings service is not even
    // looked up. With both conditions met the interval is 1 minute, whatever the record says.
    if (QVGameUtilities::provider()->isRunningQAServer() && platform::Services::get<QVDebugSettingsServices>()->test(7))
        return 1;
    return m_minutesToServerDataSynch;
}

int32_t QVGameplayDefaultDef::secondsToMessageDelete() const
{
    return property("seconds_to_message_delete").intValue();
}

std::string QVGameplayDefaultDef::chartBoostEnableExpression() const
{
    // Returned as the text in the record; evaluating the expression is left to the caller.
    return property("chartboost_enable_expression").stringValue();
}

int32_t QVGameplayDefaultDef::delightTouchRadiusPixels() const
{
    return property("delight_touch_radius_pixels").intValue();
}

float QVGameplayDefaultDef::soundVolume() const
{
    return property("sound_volume").floatValue();
}

float QVGameplayDefaultDef::backgroundMusicVolume() const
{
    return property("background_music_volume").floatValue();
}

float QVGameplayDefaultDef::minimumTaskTimeThatCanBeHurried() const
{
    return property("minimum_task_time_that_can_be_hurried").floatValue();
}

std::string QVGameplayDefaultDef::trainEnableExpression() const
{
    return property("train_enable_expression").stringValue();
}

std::string QVGameplayDefaultDef::checkinEnableExpression() const
{
    return property("checkin_enable_expression").stringValue();
}

int32_t QVGameplayDefaultDef::petBookTapHintMaxLevel() const
{
    return property("pet_book_tap_hint_max_level").intValue();
}

std::string QVGameplayDefaultDef::petDelightArrowDelayExpression() const
{
    // The delay is an expression too, so the caller gets text and not a number.
    return property("pet_delight_arrow_delay_expression").stringValue();
}

float QVGameplayDefaultDef::interactiveBubblePulseTime() const
{
    return property("interactive_bubble_pulse_time").floatValue();
}

float QVGameplayDefaultDef::interactiveBubblePulseGrowAmount() const
{
    return property("interactive_bubble_pulse_grow_amount").floatValue();
}

float QVGameplayDefaultDef::buildingDefaultScale() const
{
    return property("building_default_scale").floatValue();
}

int32_t QVGameplayDefaultDef::loadTimeDiagThreshold() const
{
    // The record's key differs from the method's name and carries the unit: the threshold is in
    // seconds.
    return property("load_time_secs_threshold_for_send").intValue();
}
