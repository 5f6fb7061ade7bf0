/*
 * Ties the town, the tool bar, the alert and the overlay's shell to the tutorial, and registers
 * these hooks along with those for the detail panels and the store. Much of the flow hangs on the
 * overlay's state notification: once a step has gone, the town hooks look whether the intro, its
 * step 1 or collect_dream is due. Other hooks are asked by the town's states about taps, menus and
 * state switches, and answer from the intro's current step. The step is read from QVTutorial on
 * each call, and showing and dismissing go through QVTutorialIGCController. The town follows step
 * changes only between registerForTutorialNotification and removeTutorialListeners.
 */
#include "screens/panels/tutorial/QVTutorialHooks.h"

#include "platform/foundation/LogGroups.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialDetailHooks.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"
#include "screens/panels/tutorial/QVTutorialStoreHooks.h"

#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVBusinessIsoObject.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "view/engine/actions/CCEaseIn.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/layers/CCLayer.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/uilib/LModalDialog.h"
#include "view/uilib/LViewController.h"
#include "view/widgets/QVTapMenu.h"
#include "view/widgets/QVToolBar.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <initializer_list>

using namespace platform;

namespace {

constexpr const char* kIntro = QVTutorial::kIntroTutorialId;

// False whenever another tutorial runs, even at the same number, because each tutorial counts from
// 0.
bool introAt(std::initializer_list<int32_t> steps)
{
    if (!QVTutorial::isTutorialActive(kIntro))
        return false;
    const int32_t current = QVTutorial::currentStepOfShared();
    for (int32_t step : steps)
        if (step == current)
            return true;
    return false;
}

// Each hook that acts says so, for the run's log.
void hookSays(const char* hook, const std::string& what)
{
    log(LogLevel::Info, LogGroup::Tutorial, std::string("hook ") + hook + ": " + what);
}

// The tracker decides whether the step may be shown now; introAt only compares numbers.
bool introCanRun(int32_t step)
{
    return QVTutorial::canRunCurrentStepForTutorial_step(kIntro, step);
}

} // namespace

// ---- registration

void QVTutorialHooks::registerServices()
{
    // These services must be set before the town, the widgets or the overlay's shell look them up.
    // The last two calls register the hooks kept in their own classes.
    Services::set<QVTownTutorialServices>(makeRef<QVTutorialTownHooks>());
    Services::set<QVWidgetTutorialHooks>(makeRef<QVTutorialWidgetHooks>());
    Services::set<QVTutorialOverlayServices>(makeRef<QVTutorialOverlayHooks>());
    QVTutorialDetailHooks::registerServices();
    QVTutorialStoreHooks::registerServices();
}

// Builds the bobbing arrow that stands in the town's world, as opposed to the overlay's own arrow.
// The caller places the node; the sprite sits inside a layer so that rotation and movement apply
// to the whole.
Ref<CCNode> QVTutorialHooks::createWorldArrow()
{
    Ref<CCLayer> layer = CCLayer::node();
    Ref<CCSprite> sprite = CCSpriteAsset::spriteFromAssetName("Tutorial_Arrow.png");
    // If the image is missing the layer is still returned, with nothing to draw, so callers get a
    // node in any case.
    if (sprite) {
        sprite->setAnchorPoint(CGPointMake(0, 0));
        sprite->setPosition(CGPointMake(0, 0));
        layer->addChild(sprite);
        // The layer takes the sprite's size, so that the anchor of 0.5, 0.5 below falls on the
        // middle of the picture and the rotation turns around it.
        layer->setContentSize(sprite->contentSize());
    }
    layer->setAnchorPoint(CGPointMake(0.5f, 0.5f));
    // A CCLayer ignores its anchor point for positioning unless this is set.
    layer->setIsRelativeAnchorPoint(true);
    layer->setRotation(-90);
    // The arrow is only a pointer; a tap on it must not be taken by this layer.
    layer->setIsTouchEnabled(false);
    // Moves by 30 points down in half a second, then the same way back. The two offsets add up to
    // 0, so the arrow does not drift however often the sequence repeats; change them as a pair.
    Ref<CCActionInterval> down
        = CCEaseIn::actionWithAction_rate(CCMoveBy::actionWithDuration_position(0.5f, CGPointMake(0, -30)), 1.0f);
    Ref<CCActionInterval> up
        = CCEaseIn::actionWithAction_rate(CCMoveBy::actionWithDuration_position(0.5f, CGPointMake(0, 30)), 1.0f);
    layer->runAction(CCRepeatForever::actionWithAction(CCSequence::actionOne_two(down, up)));
    return layer;
}

