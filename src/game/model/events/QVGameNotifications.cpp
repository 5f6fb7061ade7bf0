/*
 * Turns each notify call into one post on the default notification centre. Calls with at most one
 * subject go straight to post(); those with two first pass through postPair(), which packs both
 * into a dictionary. Nothing is stored here. Unless an operation tests its argument first, an
 * empty subject does not stop the event, so observers of those events must cope with a missing
 * object.
 */
#include "game/model/events/QVGameNotifications.h"

#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/events/QVRebuiltUniqueDefListData.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

// The defaults let an event without a subject or user info pass just its name. Both payloads are
// taken by value and moved on to the centre.
void post(std::string_view name, Ref<platform::Object> object = {}, platform::Value userInfo = {})
{
    platform::NotificationCenter::defaultCenter().postNotificationName_object_userInfo(
        name, std::move(object), std::move(userInfo));
}

// The pet is filed under "pet_key" and the other subject under the key the caller names. With a
// pet but no other subject, the dictionary holds "pet_key" alone; with neither it is empty, yet
// the event is still posted.
void postPair(std::string_view name, std::string_view secondKey, const Ref<platform::Object>& pet,
    const Ref<platform::Object>& other)
{
    platform::Value pair = platform::Value::dictionary();
    // A missing subject leaves its key out instead of storing an empty reference, so observers
    // test for the key.
    if (pet)
        pair.set("pet_key", platform::Value(pet));
    if (other)
        pair.set(secondKey, platform::Value(other));
    // The object slot takes a reference to a platform::Object, which a bare Value is not, hence
    // the wrapper.
    post(name, makeRef<QVGameEventPair>(std::move(pair)));
}

} // namespace

using namespace QVGameEvent;

// Level 7 gives a dictionary with the single entry "level" = 7.
platform::Value QVGameNotifications::levelUpUserInfo(uint32_t level)
{
    return platform::Value::dictionary({ { "level", platform::Value(level) } });
}

void QVGameNotifications::notifyMarkedDirty(const Subject& model)
{
    post(kGameModelMarkedDirty, model);
}

// Observers of this event need the data to generate and grant anything, so an empty reference
// posts nothing.
void QVGameNotifications::notifyGrantReward(const Ref<QVGrantRewardNotificationData>& data)
{
    if (data)
        post(kGrantReward, data);
}

// The building travels in the user info under "building" and the object stays empty, so an
// observer that reads the object finds nothing. Without a building the event still goes out, with
// an empty dictionary.
void QVGameNotifications::notifyBuildingStatus_name(const Subject& building, std::string_view name)
{
    platform::Value info = platform::Value::dictionary();
    if (building)
        info.set("building", platform::Value(building));
    post(name, {}, std::move(info));
}

void QVGameNotifications::notifyTaskTimerExpired(const Subject& task)
{
    if (task)
        post(kTaskTimerExpired, task);
}

void QVGameNotifications::notifyPetCheckinsExpired()
{
    post(kPetCheckinsExpired);
}

void QVGameNotifications::notifyInventoryCountChanged(const Subject& storeObject)
{
    if (storeObject)
        post(kItemInventoryCountChanged, storeObject);
}

// The level is a number and no object, so it travels in the user info and the object slot stays
// empty.
void QVGameNotifications::notifyLevelUp(uint32_t level)
{
    post(kLevelUp, {}, levelUpUserInfo(level));
}
void QVGameNotifications::notifyExpansionCleared(const Subject& expansion)
{
    post(kExpansionCleared, expansion);
}
void QVGameNotifications::notifyTrainStationAddedTracks()
{
    post(kTrainTracksAdded);
}
void QVGameNotifications::notifyPetDreamCompleted(const Subject& dream)
{
    post(kPetDreamCompleted, dream);
}
void QVGameNotifications::notifyPetAllDreamsCompleted(const Subject& pet)
{
    post(kPetAllDreamsCompleted, pet);
}
void QVGameNotifications::notifyDelightTargetRemoved(const Subject& target)
{
    post(kDelightTargetRemoved, target);
}
void QVGameNotifications::notifyDreamCompleteViewExited(const Subject& pet)
{
    post(kDreamCompleteViewExited, pet);
}

