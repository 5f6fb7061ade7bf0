/*
 * Runs the town's placement states: a gesture picks the selection, a pan moves it over the grid,
 * and letting go either writes its location to the building's model or puts it back. The selection
 * is the shared state, and setSelectedObject is the one place where collision, tint and menu are
 * switched on and off together. Leaving a state undoes what entering did, so the two must stay
 * paired. For a new building the object is put on the grid before it is paid for, and the purchase
 * state decides on exit whether it stays. Confirming buys, adds the model to the town, and then
 * either hands over to a follow-up state for the next building or tears down.
 */
#include "screens/town/states/QVIsoStateEdit.h"

#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/LogGroups.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"
#include "screens/town/objects/QVRoadIsoObject.h"

#include "base/core/LLogMacro.h"
#include "base/core/UIScreenHelpers.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/render/LGDrawingInfo.h"
#include "view/world/scene/LGScene.h"

#include "platform/foundation/Format.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <GLES/gl.h>

#include <algorithm>

using namespace platform;

namespace {

std::string editText(const std::string& key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // Without a string table the key itself is returned, so a caller gets some text to show.
    return strings ? strings->stringForKey(key) : key;
}

ccColor3B highlightColor(bool good)
{
    Color3B color = QVColorDefaultDef::cc3Color(good ? "isoGoodHighlightColor" : "isoBadHighlightColor");
    return ccColor3B { color.r, color.g, color.b };
}

bool insideGridBounds(CGPoint cell, const CGRect& bounds)
{
    // The far edges are exclusive: a 2 by 2 footprint at (4, 4) holds cells 4 and 5 on each axis,
    // but not 6.
    return cell.x >= bounds.origin.x && cell.x < bounds.origin.x + bounds.size.width && cell.y >= bounds.origin.y
        && cell.y < bounds.origin.y + bounds.size.height;
}

} // namespace

// ---- free and placement editing

QVIsoStateEdit::QVIsoStateEdit()
    : m_flags(makeRef<QVFlags>())
{
    setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
}

QVIsoStateEdit::~QVIsoStateEdit() = default;

void QVIsoStateEdit::onEnterState()
{
    // A new help screen is made on each entry, because leaving drops it.
    m_editModeVC = makeRef<QVEditModeViewController>();
    pushTownModalMenuState(false);
    // Remembers that the modal state was pushed, so that leaving pops it exactly once and not at
    // all if this entry never ran.
    m_modalPushed = true;
    if (QVIsoViewController* world = isoVC())
        if (LLootLayer* loot = world->lootLayer())
            loot->autoCollectAllLootItems();
    pushIsoStateMenu(m_editModeVC);
    if (QVIsoViewController* world = isoVC())
        world->removeAllAnimalsFromGrid();
    m_editModeVC->setDelegate(this);
    QVIsoState::onEnterState();
}

void QVIsoStateEdit::onExitState()
{
    // Popping menus and clearing the delegate can release references to this state, so it holds
    // itself until the end of the method.
    Ref<QVIsoStateEdit> protect(this);
    if (Ref<QVSaveGame> save = QVSaveGame::localSaveGame())
        save->persist();
    if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
        town->popAllIsoStateMenus();
    if (m_modalPushed) {
        popTownModalMenuState();
        m_modalPushed = false;
    }
    // The selection is let go before the animals return, so the building's cells are settled by
    // the time they are added to the grid.
    setSelectedObject(nullptr);
    if (QVIsoViewController* world = isoVC())
        world->addAllAnimalsToGrid();
    // The screen may outlive this state for a moment, so its delegate is cleared before the
    // reference is dropped.
    if (m_editModeVC)
        m_editModeVC->setDelegate(nullptr);
    m_editModeVC = nullptr;
    QVIsoState::onExitState();
}

bool QVIsoStateEdit::canSelectObject(QVIsoObject& object)
{
    auto* building = dynamic_cast<QVBuildingIsoObject*>(&object);
    // An object without a building model cannot be selected, nor can one whose building has its
    // placement locked.
    return building && building->building() && !building->building()->isDefaultLockPlacement();
}

bool QVIsoStateEdit::canPlaceObject_atGridLocation(QVIsoObject& object, CGPoint gridLocation)
{
    LGWorld* town = world();
    // With no world nothing fits, so a selection let go at that point returns to its start
    // location instead of saving a new one.
    if (!town)
        return false;
    CGRect footprint = object.gridBounds();
    // The size comes from the object and only the origin is swapped, so a location can be tested
    // without moving the object there.
    footprint.origin = gridLocation;
    return town->testFlagsAtGridBounds_incFlags_excFlags(
        footprint, object.collisionIncFlags(), object.collisionExcFlags());
}

