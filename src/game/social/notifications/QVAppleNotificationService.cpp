/*
 * Turns the state of the game into scheduled local notifications, and handles the ones that come
 * back. A scheduling pass walks the types in number order, builds candidates from game models or
 * engagement options, and offers each to a map that keeps the soonest per section; what remains in
 * the map is scheduled. The enable flags decide whether a type may offer a candidate. Push
 * payloads take a separate path: they are kept in the user defaults until cleared or replaced, and
 * a delegate is told of them.
 */
#include "game/social/notifications/QVAppleNotificationService.h"

#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerCheckIn.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGameBackgroundTask.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Notifications.h"

#include <mutex>

namespace {

// Turns a type number into its mask, for example 3 into 8. The range is checked first because
// shifting a 32-bit value by a negative count, or by 32 or more, is undefined in C++.
std::optional<uint32_t> bitOf(int32_t notificationType)
{
    if (notificationType < 0 || notificationType >= 32)
        return std::nullopt;
    return uint32_t(1) << notificationType;
}

struct TypeKey {
    int32_t type;
    const char* key;
};

// Both lookup directions scan this table and stop at the first match, so a type or key must not
// appear twice. A new type needs a row here, or notificationForType will raise its assertion for
// it.
constexpr TypeKey kTypeKeys[] = {
    { QVNotificationTypePetCheckin, "pet_checkin" },
    { QVNotificationTypeCheckinsFull, "checkins_full" },
    { QVNotificationTypeBuildingAppointment, "building_appointment" },
    { QVNotificationTypeBuildingConstruction, "building_construction" },
    { QVNotificationTypeEngagement, "engagement" },
    { QVNotificationTypePetCourierMission, "pet_courier_mission" },
    { QVNotificationTypePetArrival, "pet_arrival" },
};

// The mined data is keyed by the type number as decimal text, so type 2 is looked up under "2".
// The result can be null, and the callers test for that.
template <typename T> Ref<T> minedObject(const platform::Value& minedData, int32_t notificationType)
{
    return minedData[std::to_string(notificationType)].objectAs<T>();
}

} // namespace

QVAppleNotificationService::QVAppleNotificationService()
    : m_enabledFlags(makeRef<QVFlags>())
{
    // This sets all the bits that bitOf can produce, so a type added later starts enabled with no
    // change here.
    m_enabledFlags->set(0xFFFFFFFFu);
}

namespace {

// Held by both instance() and resetInstance(), so two threads cannot both find the slot empty and
// create two services. It guards the slot alone, not the members of the service.
std::mutex s_instanceLock;

// A function-local static is built on first use, so it does not depend on the order in which
// globals of different source files are initialized.
platform::SharedSlot<Ref<QVAppleNotificationService>>& instanceSlot()
{
    static platform::SharedSlot<Ref<QVAppleNotificationService>> slot;
    return slot;
}

} // namespace

Ref<QVAppleNotificationService> QVAppleNotificationService::instance()
{
    std::lock_guard guard(s_instanceLock);
    // This must be a reference: the assignment below then fills the slot itself. With a copy the
    // slot would stay empty and each call would make another service.
    Ref<QVAppleNotificationService>& shared = instanceSlot().value();
    if (!shared)
        shared = makeRef<QVAppleNotificationService>();
    return shared;
}

// Code that still holds a Ref from before the reset keeps the old service with its flags and
// delegate. The next one starts with all flags on, no delegate and a last task id of -1.
void QVAppleNotificationService::resetInstance()
{
    std::lock_guard guard(s_instanceLock);
    instanceSlot().reset();
}

// ---- kinds ------------------------------------------------------------------------------------

bool QVAppleNotificationService::typeEnabled(int32_t notificationType) const
{
    std::optional<uint32_t> bit = bitOf(notificationType);
    return bit && m_enabledFlags->test(*bit);
}

void QVAppleNotificationService::enableType_enable(int32_t notificationType, bool enable)
{
    if (std::optional<uint32_t> bit = bitOf(notificationType))
        m_enabledFlags->set_to(*bit, enable);
}

// The -1 for an unknown key can be passed straight to typeEnabled or enableType_enable, because
// bitOf gives it no bit.
int32_t QVAppleNotificationService::notificationTypeForKey(const std::string& key)
{
    for (const TypeKey& entry : kTypeKeys)
        if (key == entry.key)
            return entry.type;
    return -1;
}

std::string QVAppleNotificationService::keyForNotificationType(int32_t notificationType)
{
    for (const TypeKey& entry : kTypeKeys)
        if (entry.type == notificationType)
            return entry.key;
    return {};
}

// ---- pushes and launches ----------------------------------------------------------------------

