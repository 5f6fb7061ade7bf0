#pragma once

// What the game keeps per pet definition, beyond any one pet: the definition's dreams
// and two one-time flags (move-in reward granted, all-dreams reward shown). A pet that
// leaves the town and is placed again finds them as they were.

#include "base/core/LBulkAllocation.h"
#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <cstdint>
#include <optional>
#include <vector>

class QVPetModel;

class QVPetDefStats : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVPetDefStats)
    QV_BULK_ALLOCATED
public:
    static Ref<QVPetDefStats> initForPetDef(Ref<LGameDefinitionProtocol> petDef);
    static std::optional<int32_t> isolatePetHouseDreamState(const std::vector<Ref<QVDreamModel>>& dreams);

    // Makes the pet's dreams, or merges the kept ones with a changed definition.
    void createPetDreams(QVPetModel& pet);
    void notifyPetDestroyed();
    const std::vector<Ref<QVDreamModel>>& petDreams() const { return m_petDreams; }
    std::vector<Ref<QVDreamModel>> getPetDreamsForMask(uint32_t mask) const;
    int32_t totalDreamCount() const { return int32_t(m_petDreams.size()); }
    int32_t totalDreamVacationCount() const;
    bool allVacationDreamsCompleted() const;
    // Whether a vacation dream of that courier mission is complete.
    bool wasVacationCompleted(const LGameDefinitionProtocol& missionDef) const;
    int32_t numDreamsForState(int32_t state) const;
    const Ref<LGameDefinitionProtocol>& petDef() const { return m_petDef; }
    // A loaded record without its definition takes the one it is kept under.
    void repairPetDef(Ref<LGameDefinitionProtocol> petDef) { m_petDef = std::move(petDef); }

    bool hasGrantedMoveInReward() const { return m_hasGrantedMoveInReward; }
    void setHasGrantedMoveInReward(bool value);
    bool hasDisplayedDreamReward() const { return m_hasDisplayedDreamReward; }
    void setHasDisplayedDreamReward(bool value);
    bool unlockSoulmatePet();

    static std::string classNameToPersist() { return "QVPetDefStats"; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;

private:
    void markStableDirty();

    std::vector<Ref<QVDreamModel>> m_petDreams;
    Ref<LGameDefinitionProtocol> m_petDef;
    bool m_hasGrantedMoveInReward = false;
    bool m_hasDisplayedDreamReward = false;
};
