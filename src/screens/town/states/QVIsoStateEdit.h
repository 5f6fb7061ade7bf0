#pragma once

// The town's edit mode: pick up a placed building, drag it over the grid (the world
// scrolls while the finger stays near a window edge), turn it, sell it, and place a
// newly bought building or a bought pet's house. A selected building is drawn light
// and tinted by whether it fits where it stands; dropped where it does not fit, it
// goes back to where it was picked up when it is let go. While any edit state is
// current the HUD's tool bars and pet book are hidden, pets and Hoplins leave the
// grid and the town's menus lay no modal background.
//
//   QVIsoStateEdit          selection, dragging, placement test, turning, the help screen
//   QVIsoStateEditBuilding  free editing of placed buildings, with selling
//   QVIsoStateNew           placement and purchase of one new building
//   QVIsoStateNewBuilding   the store's placement; decorations and roads one after another
//   QVIsoStateMoveInPet     a free house for a bought pet, who moves in

#include "screens/town/QVEditModeViewController.h"
#include "screens/town/states/QVIsoState.h"

#include "game/model/saved/QVFlags.h"

#include <cstdint>
#include <string>

class QVBuildingIsoObject;
class QVBuildingModel;
class QVHousingModel;
class QVPetDef;
class LStoreItem;

class QVIsoStateEdit : public QVIsoState, public QVEditModeVCDelegate {
public:
    static constexpr uint32_t kDraggingFlag = 1;
    static constexpr float kEdgeMargin = 50;

    QVIsoStateEdit();
    ~QVIsoStateEdit() override;

    void onEnterState() override;
    void onExitState() override;

    QVIsoObject* selectedObject() const { return m_selectedObject.get(); }
    void setSelectedObject(QVIsoObject* object);
    bool canSelectObject(QVIsoObject& object) override;
    bool canPlaceObject_atGridLocation(QVIsoObject& object, CGPoint gridLocation);
    void flipBuilding();
    // Every state of the family builds the menu of buttons over the selection.
    virtual void addMenuAccessory(QVIsoObject& object);
    void removeMenuAccessory(QVIsoObject& object);

    bool tapDetected(platform::GestureRecognizer& recognizer) override;
    void longPressDetected(platform::GestureRecognizer& recognizer) override;
    void panDetected(platform::GestureRecognizer& recognizer) override;
    // The window edges the touch is near (bits 2 left, 1 right, 4 top, 8 bottom,
    // swapped pairwise in landscape-right); false when none.
    bool gestureRecognizer_shouldScrollTowardsEdge(platform::GestureRecognizer& recognizer, uint32_t& edges);
    static uint32_t edgesForWindowPoint(CGPoint point, const CGRect& window, bool landscapeRight);
    QVIsoObject* lastTouchedObject(bool gridIntersecting);

    // The help screen
    bool displayDoneButton() override { return true; }
    std::string descriptionText() override { return {}; }
    void exitEditModeClicked() override;

    QVFlags& flags() { return *m_flags; }
    QVEditModeViewController* editModeVC() const { return m_editModeVC.get(); }
    bool disableTapToDeselect() const { return m_disableTapToDeselect; }
    void setDisableTapToDeselect(bool disable) { m_disableTapToDeselect = disable; }
    CGPoint objectStartLocation() const { return m_objectStartLocation; }

protected:
    // The drag of the selection, as the pan gesture drives it: begins at the last touch,
    // follows it, and ends there (the menu comes back; a real move is recorded).
    void beginDraggingObject();
    void handleDragObject();
    void endDraggingObject();
    void tapOrPress(platform::GestureRecognizer& recognizer);

private:
    void highlight(QVIsoObject& object);

    Ref<QVFlags> m_flags;
    Ref<QVEditModeViewController> m_editModeVC;
    Ref<QVIsoObject> m_selectedObject;
    CGPoint m_objectStartLocation;
    bool m_disableTapToDeselect = false;
    CGPoint m_dragStartPoint;
    CGPoint m_dragAnchorPoint;
    bool m_modalPushed = false;
};

class QVIsoStateEditBuilding : public QVIsoStateEdit {
public:
    void addMenuAccessory(QVIsoObject& object) override;
    std::string descriptionText() override;
    void sellBuilding();
    void buildingSold(QVBuildingModel& building);
    void buildingSellCanceled(QVBuildingModel&) { }
};

class QVIsoStateNew : public QVIsoStateEdit {
public:
    static constexpr int32_t kPurchasePlacing = 0;
    static constexpr int32_t kPurchaseCancelled = 1;
    static constexpr int32_t kPurchaseBought = 2;

    static CGPoint invalidPoint() { return CGPointMake(-1, -1); }
    static CGPoint nextPlacementDir_lastPt(CGPoint current, CGPoint last);

    explicit QVIsoStateNew(LStoreItem& storeItem);
    QVIsoStateNew(LStoreItem& storeItem, CGPoint lastGridPoint, CGPoint lastGridDirection);
    ~QVIsoStateNew() override;

    void onEnterState() override;
    void onExitState() override;
    bool canSelectObject(QVIsoObject& object) override;
    void addMenuAccessory(QVIsoObject& object) override;
    bool displayDoneButton() override { return false; }
    std::string descriptionText() override;

    void confirmPurchase();
    void cancelPurchase();
    void doDefaultTeardown();
    virtual void purchaseConfirmed() { }
    virtual bool chainPlacement() { return false; }
    // A new state of the same kind for the next building of a chain.
    virtual Ref<QVIsoStateNew> nextInChain(LStoreItem& storeItem, CGPoint lastGridPoint, CGPoint direction);

    LStoreItem& storeItem() const { return *m_storeItem; }
    int32_t purchaseState() const { return m_purchaseState; }
    QVBuildingModel* building() const { return m_building.get(); }
    QVBuildingIsoObject* buildingIso() const { return m_buildingIso.get(); }
    CGPoint lastPlacementGridPoint() const { return m_lastPlacementGridPoint; }
    CGPoint lastPlacementDirection() const { return m_lastPlacementDirection; }

private:
    CGPoint nextToLastPlacement(QVIsoViewController& controller, CGPoint around) const;

    Ref<LStoreItem> m_storeItem;
    CGPoint m_lastPlacementGridPoint;
    CGPoint m_lastPlacementDirection;
    int32_t m_purchaseState = kPurchasePlacing;
    Ref<QVBuildingModel> m_building;
    Ref<QVBuildingIsoObject> m_buildingIso;
};

class QVIsoStateNewBuilding : public QVIsoStateNew {
public:
    using QVIsoStateNew::QVIsoStateNew;
    // Decorations and roads are placed one after another while the player can pay.
    bool chainPlacement() override;
    Ref<QVIsoStateNew> nextInChain(LStoreItem& storeItem, CGPoint lastGridPoint, CGPoint direction) override;
};

class QVIsoStateMoveInPet : public QVIsoStateNew {
public:
    // A random default house of the store for the pet; none when the store has none.
    static Ref<QVIsoStateMoveInPet> initForPetDef(const Ref<QVPetDef>& petDef);
    QVIsoStateMoveInPet(LStoreItem& house, const Ref<QVPetDef>& petDef);

    QVHousingModel* house() const;
    void purchaseConfirmed() override;
    // The help text names the house and what it costs.
    std::string descriptionText() override;
    QVPetDef* petDef() const { return m_petDef.get(); }

private:
    Ref<QVPetDef> m_petDef;
};