void QVIsoStateEdit::highlight(QVIsoObject& object)
{
    // Tests the object's present location, so this has to run after each move for the tint to stay
    // true.
    if (LGSprite* node = object.node())
        node->setColor(highlightColor(canPlaceObject_atGridLocation(object, object.gridLocation())));
}

void QVIsoStateEdit::setSelectedObject(QVIsoObject* object)
{
    // Selecting the same object again changes nothing; in particular the location it would return
    // to is kept.
    if (object == m_selectedObject.get())
        return;
    if (Ref<QVIsoObject> old = m_selectedObject) {
        // The member is cleared before the old object is settled, while the local reference keeps
        // that object alive through the steps below.
        m_selectedObject = nullptr;
        auto* building = dynamic_cast<QVBuildingIsoObject*>(old.get());
        // The model learns of a move only here, when the object is let go on a spot that fits.
        // Until then dragging changes just the object on the grid, which makes it possible to go
        // back to the start location.
        if (canPlaceObject_atGridLocation(*old, old->gridLocation())) {
            if (building)
                building->updateModelLocation();
        } else {
            old->setGridLocation(m_objectStartLocation);
        }
        // Collision comes back only once the final location is decided, so the placement test
        // above runs with the object's own collision still off.
        old->setCollisionEnabled(true);
        old->setSelected(false);
        // Takes back the look of a selection: full opacity, ordinary alpha blending, and white,
        // which leaves the sprite's own colours untinted.
        if (LGSprite* node = old->node()) {
            node->setOpacity(255);
            node->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
            node->setColor(ccColor3B { 255, 255, 255 });
        }
        removeMenuAccessory(*old);
    }
    if (!object)
        return;
    m_selectedObject = Ref<QVIsoObject>(*object);
    // Collision goes off before the menu and the highlight are made, since both may ask whether
    // the object fits where it stands.
    object->setCollisionEnabled(false);
    addMenuAccessory(*object);
    // Taken once per selection and not per drag. After several drags in a row, an object let go
    // where it does not fit returns to where it stood when it was selected.
    m_objectStartLocation = object->gridLocation();
    if (LGSprite* node = object->node()) {
        node->setOpacity(192);
        node->setBlendFunc({ GL_SRC_ALPHA, GL_ONE });
    }
    highlight(*object);
    object->setSelected(true);
    // The world draws its sprites in batches by drawing layer, each with the factors of its
    // drawing info, not the node's own blend function: the selection's layer (set just now)
    // gets the additive glow here. Letting go restores the object's drawing tag and with it
    // the usual factors.
    if (LGSprite* node = object->node()) {
        LGDrawingInfo info = node->drawingInfo();
        info.blendSrc = node->blendFunc().src;
        info.blendDst = node->blendFunc().dst;
        node->setDrawingInfo(info);
    }
}

void QVIsoStateEdit::flipBuilding()
{
    QVIsoObject* selection = m_selectedObject.get();
    if (!selection)
        return;
    // Toggles between the two orientations: 9 becomes 5, and 5 or any other value becomes 9.
    const int32_t turned = selection->orientation() == 9 ? 5 : 9;
    selection->setOrientation(turned);
    if (auto* building = dynamic_cast<QVBuildingIsoObject*>(selection); building && building->building()) {
        // Unlike a move, a turn is written to the model at once, so it stays even if the building
        // later goes back to its start location.
        building->building()->setGridOrientation(turned);
        building->building()->markDirty();
    }
}

void QVIsoStateEdit::addMenuAccessory(QVIsoObject&)
{
    // The base class has no menu of its own, yet setSelectedObject calls this for each new
    // selection, so a state that selects objects must override it.
    QV_ASSERT(false, "addMenuAccessory should be implemented by the subclasses!:");
}

void QVIsoStateEdit::removeMenuAccessory(QVIsoObject& object)
{
    // The menu is found by its tag, so no state has to keep a pointer to it.
    if (LGNode* accessories = object.accessoryNode())
        accessories->removeChildByTag_cleanup(QVIsoAccessory::kMovementMenuTag, true);
}

QVIsoObject* QVIsoStateEdit::lastTouchedObject(bool gridIntersecting)
{
    LGWorld* town = world();
    if (!town)
        return nullptr;
    // What is drawn under the touch is asked first; the cell under it is only the fallback. The
    // flag chooses which of the two kinds of first hit is taken.
    if (Ref<LGWorldCollisionResult> hits = town->collisionAtWorldPoint_incFlags_excFlags(lastTouchWorldPoint(), 0, 0)) {
        Ref<LGCollisionObject> hit
            = gridIntersecting ? hits->firstGridIntersectingObject() : hits->firstIntersectingObject();
        if (auto* object = dynamic_cast<QVIsoObject*>(hit.get()))
            return object;
    }
    // A touch off the grid touches no cell: its grid point is pulled onto the grid's edge,
    // where a building dragged off the grid waits.
    const CGPoint cell = town->absoluteGridPointFromWorldPoint(lastTouchWorldPoint());
    // Valid cells run from 0 to one less than the dimension, so on a grid 20 wide an x of 20 is
    // already outside.
    const CGSize dimensions = town->dimensions();
    if (cell.x < 0 || cell.y < 0 || cell.x >= dimensions.width || cell.y >= dimensions.height)
        return nullptr;
    Ref<LGObject> overlapping = town->objectOverlappingGridPoint_incFlags_excFlags(lastTouchGridPoint(), 0, 0);
    return dynamic_cast<QVIsoObject*>(overlapping.get());
}