// ---- the town

void QVTutorialTownHooks::tutorialUpdateVisuals(QVBuildingIsoObject& object)
{
    // Other buildings never bring up these steps.
    if (!dynamic_cast<QVBusinessIsoObject*>(&object))
        return;
    QVBuildingModel* business = object.building();
    // A missing model counts as not built.
    const bool built = business && !business->isUnderConstruction();
    // Step 11 needs a finished business, while 14 is accepted whatever the state of the building.
    // One still under construction therefore shows nothing at 11.
    if (!((built && introCanRun(11)) || introCanRun(14)))
        return;
    hookSays(
        "tutorialUpdateVisuals", "show step " + std::to_string(QVTutorial::currentStepOfShared()) + " full screen");
    QVTutorialIGCController::runTutorialForStep(QVTutorial::currentStepOfShared());
    // Makes the hole as large as the application's frame, so the overlay leaves the town open to
    // touches while the arrow marks the building.
    QVTutorialIGCController::setClipRect(QVTutorialIGCController::applicationFrame());
    if (QVTownViewController* town = QVTownViewController::townVC())
        if (QVIsoViewController* world = town->isoViewController())
            world->addTutorialArrow(object);
}

Ref<CCNode> QVTutorialTownHooks::createTutorialArrow()
{
    return QVTutorialHooks::createWorldArrow();
}

// Starts following step changes and completed tutorials, whichever object posts them.
void QVTutorialTownHooks::registerForTutorialNotification(QVTownViewController&)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Dropping the old registration first keeps a second call from having each notification
    // handled twice.
    center.removeObserver(*this);
    center.addObserver_selector_name_object(
        *this, &QVTutorialTownHooks::tutorialStateChanged, QVTutorial::kTutorialStateChangedNotification, nullptr);
    center.addObserver_selector_name_object(
        *this, &QVTutorialTownHooks::handleTutorialComplete, QVTutorial::kTutorialCompletedNotification, nullptr);
}

void QVTutorialTownHooks::removeTutorialListeners(QVTownViewController&)
{
    NotificationCenter::defaultCenter().removeObserver(*this);
}

// A change that is missing or not a string is passed on as an empty one, which counts as anything
// but Began and so leads to a look at what is due.
void QVTutorialTownHooks::tutorialStateChanged(Notification& note)
{
    const Value& change = note.userInfo()[QVTutorial::kTutorialStateChangeKey];
    if (QVTownViewController* town = QVTownViewController::townVC())
        updateTutorialStateWithChange(*town, change.isString() ? change.stringValue() : std::string());
}

void QVTutorialTownHooks::handleTutorialComplete(Notification&)
{
}

// The empty change lets the town ask for a look at any time, without a notification.
void QVTutorialTownHooks::updateTutorialState(QVTownViewController& town)
{
    updateTutorialStateWithChange(town, std::string());
}