void QVGameNotifications::notifyGameCenterPlayerChanged(const Subject& player)
{
    post(kGameCenterPlayerChanged, player);
}

void QVGameNotifications::notifyGKFriendPlayerCacheUpdated()
{
    post(kGameCenterFriendPlayerCacheUpdated);
}
void QVGameNotifications::notifyUpdatePetMissionTasks()
{
    post(kNumCompletedMissionTasksUpdated);
}

// Reached from QVUniqueGameDefQuery when a delegate reports a definition with added false; the
// counterpart below serves added true.
void QVGameNotifications::notifyUniqueGameDefRemoved(const Subject& definition)
{
    post(kUniqueGameDefRemoved, definition);
}

void QVGameNotifications::notifyUniqueGameDefInstantiated(const Subject& definition)
{
    post(kUniqueGameDefInstantiated, definition);
}

// The data object carries the definition type and the full set of identifiers, and is itself the
// notification's object.
void QVGameNotifications::notifyInstantiatedUniqueGameDefListRebuilt(const Ref<QVRebuiltUniqueDefListData>& data)
{
    post(kInstantiatedUniqueGameDefListRebuilt, data);
}

// The caller's info becomes the user info as it stands; no key is added or checked here.
void QVGameNotifications::notifyInAppPurchaseCompleted_info(const Subject& appStore, platform::Value info)
{
    post(kInAppPurchaseCompleted, appStore, std::move(info));
}

void QVGameNotifications::notifyCheckin(const Subject& checkin)
{
    post(kCheckin, checkin);
}

void QVGameNotifications::notifyGoalPetAcquired(const Subject& petDef)
{
    post(kPetAcquired, petDef);
}
void QVGameNotifications::notifyTypeGoalAppStart()
{
    post(kGoalAppStart);
}
void QVGameNotifications::notifyGoalBuildingBuilt(const Subject& building)
{
    post(kBuildBuilding, building);
}

void QVGameNotifications::notifyGoalCollectFromBuilding(const Subject& building)
{
    post(kCollectionFromBuilding, building);
}

void QVGameNotifications::notifyGoalCollectFromCourierMission(const Subject& pet)
{
    post(kCollectionFromCourierMission, pet);
}

void QVGameNotifications::notifyGoalPetStartedDancing(const Subject& pet)
{
    post(kGoalPetStartedDancing, pet);
}
void QVGameNotifications::notifyGoalPetStoppedDancing(const Subject& pet)
{
    post(kGoalPetStoppedDancing, pet);
}

// Shares the key "interaction_reactor" with the pet-to-pet event below, so the event name tells an
// observer whether the reactor is an item or a pet.
void QVGameNotifications::notifyGoalPet_interactingWithItem(const Subject& pet, const Subject& item)
{
    postPair(kGoalPetInteractingWithItem, "interaction_reactor", pet, item);
}

void QVGameNotifications::notifyGoalPet_interactingWithPet(const Subject& pet, const Subject& otherPet)
{
    postPair(kGoalPetInteractingWithPet, "interaction_reactor", pet, otherPet);
}

// The second subject is the mission's definition, filed under "courier_mission".
void QVGameNotifications::notifyGoalCompletePetVacation_courierMission(const Subject& pet, const Subject& missionDef)
{
    postPair(kGoalCompletePetVacation, "courier_mission", pet, missionDef);
}

void QVGameNotifications::notifyGoalDreamHouseBuilt(const Subject& pet)
{
    post(kGoalDreamHouseBuilt, pet);
}

void QVGameNotifications::notifyGoalDreamBusinessAcquired(const Subject& pet)
{
    post(kGoalDreamBusinessAcquired, pet);
}

void QVGameNotifications::notifyGoalPetFullyDelighted(const Subject& pet)
{
    post(kGoalPetFullyDelighted, pet);
}