// ---- gestures

void QVIsoStateEdit::tapOrPress(GestureRecognizer& recognizer)
{
    // Re-enabling cancels what the recogniser is still recognising.
    recognizer.setEnabled(false);
    recognizer.setEnabled(true);
    // A tap during a drag is ignored, because changing the selection then would leave the drag
    // without its object.
    if (m_flags->test(kDraggingFlag))
        return;
    QVIsoObject* object = lastTouchedObject(true);
    if (!object || !canSelectObject(*object)) {
        // A touch on nothing selectable lets go of the selection, unless the state has asked to
        // keep it, as the placement of a new building does.
        if (!m_disableTapToDeselect)
            setSelectedObject(nullptr);
        return;
    }
    setSelectedObject(object);
}

bool QVIsoStateEdit::tapDetected(GestureRecognizer& recognizer)
{
    // The base result is dropped: in edit mode a tap counts as handled even when it hits nothing.
    QVIsoState::tapDetected(recognizer);
    tapOrPress(recognizer);
    return true;
}

void QVIsoStateEdit::longPressDetected(GestureRecognizer& recognizer)
{
    QVIsoState::longPressDetected(recognizer);
    // A press goes on reporting further states while it is held; acting on its beginning alone
    // selects once.
    if (recognizer.state() == GestureRecognizerState::Began)
        tapOrPress(recognizer);
}

uint32_t QVIsoStateEdit::edgesForWindowPoint(CGPoint point, const CGRect& window, bool landscapeRight)
{
    // Each axis gives at most one bit, so a corner gives two. In a window of 480 by 320 at the
    // origin, the point (30, 300) is within 50 of the left and the bottom and gives 2 + 8 = 10.
    uint32_t edges = 0;
    if (point.x <= window.origin.x + kEdgeMargin)
        edges |= 2;
    else if (point.x >= window.size.width - kEdgeMargin)
        edges |= 1;
    if (point.y <= window.origin.y + kEdgeMargin)
        edges |= 4;
    else if (point.y >= window.size.height - kEdgeMargin)
        edges |= 8;
    // Swaps left with right and top with bottom. The 10 of a touch at bottom left becomes 9 after
    // the first swap and 5, right and top, after the second.
    if (landscapeRight) {
        auto swapPair = [](uint32_t value, uint32_t a, uint32_t b) {
            // Both bits are read before they are cleared, so neither overwrites the other during
            // the swap.
            const bool hasA = value & a;
            const bool hasB = value & b;
            value &= ~(a | b);
            return value | (hasA ? b : 0) | (hasB ? a : 0);
        };
        edges = swapPair(swapPair(edges, 1, 2), 4, 8);
    }
    return edges;
}

bool QVIsoStateEdit::gestureRecognizer_shouldScrollTowardsEdge(GestureRecognizer& recognizer, uint32_t& edges)
{
    // Measured in the window and not in the world, since the margins belong to the screen and must
    // not move as the town scrolls.
    CGPoint point = recognizer.locationInView(nullptr);
    const bool landscapeRight = Device::currentDevice().orientation() == DeviceOrientation::LandscapeRight;
    edges = edgesForWindowPoint(point, UIScreen::mainRotatedApplicationFrame(), landscapeRight);
    return edges != 0;
}

void QVIsoStateEdit::beginDraggingObject()
{
    QVIsoObject* selection = m_selectedObject.get();
    if (!selection)
        return;
    m_flags->set(kDraggingFlag);
    // The finger now moves the building, so ordinary scrolling is off until endDraggingObject
    // turns it on again. A drag that has begun must therefore always reach that method.
    if (QVIsoViewController* controller = isoVC())
        controller->setEnableScrolling(false);
    // The touch and the object's location are both kept in world points, and later positions are
    // worked out from this pair.
    m_dragStartPoint = lastTouchWorldPoint();
    removeMenuAccessory(*selection);
    if (LGWorld* town = world())
        m_dragAnchorPoint = town->worldPointFromGridPoint(selection->gridLocation());
}

