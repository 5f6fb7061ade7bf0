#pragma once

// One pet the player owns: its definition, the house it lives in and the business it
// runs, how far it has moved in, what it wears, its delight, and the check-in and
// courier mission it is on. Its dreams live in the statistics of its definition (held
// by the stable), so they outlive the pet. Its body in the town is a weak delegate.

#include "base/core/LBulkAllocation.h"
#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/model/definitions/QVConversationDef.h"
#include "game/model/saved/QVArrayObjectModel.h"
#include "game/model/saved/QVPetCheckIn.h"
#include "game/model/saved/QVTaskDelegate.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QVBuildingModel;
class QVBusinessModel;
class QVDreamModel;
class QVPetAccessoryDef;
class QVPetDef;
class QVPetPersonalityDef;
class QVPetDefStats;
class QVGrantRewardNotificationData;
class QVPetCourierMission;
class QVTaskModel;

class QVPetModel : public QVArrayObjectModel, public QVTaskDelegate, public QVPetCheckInDelegate {
    QV_PERSISTABLE_CLASS(QVPetModel)
    QV_BULK_ALLOCATED
public:
    static constexpr int64_t kNoHome = -1;
    enum MoveInState : int32_t { kWaitingForHouse = 0, kMovingIn = 1, kMovedIn = 2 };
    static constexpr uint32_t kAllDreamTypes = 0xffffffffu;
    static constexpr uint32_t kHouseDreamType = 1;
    static constexpr uint32_t kBusinessDreamType = 2;
    static constexpr uint32_t kVacationDreamType = 4;

    // Creation and identity
    QVPetModel();
    ~QVPetModel() override;
    static Ref<QVPetModel> initWithPetDef_petId(Ref<LGameDefinitionProtocol> petDef, int64_t petId);
    // A pet of that id with a lazy reference to the named definition (debug screens).
    static Ref<QVPetModel> debugCreate_defId(int64_t petId, const std::string& petDefIdentifier);
    int64_t petId() const { return objectId(); }
    // The definition (resolving a lazy reference; none when it is missing).
    Ref<QVPetDef> petDef() const;
    const Ref<LGameDefinitionProtocol>& petDefReference() const { return m_petDef; }
    void setPetDef(Ref<LGameDefinitionProtocol> petDef) { m_petDef = std::move(petDef); }
    std::string definitionIdentifier() const;
    void prepForDestruction();
    // Texts: the definition's gender, store name and reward level; the pronouns of
    // its gender with "petName".
    bool male() const;
    std::string name() const;
    // The definition's "display_name" text.
    std::string displayName() const;
    float rewardLevel() const;
    platform::Value standardPetLocalizationReplacements() const;

    // Home and business
    int64_t homeBuildingId() const { return m_homeBuildingId; }
    int64_t businessBuildingId() const { return m_businessBuildingId; }
    int32_t moveInState() const { return m_moveInState; }
    bool wasAssignedToHome() const { return m_homeBuildingId != kNoHome; }
    Ref<QVBuildingModel> getHomeBuilding() const;
    void assignToHouse(int64_t buildingId);
    void setupInitialGamePet(const QVBuildingModel& house);
    void informMoveInComplete();
    bool finishedMovingIn() const { return m_moveInState == kMovedIn; }
    bool sentAcquiredGoalNotification() const { return finishedMovingIn(); }
    bool canAssignToBusiness() const { return finishedMovingIn(); }
    bool canPlaceOnIsoOnGameStart() const { return wasAssignedToHome() && finishedMovingIn(); }
    // Not while away on a courier mission or at a check-in's place.
    bool shouldBeVisibleOnIsoOnGameStart() const;
    bool houseBeingBuilt();
    Ref<QVBusinessModel> getBusinessBuilding() const;
    Ref<QVBuildingModel> getDreamBusinessBuilding() const;
    void assignToBusiness(int64_t buildingId);
    bool hasDreamHouse() const;
    bool hasDreamBusiness() const;