void QVAppleNotificationService::handlePushNotificationInfo_withApplication(const platform::Value& payload)
{
    platform::Notifications::shared()->setBadge(0);
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    if (payload.isNull())
        defaults->removeObjectForKey(QVUserDefaults::kApnsUserInfoKey);
    else
        defaults->setObject_forKey(payload, QVUserDefaults::kApnsUserInfoKey);
    // The payload is stored and synchronized before the delegate is called, so the delegate can
    // already read it through pendingNotificationInfo.
    defaults->synchronize();
    if (m_delegate)
        m_delegate->handlePendingNotification();
}

// Reading does not consume the payload: it stays until clearPendingNotificationInfo runs or
// another push replaces or removes it.
platform::Value QVAppleNotificationService::pendingNotificationInfo() const
{
    return platform::UserDefaults::standardUserDefaults()->objectForKey(QVUserDefaults::kApnsUserInfoKey);
}

void QVAppleNotificationService::clearPendingNotificationInfo()
{
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(QVUserDefaults::kApnsUserInfoKey);
    defaults->synchronize();
}

void QVAppleNotificationService::handleLocalNotificationInfo_withApplication(const platform::Value& userInfo)
{
    // Tested before the task id is stored, so a call without a dictionary does not use up the one
    // event allowed for this id.
    if (!userInfo.isDictionary())
        return;
    int32_t activeTaskId = platform::Services::get<QVBackgroundTaskHost>()->activeTaskId();
    // For example, the first call under task id 5 finds -1 stored, records the launch and keeps 5.
    // A second call under 5 returns here, and a call under 6 records again.
    if (activeTaskId == m_lastTaskId)
        return;
    m_lastTaskId = activeTaskId;
    // These two keys are the ones QVDisplayData::schedule puts into userInfo, so both places must
    // change together.
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "LocalNotification", "Launch", userInfo["type"], userInfo["definitionIdentifier"]);
}

// ---- scheduling -------------------------------------------------------------------------------

LDefinitionProxy<QVNotificationDef> QVAppleNotificationService::notificationForType(int32_t notificationType) const
{
    // The engagement type has a key in the table, but its definitions come from its options.
    // Giving it an empty key here makes the assertion catch it like an unknown number.
    std::string key
        = notificationType == QVNotificationTypeEngagement ? std::string() : keyForNotificationType(notificationType);
    QV_ASSERT(!key.empty(), "Local notification key for type %d not found!", notificationType);
    return QVNotificationDefaultDef::getKey(key);
}

// Checks the flag and the definition, lets the switch read the delay and placeholder values from
// the game, then builds the candidate. An empty result means there is nothing to offer, and
// addEntry_toDict ignores it.
Ref<QVDisplayData> QVAppleNotificationService::dataForType_minedData(
    int32_t notificationType, const platform::Value& minedData) const
{
    // Numbers outside 0 to 31 test as disabled and leave here, before notificationForType could
    // assert. The engagement type must not be passed in while enabled; gatherLocalNotifications
    // handles it separately.
    if (!typeEnabled(notificationType))
        return {};
    LDefinitionProxy<QVNotificationDef> definition = notificationForType(notificationType);
    if (!definition.hasValidGameDefinition()) {
        LLOG_ERROR(LogGroup::QVAppleNotificationService, "No notification definition for \"%@\"; none scheduled",
            keyForNotificationType(notificationType));
        return {};
    }
    double seconds = 0;
    platform::Value replacements = platform::Value::dictionary();
    switch (notificationType) {
    case QVNotificationTypePetCheckin: {
        Ref<QVPetModel> pet = minedObject<QVPetModel>(minedData, notificationType);
        if (!pet || !pet->petCheckin())
            return {};
        seconds = pet->petCheckin()->timeUntilCheckinStarts();
        const Ref<QVCheckinPlace>& place = pet->petCheckin()->checkinPlace();
        replacements.set("pet_name", pet->name());
        // A check-in without a place still gives a candidate, with an empty place name.
        replacements.set("place_name", place ? place->placeName() : std::string());
        break;
    }
    case QVNotificationTypeCheckinsFull: {
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        Ref<QVPlayerCheckIn> checkins = player ? player->checkinData() : Ref<QVPlayerCheckIn>();
        // Once check-ins are full there is no later moment to announce, so no candidate is made.
        if (!checkins || checkins->checkinsFull())
            return {};
        seconds = checkins->timeToFullCheckins();
        break;
    }
    case QVNotificationTypeBuildingAppointment:
    case QVNotificationTypeBuildingConstruction: {
        Ref<QVTownModel> town = QVTownModel::localTown();
        if (!town)
            return {};
        std::vector<Ref<QVBuildingModel>> matching;
        // The two building types differ only in the class they ask for: product definitions for an
        // appointment, upgrade definitions for construction. The call needs the vector as an
        // argument, but only the returned building is used.
        Ref<QVBuildingModel> building = town->nextBuildingToComplete_desiredClass_buildingDef_allBuildings(
            notificationType == QVNotificationTypeBuildingAppointment ? "BuildingProductDef" : "BuildingUpgradeDef",
            nullptr, matching);
        if (!building)
            return {};
        seconds = building->timeUntilTaskCompletes();
        replacements.set("building_name", building->name());
        break;
    }
    case QVNotificationTypePetCourierMission: {
        Ref<QVPetModel> pet = minedObject<QVPetModel>(minedData, notificationType);
        if (!pet || !pet->courierMission())
            return {};
        seconds = pet->courierMission()->remainingTime();
        Ref<QVCourierMissionDef> mission = pet->courierMission()->missionDef();
        replacements.set("pet_name", pet->name());
        replacements.set("destination_name", mission ? mission->destinationName() : std::string());
        break;
    }
    case QVNotificationTypePetArrival: {
        Ref<QVHousingModel> house = minedObject<QVHousingModel>(minedData, notificationType);
        Ref<QVPetModel> occupant = house ? house->occupant() : Ref<QVPetModel>();
        // The house can be dereferenced here because a missing house leaves the occupant null, and
        // the first test then ends the condition.
        if (!occupant || !house->activeTask())
            return {};
        seconds = house->activeTask()->remainingTime();
        replacements.set("pet_name", occupant->name());
        break;
    }
    default:
        return {};
    }
    // This factory takes the section from the definition, so types whose definitions share a
    // section compete for one place in the map.
    Ref<QVDisplayData> data = QVDisplayData::createForNotificationDef_type(definition, notificationType);
    data->setTimeUntilDisplay(seconds);
    data->setReplacements(std::move(replacements));
    return data;
}

