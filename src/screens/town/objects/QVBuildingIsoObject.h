#pragma once

// A placed building of the saved town, shown in the town: its sprite, footprint, grid
// location and facing come from the model, whose view delegate it is from
// `finalizeInit` on. It shows the model's ready marker as a tappable bubble, carries
// the skin's attachments and the active task's, hands out crowd spots in front of it
// and knows its front cell. The kinds below add what houses, roads, expansion plots
// and landmarks do differently.

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVIsoObject.h"

#include <vector>

class QVBuildingModel;
class QVBusinessModel;
class QVHousingModel;
class QVSkinDef;
class QVTownExpansion;

// Every kind answers the house's delegate calls (only a house's model makes them), so
// that the model finds one delegate base whatever the kind.
class QVBuildingIsoObject : public QVIsoObject, public QVHousingModelDelegate {
public:
    // A new object of the model's kind, or none for a model of no known kind.
    static Ref<QVBuildingIsoObject> gameObjectWithBuilding(const Ref<QVBuildingModel>& model);

    QVBuildingIsoObject();
    ~QVBuildingIsoObject() override;

    virtual void initWithBuilding(const Ref<QVBuildingModel>& model);
    // A bare skin, for off-screen images.
    void initWithDefinition(const Ref<QVSkinDef>& skin);

    // Becomes, and stops being, the model's view delegate.
    virtual void finalizeInit();
    void detachFromBuildingModel();
    bool finalized() const { return m_finalized; }

    // Model delegate
    void updateVisuals() override;
    void upgradeComplete() override;
    void initialConstructionComplete() override { }
    void beginMovingInPet() override { }
    void houseAlmostDoneConstructing() override { }

    void updateModelLocation();
    CGPoint buildingAnchorPointForScale(float scale) const;
    CGPoint defaultAnchorPoint() const { return m_defaultAnchorPoint; }
    virtual void attachAnimationsForSkin(const Ref<QVSkinDef>& skin);
    // The ready bubble's action: as if the building were tapped.
    void clickBuildingForBubble();
    CGPoint getBuildingFront() const;
    CGPoint obtainCrowdSpot(bool nearOrigin);
    virtual int32_t crowdSpotRandomizer();
    void clearCrowdSpots() { m_crowdSpots.clear(); }
    const std::vector<CGPoint>& crowdSpots() const { return m_crowdSpots; }

    uint32_t collisionExcFlags() const override
    {
        return kQVCollisionBuilding | kQVCollisionRoad | kQVCollisionBlockingRoad;
    }

    QVBuildingModel* building() const { return m_building.get(); }
    void setBuilding(const Ref<QVBuildingModel>& model) { m_building = model; }

protected:
    // The visuals every kind but landmarks shares.
    void updateBuildingVisuals();
    // Houses and businesses take the gameplay scale.
    virtual bool usesBuildingScale() const { return false; }

private:
    Ref<QVBuildingModel> m_building;
    std::vector<CGPoint> m_crowdSpots;
    CGPoint m_defaultAnchorPoint;
    bool m_finalized = false;
};

class QVHousingIsoObject : public QVBuildingIsoObject {
public:
    QVHousingModel* house() const;
    void finalizeInit() override;
    void update(float seconds) override;
    void updateVisuals() override;
    void initialConstructionComplete() override;
    void beginMovingInPet() override;
    void houseAlmostDoneConstructing() override;
    void checkForMovInPizzazz();
    // The occupant has reached the door.
    void petArrivedForMoveIn();
    Ref<platform::Object> getDelightTargetModel() override;
    bool almostDone() const { return m_almostDone; }

protected:
    bool usesBuildingScale() const override { return true; }

private:
    bool m_almostDone = false;
};

class QVBusinessIsoObject : public QVBuildingIsoObject {
public:
    void updateVisuals() override;
    Ref<platform::Object> getDelightTargetModel() override;

protected:
    bool usesBuildingScale() const override { return true; }
};

class QVTownDecorationIsoObject : public QVBuildingIsoObject {
public:
    Ref<platform::Object> getDelightTargetModel() override;
};

class QVLandmarkIsoObject : public QVBuildingIsoObject {
public:
    // The sprite only.
    void updateVisuals() override;
};

// The check-in portal: a landmark drawn, with everything attached to it, under drawing
// tag 2 (the tube's own pass).
class QVCheckinTubeIsoObject : public QVLandmarkIsoObject {
public:
    static constexpr uint32_t kDrawingTag = 2;
    // Whether the building is the town's check-in portal.
    static bool isCheckinTube(const QVBuildingModel& model);

    void initWithBuilding(const Ref<QVBuildingModel>& model) override;
    Ref<LGObjectAttachment> attachAnimation_withAttachPoint_node(
        const std::string& key, const Ref<LGAttachPoint>& attachPoint, CCNode* node) override;
};

class QVRoadIsoObject : public QVBuildingIsoObject {
public:
    void initWithBuilding(const Ref<QVBuildingModel>& model) override;
    void setGridLocation(CGPoint cell) override;
    void updateVisuals() override;

    // The four neighbours (x - 1, y), (x, y + 1), (x + 1, y), (x, y - 1) as bits 0 to 3.
    void updateNodeKeyForRoad(QVRoadIsoObject* otherRoad);
    void updateNodeKey() { updateNodeKeyForRoad(nullptr); }
    void updateNodeKeyForNeighborsIgnoringSelf(bool ignoringSelf);
    void updateNodeKeyForNeighbors() { updateNodeKeyForNeighborsIgnoringSelf(false); }
    void _updateNodeKeyWithRoadMatrix(uint32_t mask);
    // 8 for a blocking road, else 4.
    uint32_t roadFlag() const;

private:
    Ref<QVFlags> m_flags;
};

class QVExpansionBuildingIsoObject : public QVBuildingIsoObject {
public:
    ~QVExpansionBuildingIsoObject() override;
    void initWithBuilding(const Ref<QVBuildingModel>& model) override;
    void finalizeInit() override { QVBuildingIsoObject::finalizeInit(); }
    void updateVisuals() override;
    void attachAnimationsForSkin(const Ref<QVSkinDef>& skin) override;
    QVTownExpansion* expansion() const;
    bool isValidAIGoal() const { return false; }
    void playerLevelUp(platform::Notification& note);
    void addNamePlate() { }

private:
    bool m_observing = false;
};
