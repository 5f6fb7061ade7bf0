/*
 * Declares the event names, the static operations that post them, and two small classes that let a
 * string or a dictionary travel as a notification's object. The operations pick the name
 * themselves, except for the building status one, where the caller passes it. Because posting is
 * synchronous, observers have run by the time an operation returns, so a caller should have its
 * model state consistent before it calls.
 */
#pragma once

// The game's events. Each operation posts one fixed name through the default
// notification centre, synchronously on the calling thread (the main thread).
// Subjects travel as the object; the building events and the level-up carry a
// small user-info dictionary, and the goal events with two subjects carry a
// dictionary as the object.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Forward declarations are enough here, since the operations below take these types only by
// reference to a Ref; code that creates or reads the data includes the full headers.
class QVGrantRewardNotificationData;
class QVRebuiltUniqueDefListData;

namespace QVGameEvent {
// The views point at string literals, which live as long as the program, so a name can be kept or
// passed on without copying. Being inline, each constant is one shared object across all sources
// that include it.
inline constexpr std::string_view kGameModelMarkedDirty = "qv_game_model_marked_dirty";
inline constexpr std::string_view kGrantReward = "qv_grant_reward";
// This name and the next have no operation of their own; a caller passes one of them to
// notifyBuildingStatus_name.
inline constexpr std::string_view kBuildingAdded = "qv_building_added";
inline constexpr std::string_view kBuildingRemoved = "qv_building_removed";
inline constexpr std::string_view kTaskTimerExpired = "qv_task_timer_expired";
inline constexpr std::string_view kPetCheckinsExpired = "qv_pet_checkins_expired";
inline constexpr std::string_view kItemInventoryCountChanged = "qv_item_inventory_count_changed";
inline constexpr std::string_view kLevelUp = "qv_leve_up"; // the name the game has always used
inline constexpr std::string_view kExpansionCleared = "qv_expansion_cleared";
inline constexpr std::string_view kTutorialCompleted = "qv_tutorial_completed";
inline constexpr std::string_view kTrainTracksAdded = "qv_train_tracks_added";
inline constexpr std::string_view kPetDreamCompleted = "qv_pet_dream_completed";
inline constexpr std::string_view kPetAllDreamsCompleted = "qv_pet_all_dreams_completed";
inline constexpr std::string_view kDelightTargetRemoved = "qv_delight_target_removed";
inline constexpr std::string_view kDreamCompleteViewExited = "qv_dream_complete_view_exited";
inline constexpr std::string_view kGameCenterPlayerChanged = "qv_game_center_player_changed";
inline constexpr std::string_view kGameCenterFriendPlayerCacheUpdated = "qv_game_center_friend_player_cache_updated";
// Posted by notifyUpdatePetMissionTasks without any count, so an observer has to read the new
// number from the model.
inline constexpr std::string_view kNumCompletedMissionTasksUpdated = "qv_num_completed_mission_tasks_updated";
inline constexpr std::string_view kUniqueGameDefRemoved = "qv_unique_game_def_removed";
inline constexpr std::string_view kUniqueGameDefInstantiated = "qv_unique_game_def_instantiated";
// Its object is a QVRebuiltUniqueDefListData, whereas the two events above carry a single
// definition.
inline constexpr std::string_view kInstantiatedUniqueGameDefListRebuilt
    = "qv_instantiated_unique_game_def_list_rebuilt";
// Carries both payloads: the app store as the object and the purchase's info as the user info.
inline constexpr std::string_view kInAppPurchaseCompleted = "qv_iap_completed";
// Posted by notifyGoalPetAcquired, with the pet's definition as the object and not the pet.
inline constexpr std::string_view kPetAcquired = "qv_pet_acquired";
inline constexpr std::string_view kGoalAppStart = "qv_goal_app_start";
// Posted by notifyGoalBuildingBuilt with the building as the object, unlike kBuildingAdded, whose
// building sits in the user info.
inline constexpr std::string_view kBuildBuilding = "qv_build_building";
inline constexpr std::string_view kCollectionFromBuilding = "qv_collection_from_building";
inline constexpr std::string_view kCollectionFromCourierMission = "qv_collection_from_courier_mission";
inline constexpr std::string_view kGoalPetStartedDancing = "qv_goal_pet_started_dancing";
inline constexpr std::string_view kGoalPetStoppedDancing = "qv_goal_pet_stopped_dancing";
// The object of this event and of the two after it is a QVGameEventPair, so an observer must
// unwrap the dictionary to reach the pet.
inline constexpr std::string_view kGoalPetInteractingWithItem = "qv_goal_pet_interacting_with_item";
inline constexpr std::string_view kGoalPetInteractingWithPet = "qv_goal_pet_interacting_with_pet";
inline constexpr std::string_view kGoalCompletePetVacation = "qv_goal_complete_pet_vacation";
inline constexpr std::string_view kGoalDreamHouseBuilt = "qv_goal_dream_house_built";
inline constexpr std::string_view kGoalDreamBusinessAcquired = "qv_goal_dream_business_acquired";
inline constexpr std::string_view kGoalPetFullyDelighted = "qv_goal_pet_fully_delighted";
// Posted by the check-in code when a check-in completes.
inline constexpr std::string_view kCheckin = "qv_checkin";
} // namespace QVGameEvent

