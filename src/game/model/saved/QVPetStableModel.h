#pragma once

// The player's pets, with one statistics record per pet definition ever used (its
// dreams and one-time rewards), and run-time counts of pets per definition and per
// pet group for the store's one-pet-per-definition rule.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/model/definitions/QVUniqueGameDefQuery.h"
#include "game/model/saved/QVArrayModel.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/foundation/Notification.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class QVPetDefStats;
class QVPetModel;

class QVPetStableModel : public QVPersistableGameModel, public QVUniqueGameDefQueryDelegate {
    QV_PERSISTABLE_CLASS(QVPetStableModel)
public:
    QVPetStableModel();
    ~QVPetStableModel() override;
    static Ref<QVPetStableModel> localPetStable();
    static Ref<QVPetStableModel> createDefaultPetStable();

    // Pets
    std::vector<Ref<QVPetModel>> pets() const;
    std::vector<Ref<QVPetModel>> movedInPets() const;
    std::vector<Ref<QVPetModel>> getAvailableBusinessOwners() const;
    bool hasPetsWithVacationDreams() const;
    Ref<QVPetModel> petForPetDef(const LGameDefinitionProtocol& petDef) const;
    Ref<QVPetModel> petForPetDefIdentifier(const std::string& identifier) const;
    Ref<QVPetModel> petForPetId(int64_t petId) const;
    // None (and nothing made) when the stable already has a pet of that definition.
    Ref<QVPetModel> addNewPet(Ref<LGameDefinitionProtocol> petDef);
    void destroyPet(QVPetModel& pet);
    Ref<QVPetDefStats> petDefStatsForPetDef(const Ref<LGameDefinitionProtocol>& petDef);
    const std::map<std::string, Ref<QVPetDefStats>>& petDefStats() const { return m_petDefStats; }
    int32_t totalPendingCompletedPetDreams() const;
    // The pets (with the flag: those with a vacation dream) in the pet book's order.
    std::vector<Ref<QVPetModel>> sortedPetArrayForPetBook(bool vacations) const;
    // Courier missions, in the stable's order
    std::vector<Ref<QVPetModel>> petsOnCourierMissions() const;
    std::vector<Ref<QVPetModel>> petsWithCourierMissionsReadyToComplete() const;
    // The passenger of the train (none when it carries nobody).
    Ref<QVPetModel> petForTrain(int64_t trainId) const;

    // Local-notification type number to the object it is about: the pet whose
    // check-in starts first (0), the pet whose courier mission ends first (5) and the
    // house of the pet that arrives first (6).
    static constexpr int32_t kPetCheckinNotification = 0;
    static constexpr int32_t kPetCourierMissionNotification = 5;
    static constexpr int32_t kPetArrivalNotification = 6;
    platform::Value getLocalNotificationData() const;

    // Check-ins. Pets are not sent on new check-ins: the system's hooks do nothing,
    // and check-ins a saved game holds run their course.
    std::vector<Ref<QVPetModel>> getPetsForCheckinStatus(int32_t status) const;
    int8_t numPetsForCheckinStatus(int32_t status) const;
    // Drops the pet's finished check-in and posts "qv_pet_checkins_expired".
    void petCheckinExpired(QVPetModel& pet);
    void startPetCheckinSystem() { }
    void stopPetCheckinSystem() { }
    void scheduleOutPetCheckins() { }
    void markForCheckinSchedulingAttempt() { }
    void markForCheckinSchedulingAttempt(bool tryNow) { (void)tryNow; }
    void checkinOccurred(platform::Notification& notification);

    // Counts (never saved; rebuilt by generatePetCounts after loading)
    const std::map<std::string, int32_t>& petCounts() const { return m_petCounts; }
    const std::map<std::string, int32_t>& petGroupCounts() const { return m_petGroupCounts; }
    // Pets are the unique definitions of rewards: one pet per pet definition.
    const std::string& uniqueDefType() const override;
    bool isGameDefInstantiated(const LGameDefinitionProtocol& petDef) const override;
    std::set<std::string> getAllUniqueInstantiatedGameDefs() const override;
    void updatePetCount_added(QVPetModel& pet, bool added);
    void internalUpdatePetCount_added_notify(QVPetModel& pet, bool added, bool notify);
    void updatePetGroupCount_added(QVPetModel& pet, bool added);
    void generatePetCounts();

    // Persistence
    static std::string classNameToPersist() { return "QVPetStableModel"; }
    static LPersistablePatchTable patchers();
    static platform::Value QVPetStablePatchToM1(platform::Value record);
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    void applyModelPatch_forModelVersion(const platform::Value& patchData, int versionIndex) override;
    std::string description() const override;

private:
    Ref<QVArrayModel> m_pets;
    std::map<std::string, Ref<QVPetDefStats>> m_petDefStats;
    std::map<std::string, int32_t> m_petCounts;
    std::map<std::string, int32_t> m_petGroupCounts;
};
