#pragma once

// A house: one occupant pet, whose house it is built for (behind a surprise skin
// until the pet has moved in), and which may later be upgraded to the pet's dream
// house. Selling the house sends its pet away.

#include "game/model/saved/QVBuildingModel.h"

class QVPetModel;

class QVHousingModel : public QVBuildingModel {
    QV_PERSISTABLE_CLASS(QVHousingModel)
public:
    static constexpr int64_t kNoOccupant = -1;

    void initWithBuildingDef(Ref<LGameDefinitionProtocol> buildingDef) override;
    int64_t currentOccupantId() const { return m_currentOccupantId; }
    Ref<QVPetModel> occupant() const;
    void setOwner(int64_t petId);

    Ref<LGameDefinitionProtocol> constructionTask() const override;
    void tryMoveInPet();
    void petStartedMovingIn() { updateVisuals(); }
    void petFinishedMovingIn() { updateVisuals(); }
    void completeTask() override;
    void taskReadyForCompletion(QVTaskModel& task) override;
    void cleanupOnSale() override;

    Ref<QVSkinDef> skinOverride() const;
    std::string name() const override;
    std::string currentSpriteKey() const override;
    bool isModelAvailableAsDelightTarget() const override;
    bool isStandardHouse() const;
    // With none: the occupant's dream house.
    bool isDreamHouse(Ref<LGameDefinitionProtocol> houseDef = nullptr) const;
    bool canUpgradeToDreamHouse() const;
    Ref<LGameDefinitionProtocol> dreamHouseUpgradeDef() const;
    std::string getDreamHouseUpgradeCostItem() const;
    void upgradeToDreamHouse();
    void forceFixUpDreamHouse();

    static std::string classNameToPersist() { return "QVHousingModel"; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;

private:
    Ref<LGameDefinitionProtocol> occupantDreamHouseDef() const;

    int64_t m_currentOccupantId = kNoOccupant;
};
