#pragma once

// A placed building of the saved town, shown in the town: its sprite, footprint, grid
// location and facing come from the model, whose view delegate it is from
// `finalizeInit` on. It shows the model's ready marker as a tappable bubble, carries
// the skin's attachments and the active task's, hands out crowd spots in front of it
// and knows its front cell. Its kinds (houses, businesses, decorations, landmarks and the
// check-in portal, roads, expansion plots) have headers of their own.

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVIsoObject.h"

#include <vector>

class QVBuildingModel;
class QVSkinDef;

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