void QVIsoStateEdit::handleDragObject()
{
    QVIsoObject* selection = m_selectedObject.get();
    LGWorld* town = world();
    if (!selection || !town)
        return;
    CGPoint touch = lastTouchWorldPoint();
    // The object moves by the distance the touch has travelled, so it does not jump to centre
    // itself under the finger. With the anchor at (200, 100) and the drag begun at (210, 105), a
    // touch at (250, 125) gives the target (240, 120).
    CGPoint target = CGPointMake(
        m_dragAnchorPoint.x + (touch.x - m_dragStartPoint.x), m_dragAnchorPoint.y + (touch.y - m_dragStartPoint.y));
    // The target is turned back into a grid location on every step; the model is left alone until
    // the object is let go.
    selection->setGridLocation(town->gridPointFromWorldPoint(target));
    highlight(*selection);
}

void QVIsoStateEdit::endDraggingObject()
{
    // A strong reference keeps the object alive while the menu is built and the last move is
    // applied.
    Ref<QVIsoObject> selection = m_selectedObject;
    if (!selection)
        return;
    addMenuAccessory(*selection);
    handleDragObject();
    auto* building = dynamic_cast<QVBuildingIsoObject*>(selection.get());
    CGPoint now = selection->gridLocation();
    // Compared with the location at selection, so a drag that ends where the object was picked up
    // records no event.
    if (building && building->building() && (now.x != m_objectStartLocation.x || now.y != m_objectStartLocation.y)) {
        QVBuildingModel& model = *building->building();
        Ref<QVBuildingDef> def = model.buildingDef();
        QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source("CityMgmt", "Edit",
            def ? Value(def->definitionIdentifier()) : Value(), Value(), Value(), Value(),
            Value(std::to_string(model.buildingId())), Value());
    }
    if (QVIsoViewController* controller = isoVC())
        controller->setEnableScrolling(true);
}

void QVIsoStateEdit::panDetected(GestureRecognizer& recognizer)
{
    QVIsoState::panDetected(recognizer);
    QVIsoViewController* controller = isoVC();
    // The scroller stays null when the controller or its world is missing; dragging then still
    // works, without scrolling at the edges.
    LGScrollLayer* scroller = controller && controller->world() ? controller->world()->scene()->scrollLayer() : nullptr;
    switch (recognizer.state()) {
    case GestureRecognizerState::Began: {
        QVIsoObject* selection = m_selectedObject.get();
        if (!selection)
            return;
        // The drag begins when the touch lies in a cell of the footprint or hits the object
        // itself, which may be drawn well above its cells. Any other pan leaves the dragging flag
        // unset, and the later phases then do nothing here.
        if (!insideGridBounds(lastTouchGridPoint(), selection->gridBounds()) && lastTouchedObject(false) != selection)
            return;
        beginDraggingObject();
        return;
    }
    case GestureRecognizerState::Changed: {
        if (!m_flags->test(kDraggingFlag))
            return;
        // Each movement stops the running edge scroll first, and it is started again below only if
        // the finger is still near an edge. Without this the town would go on scrolling after the
        // finger had moved away.
        if (scroller)
            scroller->stopScrolling();
        uint32_t edges = 0;
        if (scroller && gestureRecognizer_shouldScrollTowardsEdge(recognizer, edges)) {
            // The scroller holds the callback, so a weak reference keeps it from prolonging the
            // life of a state that has been left.
            Weak<QVIsoStateEdit> weakSelf(this);
            scroller->startScrollingTowardsEdge_onScroll(edges, [weakSelf](float dx, float dy) {
                Ref<QVIsoStateEdit> self = weakSelf.lock();
                // The flag is tested again because a scroll step can arrive after the drag has
                // ended.
                if (!self || !self->m_flags->test(kDraggingFlag))
                    return;
                CGPoint touch = self->lastTouchWorldPoint();
                // A finger resting at the edge sends no new touches while the world moves under
                // it. Shifting the last touch by each scroll step keeps the building under the
                // finger.
                self->updateLastWorldTouchPoint(CGPointMake(touch.x + dx, touch.y + dy));
                self->handleDragObject();
            });
        } else {
            handleDragObject();
        }
        return;
    }
    case GestureRecognizerState::Ended:
    // A cancelled pan ends like a finished one: the building stays where it was last dragged and
    // remains selected.
    case GestureRecognizerState::Cancelled:
        if (!m_flags->test(kDraggingFlag))
            return;
        if (scroller)
            scroller->stopScrolling();
        endDraggingObject();
        // Cleared last, after the object has taken its final location.
        m_flags->reset(kDraggingFlag);
        return;
    default:
        return;
    }
}

void QVIsoStateEdit::exitEditModeClicked()
{
    // Only asks the town to switch; the undoing of edit mode is left to onExitState.
    if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
        town->switchToDefaultState();
}

// ---- free editing