void QVAppleNotificationService::addEntry_toDict(
    const Ref<QVDisplayData>& candidate, std::map<std::string, Ref<QVDisplayData>>& dict) const
{
    if (!candidate)
        return;
    // With a minimum of 60, for example, a candidate due in 59 seconds is dropped and one due in
    // exactly 60 is kept.
    if (candidate->timeUntilDisplay() < double(QVNotificationDefaultDef::getDefault()->minimumSeconds()))
        return;
    auto found = dict.find(candidate->section());
    // If the section holds a candidate due in 300 seconds, one due in 200 replaces it and another
    // due in 300 does not. On a tie the first offer stays, which in a gathering pass is the lower
    // type number.
    if (found != dict.end() && !(candidate->timeUntilDisplay() < found->second->timeUntilDisplay()))
        return;
    dict[candidate->section()] = candidate;
}

std::map<std::string, Ref<QVDisplayData>> QVAppleNotificationService::gatherLocalNotifications() const
{
    std::map<std::string, Ref<QVDisplayData>> candidates;
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    // Fetched once and shared by all types of the pass. Without a stable the dictionary is empty,
    // so the types that look up a pet or house in it offer nothing.
    platform::Value minedData = stable ? stable->getLocalNotificationData() : platform::Value::dictionary();
    Ref<QVNotificationDefaultDef> defaults = QVNotificationDefaultDef::getDefault().get();
    for (int32_t type = 0; type < QVNotificationTypeCount; ++type) {
        if (type != QVNotificationTypeEngagement) {
            addEntry_toDict(dataForType_minedData(type, minedData), candidates);
            continue;
        }
        // The engagement type does not go through dataForType_minedData, which tests the flag for
        // the other types, so it has to be tested here.
        if (!typeEnabled(type))
            continue;
        for (const Ref<QVEngagementOptionDef>& option : defaults->engagementOptions()) {
            // A bad option is skipped by itself, and the options after it are still offered.
            if (!option->notificationDef().hasValidGameDefinition()) {
                LLOG_ERROR(LogGroup::QVAppleNotificationService, "Engagement option %d has no notification definition",
                    option->position());
                continue;
            }
            int64_t seconds = option->engagementSeconds();
            // Adding the delay gives options that share a definition their own sections: "s" with
            // delays of 100 and 200 becomes "s_100" and "s_200". Under plain "s" only the sooner
            // one would remain. Two options with the same section and delay still compete, and the
            // first stays.
            Ref<QVDisplayData> candidate = QVDisplayData::createForNotificationDef_section_type(
                option->notificationDef(), option->notificationDef()->section() + "_" + std::to_string(seconds), type);
            candidate->setTimeUntilDisplay(double(seconds));
            candidate->setReplacements(option->replacements());
            addEntry_toDict(candidate, candidates);
        }
    }
    return candidates;
}

// Cancels nothing first: a section scheduled by an earlier pass that has no candidate now is left
// as it was until cancelAllLocalNotifications runs. The map is walked in order of section name,
// not of due time.
void QVAppleNotificationService::scheduleAllLocalNotifications()
{
    for (const auto& [section, candidate] : gatherLocalNotifications())
        candidate->schedule();
}

void QVAppleNotificationService::cancelAllLocalNotifications()
{
    platform::Notifications::shared()->cancelAll();
}
