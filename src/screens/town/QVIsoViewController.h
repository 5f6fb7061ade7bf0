#pragma once

// The town's world view: builds the isometric world from the town grid definition
// with its parallax background, the loot layer and a HUD batch layer over it, owns
// the four gestures and routes them to the current town UI state, puts the saved
// buildings, the pets and the ambient Hoplins on the grid and takes them off, finds
// free spots for new buildings in square rings, pauses and resumes the simulation,
// and hands the game timer's 0.1 s tick to the current state. The town screen makes
// one and lays its view under the HUD; its state is set only through the town screen.

#include "base/core/LGameTimerListener.h"
#include "view/world/director/LGViewController.h"
#include "view/world/tiles/LGTileLayerDataSource.h"

#include "platform/ui/GestureRecognizer.h"

#include <vector>

class LGBatchPool;
class LLootLayer;
class QVBuildingIsoObject;
class QVBuildingModel;
class QVHoplinIsoObject;
class QVIsoObject;
class QVIsoState;
class QVPetIsoObject;
class QVPetModel;
namespace platform {
class Notification;
}

class QVBackgroundTiles;

class QVIsoViewController : public LGViewController,
                            public platform::GestureRecognizerDelegate,
                            public LGameTimerListener {
public:
    QVIsoViewController();
    ~QVIsoViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void unloadTextures() override;
    // Data reset: off the timer, no state, no objects.
    void dispose();

    QVIsoState* uiState() const;
    platform::PanGestureRecognizer* pan() const { return m_pan.get(); }
    platform::TapGestureRecognizer* tap() const { return m_tap.get(); }
    platform::LongPressGestureRecognizer* longPress() const { return m_longPress.get(); }
    platform::SwipeGestureRecognizer* swipe() const { return m_swipe.get(); }
    LLootLayer* lootLayer() const { return m_lootLayer.get(); }
    LGBatchPool* hudBatchNode() const { return m_hudBatchNode.get(); }
    bool isSimulationPaused() const { return m_paused; }
    float worldZoomScale() const;
    float gridScalePerc() const { return m_gridScalePerc; }
    const std::vector<Ref<QVHoplinIsoObject>>& hoplins() const { return m_hoplins; }

    CGPoint worldPointForWindowPoint(CGPoint windowPoint) const;
    CGPoint worldPointForScreenPoint(CGPoint screenPoint) const { return worldPointForWindowPoint(screenPoint); }

    // Buildings
    void addBuildingModelsToGrid();
    Ref<QVBuildingIsoObject> addBuildingToGrid(QVBuildingModel& model)
    {
        return addBuildingToGrid_collisionEnabled(model, true);
    }
    // None when the building's footprint lies outside the grid or its kind is unknown.
    Ref<QVBuildingIsoObject> addBuildingToGrid_collisionEnabled(QVBuildingModel& model, bool collision);
    Ref<QVBuildingIsoObject> addNewBuildingToGrid(QVBuildingModel& model)
    {
        return addNewBuildingToGrid_collisionEnabled(model, true);
    }
    Ref<QVBuildingIsoObject> addNewBuildingToGrid_collisionEnabled(QVBuildingModel& model, bool collision);
    Ref<QVBuildingIsoObject> addNewBuildingToGrid_aroundScreenPoint_collisionEnabled(
        QVBuildingModel& model, CGPoint windowPoint, bool collision);
    Ref<QVBuildingIsoObject> addNewBuildingToGrid_aroundGridPoint_collisionEnabled(
        QVBuildingModel& model, CGPoint gridPoint, bool collision);
    void removeBuildingModelFromGrid(QVBuildingModel& model);
    void removeBuildingFromGrid(QVBuildingIsoObject& building);
    void buildingRemoved(platform::Notification& note);
    QVBuildingIsoObject* isoObjectForBuilding(const QVBuildingModel& model) const;
    QVBuildingIsoObject* getBuildingIsoObjectForModel(const QVBuildingModel& model) const;

    // Pets and Hoplins
    QVPetIsoObject* getPetIsoObjectForModel(const QVPetModel& pet) const;
    void addPetModelsToGrid();
    Ref<QVPetIsoObject> addPetToGrid(QVPetModel& pet);
    Ref<QVPetIsoObject> addArrivingPetToGrid(QVPetModel& pet);
    void removeAllPetsFromGrid();
    void addHoplinsToGrid(int32_t count);
    void removeHoplinsFromGrid(int32_t count);
    void addHoplinsForBuilding(QVBuildingIsoObject& building);
    void removeHoplinsForBuilding(QVBuildingIsoObject& building);
    void addAllHoplinsToGrid();
    void removeAllHoplinsFromGrid();
    void addAllAnimalsToGrid();
    void removeAllAnimalsFromGrid();

    // Placement
    CGPoint nearestValidGridPointForScreenPoint_withObject(CGPoint windowPoint, QVBuildingIsoObject& object);
    CGPoint findNearestBuildPointAround_radius_object(CGPoint centre, int32_t radius, QVBuildingIsoObject& object);
    // A new building's first spot: free cells near the centre that no building stands just in
    // front of (a picture behind a roof is hidden by it, and the selection draws over the
    // roof); any free spot when the town has none such near.
    CGPoint startSpotAround_object(CGPoint centre, QVBuildingIsoObject& object);
    bool standsInSight_atGridLocation(QVBuildingIsoObject& object, CGPoint gridPoint);
    virtual bool canPlaceObject_atGridLocation(QVBuildingIsoObject& object, CGPoint gridPoint);

    // Simulation and timer
    void pauseSimulation();
    void resumeSimulation();
    void timerFired(float seconds) override;

    // Gestures
    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer, platform::Touch& touch) override;
    bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::GestureRecognizer& a, platform::GestureRecognizer& b) override;
    void handlePanGesture(platform::GestureRecognizer& recognizer);
    void handleLongPress(platform::GestureRecognizer& recognizer);
    void handleTap(platform::GestureRecognizer& recognizer);
    void handleSwipe(platform::GestureRecognizer& recognizer);

    // Tutorial
    void addTutorialArrow(QVIsoObject& object);
    void updateTutorialState(platform::Notification& note);
    // With no note: as if the tutorial had begun.
    void updateTutorialState() { updateTutorialStateWithChange("RQTutorialStateChangeBegan"); }
    CCNode* tutorialArrowLayer() const { return m_tutorialArrowLayer.get(); }