void QVIsoStateEditBuilding::addMenuAccessory(QVIsoObject& object)
{
    // The buttons hang on the object's node, so their actions hold the state weakly and do nothing
    // once it is gone.
    Weak<QVIsoStateEditBuilding> weakSelf(this);
    auto flip = [weakSelf](platform::Object*) {
        if (Ref<QVIsoStateEditBuilding> self = weakSelf.lock())
            self->flipBuilding();
    };
    auto sell = [weakSelf](platform::Object*) {
        if (Ref<QVIsoStateEditBuilding> self = weakSelf.lock())
            self->sellBuilding();
    };
    std::vector<std::pair<std::string, QVIsoAccessory::Action>> buttons;
    // Landmarks can be turned but not sold, roads sold but not turned, and other buildings get
    // both buttons.
    if (dynamic_cast<QVLandmarkIsoObject*>(&object))
        buttons = { { "Icon_RotateButton", flip } };
    else if (dynamic_cast<QVRoadIsoObject*>(&object))
        buttons = { { "Icon_SellButton", sell } };
    else
        buttons = { { "Icon_RotateButton", flip }, { "Icon_SellButton", sell } };
    if (LGNode* accessories = object.accessoryNode())
        if (Ref<CCNode> menu = QVIsoAccessory::movementMenuForTarget_withImagesAndSelectors(buttons))
            accessories->addChild(menu);
}

std::string QVIsoStateEditBuilding::descriptionText()
{
    return editText("editMode.editBuildingHelpText");
}

void QVIsoStateEditBuilding::sellBuilding()
{
    auto* selection = dynamic_cast<QVBuildingIsoObject*>(selectedObject());
    if (!selection || !selection->building())
        return;
    // A strong reference for the length of this method only; the popup's callback gets weak ones,
    // as it may be answered much later.
    Ref<QVBuildingModel> model(*selection->building());
    Ref<QVBuildingDef> def = model->buildingDef();
    Weak<QVIsoStateEditBuilding> weakSelf(this);
    Weak<QVBuildingModel> weakModel(model.get());
    Ref<LViewController> popup = QVHostedScreenServices::shared()->screenFor(
        { "QVSellBuildingConfirmationVC", { "buildingSold", "buildingSellCanceled" },
            [weakSelf, weakModel](const std::string& call) {
                Ref<QVIsoStateEditBuilding> self = weakSelf.lock();
                Ref<QVBuildingModel> building = weakModel.lock();
                // The popup closes itself either way.
                if (self && self->editModeVC())
                    self->editModeVC()->popMenuViewController();
                // If the state or the building has gone while the popup was open, the answer is
                // dropped and nothing is sold.
                if (!self || !building)
                    return;
                // Any answer other than the sale counts as a cancel.
                if (call == "buildingSold")
                    self->buildingSold(*building);
                else
                    self->buildingSellCanceled(*building);
            },
            Value::dictionary(
                { { "building", model->buildingId() }, { "def", def ? def->definitionIdentifier() : std::string() },
                    { "price", model->softCurrencySellPrice() } }) });
    if (QVEditModeViewController* screen = editModeVC(); screen && popup)
        screen->pushMenuViewController(*popup);
}

void QVIsoStateEditBuilding::buildingSold(QVBuildingModel& building)
{
    // Removing the building from the town may drop its last other reference, and it is still in
    // use here.
    Ref<QVBuildingModel> protect(building);
    building.cleanupOnSale();
    Ref<QVBuildingDef> def = building.buildingDef();
    const int32_t price = building.softCurrencySellPrice();
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "GameTx", "Sell", def ? Value(def->definitionIdentifier()) : Value(), Value(std::to_string(price)));
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->modifySoftCash(price);
    // Let go of the building first: it must not be put back on the grid once sold.
    auto* selection = dynamic_cast<QVBuildingIsoObject*>(selectedObject());
    // Letting go can write the location to the model and turns collision back on, so it has to
    // come before the building leaves the town.
    if (selection && selection->building() == &building) {
        setSelectedObject(nullptr);
    }
    if (Ref<QVTownModel> town = QVTownModel::localTown())
        town->removeBuildingFromCity(building);
    // Does nothing if the sold building was the selection, which is already empty by now;
    // otherwise it lets go of whatever is still held.
    setSelectedObject(nullptr);
}

// ---- placing a new building

CGPoint QVIsoStateNew::nextPlacementDir_lastPt(CGPoint current, CGPoint last)
{
    // Gives the unit step from the last building to this one when they share a row or column: (7,
    // 4) after (4, 4) gives (1, 0), however wide the gap. If both coordinates differ, as in (5, 5)
    // after (4, 4), there is no row to continue and the result is zero. Equal points fall through
    // to (0, -1).
    if (current.x != last.x) {
        if (current.y != last.y)
            return CGPointMake(0, 0);
        return CGPointMake(current.x > last.x ? 1 : -1, 0);
    }
    return CGPointMake(0, current.y > last.y ? 1 : -1);
}