    // Dreams
    Ref<QVPetDefStats> petDefStats() const;
    int32_t totalDreamCount() const;
    int32_t dreamsCompletedCount() const;
    int32_t totalPendingCompletedDreams() const;
    std::vector<Ref<QVDreamModel>> getDreamsForMask(uint32_t mask) const;
    std::vector<Ref<QVDreamModel>> getAllDreams() const;
    std::vector<Ref<QVDreamModel>> getVacationDreams() const;
    // Every dream but the house, business and vacation ones.
    std::vector<Ref<QVDreamModel>> getOtherDreams() const;
    Ref<QVDreamModel> dreamHouseDreamModel() const;
    Ref<QVDreamModel> dreamBusinessDreamModel() const;
    bool hasCompletedAllDreamVacations() const;
    // True when the definition names no partner pet, else whether the stable has one.
    bool hasDreamPartnerPet() const;
    float dreamProgress() const;
    float dreamVacationProgressForMissionPetBook() const;
    bool hasCompletedDreamRewardRequirements() const;
    bool canExecuteDreamCallToAction() const;
    void unlockDreamReward();
    void dreamCompleted(platform::Notification& notification);
    bool triggeredDreamReward() const { return m_triggeredDreamReward; }
    bool waitingToShowDreamRewardScreen() const;
    void playerWasShownDreamRewardScreen();
    // The all-dreams reward and its picture, as the pet's definition gives them.
    Ref<platform::Object> getPetAllDreamsCompleteReward() const;
    Ref<platform::Image> monetaryDreamRewardImage() const;

    // Courier missions
    const Ref<QVPetCourierMission>& courierMission() const { return m_courierMission; }
    void setCourierMission(Ref<QVPetCourierMission> mission);
    Ref<QVTaskModel> activeTravelTask() const;
    bool travelTaskReadyForCompletion() const;
    std::optional<std::string> remainingTaskTimeDisplayString() const;
    // The store item identifier that hurries the trip; none without a mission or boost.
    std::optional<std::string> getTravelTaskSpeedBoostStoreObject() const;
    // "travel.activePet.collect"; none without a mission.
    std::optional<std::string> travelTaskCompleteActionText() const;
    bool isOnVacation(const LGameDefinitionProtocol& missionDef) const;
    // Sends the pet off the grid on the train; `fromPetBook` tells the analytics where
    // the trip was booked.
    void scheduleCourierMission_forTrain_scheduler(
        Ref<LGameDefinitionProtocol> missionDef, int64_t trainId, bool fromPetBook);
    // The reward of a trip on that bucket (also shown in advance by the screens).
    Ref<QVGrantRewardNotificationData> generateRewardForCourierMission(const Ref<LGameDefinitionProtocol>& taskDef);
    // Pays the trip, brings the pet back at the airport; returns what granting gave.
    platform::Value completeCourierMission();
    void taskReadyForCompletion(QVTaskModel& task) override;

    // Check-ins
    const Ref<QVPetCheckIn>& petCheckin() const { return m_petCheckin; }
    // The check-in's status; 0 without one.
    int32_t petCheckinStatus() const;
    // Replaces the check-in (none cancels it) and arms the new one's timer.
    void setPetCheckin(Ref<QVPetCheckIn> checkin);
    void cancelPetCheckin(bool tryToScheduleNow);
    bool isCheckedInToPlace(int64_t placeId) const;
    bool canDisplayOnPetCheckinScreen() const;
    // Moved in, not at a check-in place and not on a mission already.
    bool isAvailableForCourierMission() const;
    int32_t prepToCommenceCheckin(QVPetCheckIn& checkin) override;
    void petCheckinExpired(QVPetCheckIn& checkin) override;
    void petCheckinIsDirty(QVPetCheckIn& checkin) override;

