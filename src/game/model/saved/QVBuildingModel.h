#pragma once

// Everything placed in the town is a building model: houses, businesses, decorations,
// roads, landmarks and expansion plots. It holds its definition, its identity in the
// town, its place on the grid, its sell price, at most one timed task (construction,
// an upgrade or a product), and a weak link to the town object that shows it. The
// task cycle: start a task, the task says when it is ready, the building completes it
// and pays its reward, and a building that produces starts its next product at once.

#include "base/core/LBulkAllocation.h"
#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVTaskDelegate.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "platform/foundation/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class QVBuildingDef;
class QVBuildingDefaultDef;
class QVTaskDef;

class QVBuildingModel : public QVPersistableGameModel, public QVTaskDelegate {
    QV_PERSISTABLE_CLASS(QVBuildingModel)
    QV_BULK_ALLOCATED
public:
    // Orientation codes shared with the town objects.
    static constexpr int32_t kOrientationRight = 5;
    static constexpr int32_t kOrientationLeft = 9;
    // Markers shown above a building.
    enum Accessory : int32_t {
        kAccessoryNone = 101,
        kAccessoryInProgress = 102,
        kAccessoryHardCurrencyReady = 103,
        kAccessoryProductReady = 104,
        kAccessoryConstructionReady = 105,
        kAccessoryNoOwner = 106,
    };

    // Creation and identity
    QVBuildingModel() = default;
    ~QVBuildingModel() override;
    // The model of the definition's kind, or none for a type that has no model.
    static Ref<QVBuildingModel> createForBuildingDef(Ref<LGameDefinitionProtocol> buildingDef);
    virtual void initWithBuildingDef(Ref<LGameDefinitionProtocol> buildingDef);
    void copyDefaultsFromDef(const QVBuildingDefaultDef& defaults);
    virtual void setupIdentifier_buildingId(int64_t townId, int64_t buildingId);
    bool hasIdentifier() const { return m_buildingId != 0; }
    int64_t townId() const { return m_townId; }
    int64_t buildingId() const { return m_buildingId; }
    // The definition (resolving a lazy reference); none when it is missing: a saved
    // building whose definition left the content must not stop the game.
    Ref<QVBuildingDef> buildingDef() const;
    const Ref<LGameDefinitionProtocol>& buildingDefReference() const { return m_buildingDef; }
    void setBuildingDef(Ref<LGameDefinitionProtocol> buildingDef) { m_buildingDef = std::move(buildingDef); }
    int32_t upgradeLevel() const { return m_upgradeLevel; }
    virtual bool isDefaultOffGrid() const { return m_isDefaultOffGrid; }
    virtual bool isDefaultLockPlacement() const { return m_isDefaultLockPlacement; }
    platform::Point gridLocation() const { return m_gridLocation; }
    void setGridLocation(float x, float y);
    int32_t gridOrientation() const { return m_gridOrientation; }
    virtual void setGridOrientation(int32_t orientation) { m_gridOrientation = orientation; }
    int32_t softCurrencySellPrice() const { return m_softCurrencySellPrice; }
    void setSoftCurrencySellPrice(int32_t price);
    // The town object (not held); setting another one redraws it.
    QVBuildingModelDelegate* modelDelegate() const;
    void setModelDelegate(platform::Object* delegate);
    void updateVisuals();
    virtual void cleanupOnSale() { }

    // Definition views
    virtual std::string name() const;
    virtual Ref<QVSkinDef> getSkinDef() const;
    Ref<QVSkinDef> delightTargetDef() const { return getSkinDef(); }
    float rewardLevel() const;
    float buildingLevel() const;
    std::vector<Ref<LGameDefinitionProtocol>> getUpgradesArray() const;
    Ref<LGameDefinitionProtocol> currentLevelDef() const;
    Ref<LGameDefinitionProtocol> nextUpgradeLevelDef() const;
    virtual Ref<LGameDefinitionProtocol> getBaseBuildingDef() const;

    // Tasks
    virtual Ref<LGameDefinitionProtocol> constructionTask() const;
    Ref<LGameDefinitionProtocol> upgradeTask() const { return QVBuildingModel::constructionTask(); }
    void startConstructionTask();
    bool internalStartTask(const Ref<LGameDefinitionProtocol>& taskDef);
    virtual bool canStartProductTask() const { return true; }
    bool startProductTask();
    void stopAndCancelProductTask();
    const Ref<QVTaskModel>& activeTask() const { return m_activeTask; }
    double timeUntilTaskCompletes() const;
    bool isTaskReadyToComplete() const;
    bool isUnderConstruction() const;
    bool isRunningTaskDefType(std::string_view type) const;
    bool isProductTaskReadyForPlayerCollect() const;
    int32_t upgradeState() const;
    virtual std::string currentSpriteKey() const;
    virtual int32_t isoAccessoryToDisplay();
    void taskReadyForCompletion(QVTaskModel& task) override;
    virtual void completeTask();
    virtual Ref<platform::Object> bonusRewardForTask(QVTaskModel&) { return {}; }
    virtual platform::Value rewardContext();
    // The active task's reward, made once per task: the reward a ready product shows
    // is the reward its completion pays.
    Ref<QVGrantRewardNotificationData> generateRewardForActiveTask();
    // The kept reward names the building in its context: the town lets go of it when
    // the building leaves or the town goes away, so neither keeps the other alive.
    void forgetActiveTaskReward() { m_activeTaskReward = nullptr; }
    bool hasNotifiedGoalBuildingBuilt() const { return !isUnderConstruction(); }
    virtual bool isModelAvailableAsDelightTarget() const { return !isUnderConstruction(); }

    // Persistence
    static std::string classNameToPersist() { return "QVBuildingModel"; }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;

    std::string description() const override;

protected:
    // Drops the active task without completing it (it no longer reports to us).
    void dropActiveTask();
    // The definition's product task (none when it has no valid one).
    Ref<LGameDefinitionProtocol> productTaskDef() const;
    template <typename T> T* delegateAs() const { return dynamic_cast<T*>(m_modelDelegate.lock().get()); }

private:
    int64_t m_townId = 0;
    int64_t m_buildingId = 0;
    bool m_isDefaultOffGrid = false;
    bool m_isDefaultLockPlacement = false;
    int32_t m_upgradeLevel = 0;
    int32_t m_gridOrientation = 0;
    int32_t m_softCurrencySellPrice = 0;
    platform::Point m_gridLocation;
    Ref<QVTaskModel> m_activeTask;
    Ref<QVGrantRewardNotificationData> m_activeTaskReward;
    Ref<LGameDefinitionProtocol> m_buildingDef;
    Weak<platform::Object> m_modelDelegate;
};

// A landmark (airport, post office, check-in hole): a plain building. It is saved
// under the base's name and a plain building record loads as one.
class QVLandmarkModel : public QVBuildingModel {
    QV_PERSISTABLE_CLASS(QVLandmarkModel)
public:
    static std::string classNameToPersist() { return "QVBuildingModel"; }
};

class QVDecorationBaseModel : public QVBuildingModel {
public:
};