QVIsoStateNew::QVIsoStateNew(LStoreItem& storeItem)
    : QVIsoStateNew(storeItem, invalidPoint(), invalidPoint())
{
}

QVIsoStateNew::QVIsoStateNew(LStoreItem& storeItem, CGPoint lastGridPoint, CGPoint lastGridDirection)
    : m_storeItem(storeItem)
    , m_lastPlacementGridPoint(lastGridPoint)
    , m_lastPlacementDirection(lastGridDirection)
{
    Ref<Object> item = m_storeItem->createGameItem();
    // The model is made without paying. If the item yields no building definition, the model stays
    // null and onEnterState ends the placement without a purchase.
    if (auto* def = dynamic_cast<LGameDefinitionProtocol*>(item.get()))
        m_building = QVBuildingModel::createForBuildingDef(Ref<LGameDefinitionProtocol>(*def));
}

QVIsoStateNew::~QVIsoStateNew() = default;

CGPoint QVIsoStateNew::nextToLastPlacement(QVIsoViewController& controller, CGPoint around) const
{
    // A chain with no row yet (its second building, or one after a turn) goes on beside the
    // last building, sharing an edge with it, so that roads join; the ring search around the
    // last cell would try a diagonal cell first.
    Ref<QVBuildingIsoObject> probe = QVBuildingIsoObject::gameObjectWithBuilding(*m_building);
    // The probe only lends its footprint and flags to the placement test and is not put on the
    // grid here.
    if (!probe)
        return around;
    const CGPoint last = m_lastPlacementGridPoint;
    // Neighbours are tried in a fixed order: after a building at (8, 8) come (9, 8), (8, 9), (7,
    // 8) and (8, 7), and the first that fits wins. If none does, the caller's point is returned
    // for the wider search.
    for (CGPoint step : { CGPointMake(1, 0), CGPointMake(0, 1), CGPointMake(-1, 0), CGPointMake(0, -1) }) {
        const CGPoint cell = CGPointMake(last.x + step.x, last.y + step.y);
        if (controller.canPlaceObject_atGridLocation(*probe, cell))
            return cell;
    }
    return around;
}

void QVIsoStateNew::onEnterState()
{
    // A tap beside the new building must not let go of it, since it would lose its menu and with
    // it the way to confirm or cancel.
    setDisableTapToDeselect(true);
    QVIsoViewController* controller = isoVC();
    if (m_building && controller && world()) {
        // The point (-1, -1) marks a first building, which has no predecessor to line up with and
        // lets the controller choose the place.
        if (m_lastPlacementGridPoint.x != -1 || m_lastPlacementGridPoint.y != -1) {
            CGSize dimensions = world()->dimensions();
            // Goes one step further in the direction of the row but stays on the grid: on one 20
            // wide, a last x of 19 with direction 1 stays at 19.
            CGPoint around = CGPointMake(
                std::clamp<float>(m_lastPlacementGridPoint.x + m_lastPlacementDirection.x, 0, dimensions.width - 1),
                std::clamp<float>(m_lastPlacementGridPoint.y + m_lastPlacementDirection.y, 0, dimensions.height - 1));
            // A zero direction is what the first link of a chain gets, as its predecessor is
            // compared with (-1, -1); it also follows a diagonal step.
            if (m_lastPlacementDirection == CGPointZero)
                around = nextToLastPlacement(*controller, around);
            m_buildingIso
                = controller->addNewBuildingToGrid_aroundGridPoint_collisionEnabled(*m_building, around, false);
        } else {
            m_buildingIso = controller->addNewBuildingToGrid_collisionEnabled(*m_building, false);
        }
    }
    if (m_buildingIso)
        setSelectedObject(m_buildingIso.get());
    // Runs even when no place was found, so that the switch below leaves a fully entered state and
    // onExitState finds everything it has to undo.
    QVIsoStateEdit::onEnterState();
    if (!m_buildingIso) {
        // Nowhere to put it: nothing is bought.
        LLOG_INFO(LogGroup::Town, "No free place for %@", m_storeItem->identifier());
        if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
            town->switchToDefaultState();
    }
}

void QVIsoStateNew::onExitState()
{
    Ref<QVIsoStateNew> protect(this);
    // A building that was not bought leaves the grid, whichever way the state is left. After a
    // cancel the object is already null, so it is not removed twice.
    if (m_purchaseState != kPurchaseBought && m_buildingIso) {
        if (selectedObject() == m_buildingIso.get())
            setSelectedObject(nullptr);
        if (QVIsoViewController* controller = isoVC())
            controller->removeBuildingFromGrid(*m_buildingIso);
    }
    // For a bought building this drops only this state's reference. The base exit then lets go of
    // the selection, which saves its location and turns its collision on.
    m_buildingIso = nullptr;
    QVIsoStateEdit::onExitState();
}