    // Presence in the town and accessories
    QVPetModelDelegate* modelDelegate() const;
    void setModelDelegate(platform::Object* delegate) { m_modelDelegate = delegate; }
    int32_t petState() const;
    const std::vector<std::string>& accessoryIds() const { return m_accessoryIds; }
    // What the pet wears, as definitions (the ones still defined).
    std::vector<Ref<QVPetAccessoryDef>> petAccessories() const;
    // The rig bone lookup the pet's drawing keeps on the model (not saved).
    platform::Value& boneMap() { return m_boneMap; }
    // One accessory per accessory type: a new one replaces the one of its type.
    void addAccessory(const Ref<LGameDefinitionProtocol>& accessory);
    void removeAccessory(const LGameDefinitionProtocol& accessory);
    // Not while arriving, away, at home or in a conversation.
    bool isAvailableForUserInteraction() const;
    // Not saved: whether the pet's town body shows it selected (showing its emote or
    // under the player's control).
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    bool isAvailableForCrowdCelebration() const { return petState() >= 6; }

    // Personality and interactions with other town objects
    // The definition's personality; none when it names none or a missing one.
    Ref<QVPetPersonalityDef> personalityDef() const;
    // The personality's weight of a need; 0 when it does not list the need.
    int32_t weightForNeed(std::string_view need) const;
    // Device time (seconds since 1970) of the last interaction; 0 for none.
    double lastInteractTime() const { return m_lastInteractTime; }
    void didInteraction();
    // Once the personality's cooldown has passed, agrees with its interaction chance.
    bool canInteract() const;

    // Conversations (through the conversation definitions, with this pet's definition)
    std::optional<QVConvoPairKey> initiateConvoForPet() const;
    LDefinitionProxy<QVEmoteDef> getConvoResponse_emoteDef(
        const QVConvoPairKey& key, const LDefinitionProxy<QVEmoteDef>& emote) const;

    // Delight
    double lastDelightTime() const { return m_lastDelightTime; }
    float lastDelightAmount() const { return m_lastDelightAmount; }
    double delightCooldownStartTime() const { return m_delightCooldownStartTime; }
    void delightEventOccurred();
    float currentDelight() const;
    bool shouldGoIntoDelightState() const { return currentDelight() > 0; }
    bool canGoIntoDelightState() const;
    void updateDelightState();
    void startDelightCooldown();
    bool isModelAvailableAsDelightTarget() const;
    // What the pet wants to be shown now to be delighted (a building's skin or a pet's
    // definition), or none. Not saved. A change is posted
    // as kCurrentDelightTargetKey with the pet as its object, synchronously.
    static constexpr const char* kCurrentDelightTargetKey = "currentDelightTarget";
    const Ref<LGameDefinition>& currentDelightTarget() const { return m_currentDelightTarget; }
    // The pet as a delight target of another pet: its definition, head icon and name.
    Ref<QVPetDef> delightTargetDef() const;
    Ref<platform::Image> imageForDelightTarget() const;
    std::string nameForDelightTarget() const;
    void setCurrentDelightTarget(Ref<LGameDefinition> target);
    // Whether two delight-target definitions name the same thing.
    static bool sameDelightTarget(const platform::Object* a, const platform::Object* b);

    // Persistence
    static std::string classNameToPersist() { return "QVPetModel"; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    // Whether the stored record said where the pet lives ("hbid").
    bool loadedWithoutHome() const { return m_loadedWithoutHome; }
    void setHomeBuildingId(int64_t buildingId) { m_homeBuildingId = buildingId; }

    std::string description() const override;

private:
    float decayedDelight() const;
    // Drops, with a log line, a saved home or business that names another kind of building.
    void dropWrongBuildingReferences();

    Ref<LGameDefinitionProtocol> m_petDef;
    int64_t m_homeBuildingId = kNoHome;
    int64_t m_businessBuildingId = 0;
    int32_t m_moveInState = kWaitingForHouse;
    std::vector<std::string> m_accessoryIds;
    platform::Value m_boneMap;
    double m_lastDelightTime = 0;
    float m_lastDelightAmount = 0;
    bool m_isSelected = false;
    double m_delightCooldownStartTime = 0;
    Ref<LGameDefinition> m_currentDelightTarget;
    double m_lastInteractTime = 0;
    Ref<QVPetCheckIn> m_petCheckin;
    Ref<QVPetCourierMission> m_courierMission;
    Weak<platform::Object> m_modelDelegate;
    bool m_triggeredDreamReward = false;
    bool m_loadedWithoutHome = false;
};