// Shows what is due in the town. The tests run one after another rather than as alternatives, so
// each sees what the one before it did to the tracker.
void QVTutorialTownHooks::updateTutorialStateWithChange(QVTownViewController& town, const std::string& change)
{
    // Began is posted when a step comes up. Going on here would try to show a step from within the
    // showing of another.
    if (change == QVTutorial::kTutorialStateChangeBegan)
        return;
    if (QVTutorial::canStartNewTutorialForId(kIntro)) {
        hookSays("updateTutorialState", "start the intro, show step 0");
        // Must come before the step is shown, since it is what makes step 0 of the intro the
        // current one.
        QVTutorial::startNewTutorialForId(kIntro);
        QVTutorialIGCController::runTutorialForStep(0);
    }
    if (introCanRun(1)) {
        hookSays("updateTutorialState", "show step 1 at the goal-check button");
        QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(1, town.goalCheckButton(), 0);
    }
    if (QVTutorial::canRunCurrentStepForTutorial_step("collect_dream", 0)) {
        hookSays("updateTutorialState", "show step 0 of collect_dream");
        QVTutorialIGCController::runTutorialForStep(0);
    }
}

// Safe to call with no step showing: only the log line depends on that, and the dismissal is asked
// for either way.
void QVTutorialTownHooks::dismissTutorialDialog()
{
    if (QVTutorialIGCController::isRunning())
        hookSays("dismissTutorial", "end the step");
    QVTutorialIGCController::dismiss();
}

void QVTutorialTownHooks::dismissTutorialOverlay()
{
    if (QVTutorialIGCController::isRunning())
        hookSays("petDreamsButtonClicked", "end the step");
    QVTutorialIGCController::dismiss();
}

// Any running tutorial blocks the money display, not just the intro.
bool QVTutorialTownHooks::tutorialShouldMoneyHUDRespondToClicks()
{
    if (!QVTutorial::currentTutorialOfShared())
        return true;
    hookSays("tutorialShouldMoneyHUDRespondToClicks", "no, a tutorial runs");
    return false;
}

// Needs a town with at least one house. A missing town is treated as an empty list, so both cases
// end at the same assertion, and the first house in the town's list is the one used.
Ref<QVHousingModel> QVTutorialTownHooks::getHouse()
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    std::vector<Ref<QVHousingModel>> houses
        = town ? town->getAllBuildingsOfClass<QVHousingModel>() : std::vector<Ref<QVHousingModel>> {};
    QV_ASSERT(!houses.empty(), "Should be able to find a house! in construction tutorial!");
    return houses.front();
}

// Needs at least one pet; a missing stable counts as having none. The first pet in the stable is
// taken.
Ref<QVPetModel> QVTutorialTownHooks::getPetForBio()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    std::vector<Ref<QVPetModel>> pets = stable ? stable->pets() : std::vector<Ref<QVPetModel>> {};
    QV_ASSERT(!pets.empty(), "One Pet Should exist when we are trying to open the Bio View for the Tutorial!");
    return pets.front();
}

// Needs at least one business, and takes the first in the town's list.
Ref<QVBusinessModel> QVTutorialTownHooks::getBusinessForTutorial()
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    std::vector<Ref<QVBusinessModel>> businesses
        = town ? town->getAllBuildingsOfClass<QVBusinessModel>() : std::vector<Ref<QVBusinessModel>> {};
    QV_ASSERT(!businesses.empty(), "Should be able to find a Buiness for the tutorial!");
    return businesses.front();
}

void QVTutorialTownHooks::switchToTutorialPetBioState()
{
    QV_ASSERT(false, "Pet bio no longer exists");
}

bool QVTutorialTownHooks::tutorialShouldLevelHUDRespondToClicks()
{
    if (!QVTutorial::currentTutorialOfShared()) {
        hookSays("tutorialShouldLevelHUDRespondToClicks", "yes, no tutorial runs");
        return true;
    }
    hookSays("tutorialShouldLevelHUDRespondToClicks", "no, a tutorial runs");
    return false;
}

void QVTutorialTownHooks::tutorialOnEnterState(QVIsoState&)
{
    // The goal-check button is pointed out at two places in the intro, when 6 may run and when 17
    // may run. Entering a state at any other time shows nothing.
    if (!introCanRun(6) && !introCanRun(17))
        return;
    hookSays("tutorialOnEnterState", "show step 1 at the goal-check button");
    if (QVTownViewController* town = QVTownViewController::townVC())
        QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(1, town->goalCheckButton(), 0);
}