bool QVIsoStateNew::canSelectObject(QVIsoObject& object)
{
    // While one building is being placed, the others in the town cannot be picked up.
    return &object == m_buildingIso.get();
}

void QVIsoStateNew::addMenuAccessory(QVIsoObject& object)
{
    Weak<QVIsoStateNew> weakSelf(this);
    auto confirm = [weakSelf](platform::Object*) {
        if (Ref<QVIsoStateNew> self = weakSelf.lock())
            self->confirmPurchase();
    };
    auto flip = [weakSelf](platform::Object*) {
        if (Ref<QVIsoStateNew> self = weakSelf.lock())
            self->flipBuilding();
    };
    auto cancel = [weakSelf](platform::Object*) {
        if (Ref<QVIsoStateNew> self = weakSelf.lock())
            self->cancelPurchase();
    };
    // Judged when the menu is built, and the tick is left out where the building does not fit. A
    // drag removes the menu and builds it anew when it ends.
    const bool fits = canPlaceObject_atGridLocation(object, object.gridLocation());
    const bool road = dynamic_cast<QVRoadIsoObject*>(&object) != nullptr;
    Ref<CCNode> menu;
    if (!road)
        menu = QVTownTutorialServices::shared()->tutorialAddMenuAccessory(*this, object);
    // A menu supplied by the tutorial takes the place of the standard one; roads never ask for it.
    if (!menu) {
        std::vector<std::pair<std::string, QVIsoAccessory::Action>> buttons;
        if (fits)
            buttons.push_back({ "UI_EditMode_OK", confirm });
        if (!road)
            buttons.push_back({ "Icon_RotateButton", flip });
        buttons.push_back({ "UI_EditMode_Cancel", cancel });
        menu = QVIsoAccessory::movementMenuForTarget_withImagesAndSelectors(buttons);
    }
    if (LGNode* accessories = object.accessoryNode(); accessories && menu)
        accessories->addChild(menu);
}

std::string QVIsoStateNew::descriptionText()
{
    return editText("editMode.newBuildingHelpText");
}

void QVIsoStateNew::confirmPurchase()
{
    // Switching states below can release this one while its method is still running.
    Ref<QVIsoStateNew> protect(this);
    Ref<QVBuildingDef> def = m_building ? m_building->buildingDef() : nullptr;
    LStorePurchaseContext context(def ? def->storeExpressionDataSource() : Value::dictionary());
    // Payment comes first, so nothing is added to the town if it fails. The purchase state then
    // still says placing, and the exit takes the building off the grid.
    Ref<Object> bought = m_storeItem->purchaseWithContext(context);
    // The store item and the player's money come from content and the saved game.
    if (!bought) {
        LLOG_ERROR(LogGroup::Town, "The purchase of %@ made no building", m_storeItem->identifier());
        QVTownTutorialServices::shared()->tutorialConfirmPurchase(*this);
        doDefaultTeardown();
        return;
    }
    LDefinitionProxy<QVStoreDefaultDef> store = QVStoreDefaultDef::getDefault();
    // Set before the model joins the town; without a valid store definition the building sells for
    // nothing.
    m_building->setSoftCurrencySellPrice(
        store.proxy()->hasValidGameDefinition() ? store->generateSellPrice(*m_storeItem) : 0);
    if (Ref<QVTownModel> town = QVTownModel::localTown())
        town->addBuildingToCity(*m_building);
    // Must be set before any switch of state, as onExitState would otherwise remove the building
    // that was just paid for.
    m_purchaseState = kPurchaseBought;
    purchaseConfirmed();
    m_building->startConstructionTask();

    // Funds are checked after this purchase has been paid, so the chain goes on only if the next
    // building can be afforded too.
    if (chainPlacement() && m_storeItem->fundsAvailableForPurchase()) {
        CGPoint placed = m_buildingIso ? m_buildingIso->gridLocation() : m_building->gridLocation();
        // A first building at (5, 5) gives (0, 0), so the second is offered beside it. If that one
        // is placed at (6, 5), the direction is (1, 0) and the third is offered at (7, 5).
        CGPoint direction = nextPlacementDir_lastPt(placed, m_lastPlacementGridPoint);
        switchToIsoState(nextInChain(*m_storeItem, placed, direction));
        // In a chain the tutorial hears of the purchase after the next state has been entered;
        // without one, before the teardown.
        QVTownTutorialServices::shared()->tutorialConfirmPurchase(*this);
        return;
    }
    QVTownTutorialServices::shared()->tutorialConfirmPurchase(*this);
    doDefaultTeardown();
}