private:
    void setUpParallaxBackground();
    // Where the camera opens: the middle of the player's buildings.
    CGPoint startingGridPoint() const;
    void updateTutorialStateWithChange(const std::string& change);
    void removeTutorialArrow();
    int32_t hoplinShareForBuilding(QVBuildingIsoObject& building) const;

    CGSize m_gridSize;
    uint32_t m_maxObjects = 1000;
    Ref<platform::PanGestureRecognizer> m_pan;
    Ref<platform::LongPressGestureRecognizer> m_longPress;
    Ref<platform::TapGestureRecognizer> m_tap;
    Ref<platform::SwipeGestureRecognizer> m_swipe;
    Ref<LLootLayer> m_lootLayer;
    std::vector<Ref<QVHoplinIsoObject>> m_hoplins;
    Ref<LGBatchPool> m_hudBatchNode;
    Ref<CCNode> m_tutorialArrowLayer;
    bool m_paused = false;
    float m_gridScalePerc = 1;
    Ref<QVBackgroundTiles> m_backgroundTiles;
    bool m_observing = false;
};

// Names and tints the ground tiles of the town: grass on the grid, the out-of-grid
// colour around it.
class QVBackgroundTiles : public platform::Object, public LGTileLayerDataSource {
public:
    explicit QVBackgroundTiles(const Ref<LGWorld>& world);
    CGSize tileSize() const { return CGSizeMake(300, 150); }
    std::string tileLayer_nameForTileAtPoint(LGTileLayerProtocol& layer, CGPoint cell) override;
    void tileLayer_configureTile_atPoint(LGTileLayerProtocol& layer, LGSprite& tile, CGPoint cell) override;

private:
    Ref<LGWorld> m_world;
};