// The intro's overlay holds every touch outside its hole, a level-up board's OK included.
bool QVTutorialTownHooks::tutorialHoldsLevelUps()
{
    return QVTutorial::isTutorialActive(kIntro);
}

bool QVTutorialTownHooks::tutorialTapDetected(QVIsoState&)
{
    // No step of this game places the player's house by tapping it.
    return false;
}

// Tells a focus state whether the tutorial takes the tap, by the steps that belong to that state.
// At step 14 a tap is taken while a business is in focus, but not while a house is; states not
// listed here keep their taps.
bool QVTutorialTownHooks::tutorialHandledTap(QVIsoState& state)
{
    if (dynamic_cast<QVIsoStateHousingFocus*>(&state))
        return introAt({ 3, 4, 5, 6 });
    if (dynamic_cast<QVIsoStateBusinessFocus*>(&state))
        return introAt({ 13, 14, 16 });
    if (dynamic_cast<QVIsoStateAssignBusinessOwner*>(&state))
        return introAt({ 16 });
    return false;
}

// True tells the caller that the intro has dealt with the change of owner; outside the intro it is
// false and nothing is dismissed.
bool QVTutorialTownHooks::tutorialSetNewBusinessOwner(QVIsoState&)
{
    if (!QVTutorial::isTutorialActive(kIntro))
        return false;
    hookSays("tutorialSetNewBusinessOwner", "end the step, back to the town");
    QVTutorialIGCController::dismiss();
    return true;
}

// Supplies the intro's own menu for placing the business at step 11. An empty result means there
// is no tutorial menu, for any other state or step.
Ref<CCNode> QVTutorialTownHooks::tutorialAddMenuAccessory(QVIsoState& state, QVIsoObject& object)
{
    auto* placing = dynamic_cast<QVIsoStateNew*>(&state);
    if (!placing || !introAt({ 11 }))
        return {};
    // The button actions hold the state weakly, so the menu does not keep it alive; a tap that
    // comes after the state is gone does nothing.
    Weak<QVIsoStateNew> weakState(placing);
    auto confirm = [weakState](Object*) {
        if (Ref<QVIsoStateNew> self = weakState.lock())
            self->confirmPurchase();
    };
    auto flip = [weakState](Object*) {
        if (Ref<QVIsoStateNew> self = weakState.lock())
            self->flipBuilding();
    };
    // No cancel while the intro places its business; OK only where it fits.
    std::vector<std::pair<std::string, QVIsoAccessory::Action>> buttons;
    // Tested for the object's present grid location: where it fits the menu has OK and rotate,
    // elsewhere rotate alone.
    if (placing->canPlaceObject_atGridLocation(object, object.gridLocation()))
        buttons.push_back({ "UI_EditMode_OK", confirm });
    buttons.push_back({ "Icon_RotateButton", flip });
    return QVIsoAccessory::movementMenuForTarget_withImagesAndSelectors(buttons);
}

// Names the state to go to after a placement ends, or none. The test for step 12 follows the
// dismissal of 11, so it sees the tracker as the dismissal left it; swapping them would test too
// early.
Ref<QVIsoState> QVTutorialTownHooks::tutorialTearDownSwitchState(QVIsoState& state)
{
    if (introAt({ 11 })) {
        hookSays("tutorialTearDownSwitchState", "end the step");
        QVTutorialIGCController::dismiss();
    }
    if (!introCanRun(12))
        return {};
    auto* placing = dynamic_cast<QVIsoStateNew*>(&state);
    // Null if the state was not placing anything, or was placing something other than a business.
    auto* business = placing ? dynamic_cast<QVBusinessModel*>(placing->building()) : nullptr;
    hookSays("tutorialTearDownSwitchState", "advance past step 12, focus the business");
    // The tracker moves on before the business is checked, so step 12 is passed even when there is
    // nothing to focus on.
    QVTutorial::incrementTutorialStep();
    if (!business)
        return {};
    return makeRef<QVIsoStateBusinessFocus>(*business);
}