class QVGameNotifications {
public:
    // All operations are static, so creating an instance is ruled out at compile time.
    QVGameNotifications() = delete;

    using Subject = Ref<platform::Object>;

    // Public and separate from the posting, so other code can build the same dictionary that
    // notifyLevelUp sends.
    static platform::Value levelUpUserInfo(uint32_t level);

    // Model state
    static void notifyMarkedDirty(const Subject& model);
    static void notifyGrantReward(const Ref<QVGrantRewardNotificationData>& data); // nothing without data
    // The name is posted unchecked, so it should be kBuildingAdded or kBuildingRemoved for
    // observers of those events to hear it.
    static void notifyBuildingStatus_name(const Subject& building, std::string_view name);
    static void notifyTaskTimerExpired(const Subject& task); // nothing without a task
    static void notifyPetCheckinsExpired();
    static void notifyInventoryCountChanged(const Subject& storeObject); // nothing without an object
    static void notifyLevelUp(uint32_t level);
    static void notifyExpansionCleared(const Subject& expansion);
    static void notifyTrainStationAddedTracks();
    static void notifyPetDreamCompleted(const Subject& dream);
    static void notifyPetAllDreamsCompleted(const Subject& pet);
    static void notifyDelightTargetRemoved(const Subject& target);
    static void notifyDreamCompleteViewExited(const Subject& pet);
    static void notifyGameCenterPlayerChanged(const Subject& player);
    static void notifyGKFriendPlayerCacheUpdated();
    static void notifyUpdatePetMissionTasks();
    static void notifyUniqueGameDefRemoved(const Subject& definition);
    static void notifyUniqueGameDefInstantiated(const Subject& definition);
    // Replaces the single added and removed events when a delegate has rebuilt its whole list;
    // observers should take the set in the data as complete.
    static void notifyInstantiatedUniqueGameDefListRebuilt(const Ref<QVRebuiltUniqueDefListData>& data);
    static void notifyInAppPurchaseCompleted_info(const Subject& appStore, platform::Value info);
    static void notifyCheckin(const Subject& checkin);

    // Goals of dreams and pet behaviour
    static void notifyGoalPetAcquired(const Subject& petDef);
    static void notifyTypeGoalAppStart();
    static void notifyGoalBuildingBuilt(const Subject& building);
    static void notifyGoalCollectFromBuilding(const Subject& building);
    static void notifyGoalCollectFromCourierMission(const Subject& pet);
    static void notifyGoalPetStartedDancing(const Subject& pet);
    static void notifyGoalPetStoppedDancing(const Subject& pet);
    static void notifyGoalPet_interactingWithItem(const Subject& pet, const Subject& item);
    static void notifyGoalPet_interactingWithPet(const Subject& pet, const Subject& otherPet);
    // Takes the mission's definition as second subject; either argument may be empty, and its key
    // is then absent from the pair.
    static void notifyGoalCompletePetVacation_courierMission(const Subject& pet, const Subject& missionDef);
    static void notifyGoalDreamHouseBuilt(const Subject& pet);
    static void notifyGoalDreamBusinessAcquired(const Subject& pet);
    static void notifyGoalPetFullyDelighted(const Subject& pet);
};

// The object of a two-subject goal event: a dictionary held as an object.
// The subject of an event that names a thing by its identifier (a store object).
class QVGameEventIdentifier : public platform::Object {
public:
    // Explicit, so a plain string is not turned into an event subject by accident.
    explicit QVGameEventIdentifier(std::string identifier)
        : m_identifier(std::move(identifier))
    {
    }
    const std::string& identifier() const { return m_identifier; }
    // The description is the bare identifier, with no class name around it.
    std::string description() const override { return m_identifier; }

private:
    // No setter exists, so observers that share the object all see the same identifier.
    std::string m_identifier;
};

// Wraps a dictionary so that it can be the object of a notification; postPair() builds one for
// each event with two subjects.
class QVGameEventPair : public platform::Object {
public:
    explicit QVGameEventPair(platform::Value dictionary)
        : m_dictionary(std::move(dictionary))
    {
    }
    // The reference points into this object, so a caller that outlives the notification must keep
    // the pair or copy the value.
    const platform::Value& dictionary() const { return m_dictionary; }
    std::string description() const override { return m_dictionary.description(); }

private:
    // Holds "pet_key" and a second key chosen by the event, each present only when its subject was
    // given.
    platform::Value m_dictionary;
};