Ref<QVIsoStateNew> QVIsoStateNew::nextInChain(LStoreItem& storeItem, CGPoint lastGridPoint, CGPoint direction)
{
    return makeRef<QVIsoStateNew>(storeItem, lastGridPoint, direction);
}

void QVIsoStateNew::cancelPurchase()
{
    Ref<QVIsoStateNew> protect(this);
    m_purchaseState = kPurchaseCancelled;
    if (m_buildingIso) {
        if (selectedObject() == m_buildingIso.get())
            setSelectedObject(nullptr);
        if (QVIsoViewController* controller = isoVC())
            controller->removeBuildingFromGrid(*m_buildingIso);
        // Cleared so that the exit which follows does not take the same object off the grid again.
        m_buildingIso = nullptr;
    }
    doDefaultTeardown();
}

void QVIsoStateNew::doDefaultTeardown()
{
    // The tutorial may name the state to follow; the default state is used only when it names
    // none.
    Ref<QVIsoState> next = QVTownTutorialServices::shared()->tutorialTearDownSwitchState(*this);
    if (next)
        switchToIsoState(next);
    else if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
        town->switchToDefaultState();
}

bool QVIsoStateNewBuilding::chainPlacement()
{
    // With no building the cast gives null, so nothing is chained.
    return dynamic_cast<QVDecorationBaseModel*>(building()) != nullptr;
}

Ref<QVIsoStateNew> QVIsoStateNewBuilding::nextInChain(LStoreItem& storeItem, CGPoint lastGridPoint, CGPoint direction)
{
    // The next state must be of this class: the base version would make a QVIsoStateNew, which
    // does not chain, and the row would end after the second building.
    return makeRef<QVIsoStateNewBuilding>(storeItem, lastGridPoint, direction);
}

// ---- moving a bought pet in

Ref<QVIsoStateMoveInPet> QVIsoStateMoveInPet::initForPetDef(const Ref<QVPetDef>& petDef)
{
    QV_ASSERT(petDef, "Cannot move in a NIL pet!!");
    Ref<LStoreItem> house = dynamicRefCast<LStoreItem>(QVStoreCategoryDef::pickRandomHouse());
    if (!house) {
        LLOG_ERROR(LogGroup::Town, "No default house to move %@ into",
            petDef ? petDef->definitionIdentifier() : std::string("?"));
        // The caller must be ready for null, which means there is no house to place and so no
        // state to switch to.
        return nullptr;
    }
    return makeRef<QVIsoStateMoveInPet>(*house, petDef);
}

QVIsoStateMoveInPet::QVIsoStateMoveInPet(LStoreItem& house, const Ref<QVPetDef>& petDef)
    : QVIsoStateNew(house)
    , m_petDef(petDef)
{
}

std::string QVIsoStateMoveInPet::descriptionText()
{
    // The house is bought on the tick like any other building: the player is told its price
    // before paying it.
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    Ref<LStoreAmount> price = storeItem().price();
    // A missing or zero price leaves nothing to announce, so the ordinary help text for a new
    // building is shown.
    if (!strings || !price || price->amountValue() <= 0)
        return QVIsoStateNew::descriptionText();
    Ref<QVBuildingDef> def = building() ? building()->buildingDef() : nullptr;
    // Any currency other than this one is formatted as the hard one.
    const bool soft = price->currencyIdentifier() == "soft_currency";
    return strings->stringForKey_replacements("editMode.moveInPetHelpText",
        {
            { "petName", Value(m_petDef ? m_petDef->storeDisplayName() : std::string()) },
            { "houseName", Value(def ? def->storeDisplayName() : std::string()) },
            { "price", Value(LStoreAmount::currencyString_isSoft(price->amountValue(), soft)) },
        });
}

QVHousingModel* QVIsoStateMoveInPet::house() const
{
    // A building of another kind trips the assertion, and the result is then null, which
    // purchaseConfirmed checks for.
    auto* house = dynamic_cast<QVHousingModel*>(building());
    QV_ASSERT(house, "Building is not a house!");
    return house;
}

void QVIsoStateMoveInPet::purchaseConfirmed()
{
    QVIsoStateNew::purchaseConfirmed();
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    // The pet joins the stable only once the house is paid for and in the town, so a cancelled
    // placement adds no pet.
    Ref<QVPetModel> pet = stable ? stable->addNewPet(Ref<LGameDefinitionProtocol>(m_petDef)) : nullptr;
    if (pet)
        if (QVHousingModel* home = house())
            home->setOwner(pet->petId());
    // The pet's entry is taken out of the inventory here, so one that was cancelled before this
    // point stays there and can be moved in later.
    if (Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory())
        inventory->removeStoreObject(m_petDef->definitionIdentifier());
}