// Hides the edit mode's view while the business is being placed. The step is tested first, so at
// other steps the view is not even asked for.
void QVTutorialTownHooks::loadViewForTutorial(LViewController& editMode)
{
    if (QVTutorial::currentStepOfShared() == 11 && editMode.view())
        editMode.view()->setHidden(true);
}

// ---- the widgets

void QVTutorialWidgetHooks::toolBarAnimateOpen(QVToolBar& toolBar)
{
    // Bars that open in another direction do not take part in the tutorial.
    if (toolBar.toolBarDirection() != 1)
        return;
    // Starting makes step 0 current, and the test below then decides on showing it. A tutorial
    // that was already at step 0 can be shown too.
    if (QVTutorial::canStartNewTutorialForId("open_menu"))
        QVTutorial::startNewTutorialForId("open_menu");
    if (QVTutorial::canRunCurrentStepForTutorial_step("open_menu", 0)) {
        hookSays("tutorialAnimateOpen", "show step 0 of open_menu");
        QVTutorialIGCController::runTutorialForStep_withTarget(0, &toolBar);
        // The step speaks of the menu: its dialog stands by the buttons where they open to
        // (the later ones are still on their way).
        const View* root = Services::get<LRootViewControllerServices>()->rootView();
        // Grows into the smallest rectangle around all the buttons' open places, in the root
        // view's coordinates. It stays empty if no button is in a view.
        Rect menu;
        for (size_t i = 0; i < toolBar.items().size(); ++i) {
            const View* item = toolBar.items()[i]->view.get();
            // Without a superview there is nothing to convert the button's place from.
            if (!item || !item->superview())
                continue;
            const Size size = item->bounds().size;
            // The centre where the button will end up, not where it is during the animation. A 40
            // by 40 button with its centre at 100, 200 gives a rectangle at 80, 180.
            const Point at = toolBar.openCenter(i);
            const Rect open = item->superview()->convertRect_toView(
                Rect::make(at.x - size.width / 2, at.y - size.height / 2, size.width, size.height), root);
            // The first button replaces the empty rectangle, which would otherwise count as a
            // place of its own in the union.
            if (menu.isEmpty()) {
                menu = open;
                continue;
            }
            const float x = std::min(menu.minX(), open.minX()), y = std::min(menu.minY(), open.minY());
            // Width and height come from the outer edges: 80, 180 and 80, 240, both 40 by 40, join
            // to 80, 180 with width 40 and height 280 - 180 = 100.
            menu = Rect::make(x, y, std::max(menu.maxX(), open.maxX()) - x, std::max(menu.maxY(), open.maxY()) - y);
        }
        QVTutorialIGCController::keepDialogBeside(menu);
    }
}

// Follows step 0 of open_menu with step 1 at the store button. Other tutorials that end a dialog
// on the bar are left alone by the test.
void QVTutorialWidgetHooks::toolBarIgcComplete(QVToolBar&)
{
    if (!QVTutorial::canRunCurrentStepForTutorial_step("open_menu", 1))
        return;
    hookSays("igcComplete (tool bar)", "show step 1 of open_menu at the store button");
    if (QVTownViewController* town = QVTownViewController::townVC())
        QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(1, town->storeButtonView(), 0);
}

// An alert's OK ends the step on show, whichever tutorial it belongs to.
void QVTutorialWidgetHooks::alertOkClicked()
{
    if (QVTutorialIGCController::isRunning())
        hookSays("tutorialOkClicked", "end the step");
    QVTutorialIGCController::dismiss();
}

// ---- the shell

void QVTutorialOverlayHooks::reset()
{
    QVTutorialIGCController::reset();
}

void QVTutorialOverlayHooks::resumeArrowAnimation()
{
    QVTutorialIGCController::resumeArrowAnimation();
}
