/*
 * Shows and ends tutorial steps over the detail panels and answers what a panel may do while one
 * runs. A panel calls in when it appears, refreshes or has a button pressed; the hook asks
 * QVTutorial where the player stands and has QVTutorialIGCController show, place or dismiss the
 * step. No state is kept here, so each call works out afresh what to show. Hooks that end a step
 * do so before they look for the next one, because that choice depends on what the tracker reports
 * afterwards.
 */
#include "screens/panels/tutorial/QVTutorialDetailHooks.h"

#include "platform/foundation/LogGroups.h"
#include "screens/panels/detail/QVAssignBusinessOwnerViewController.h"
#include "screens/panels/detail/QVBuildingDetailViewController.h"
#include "screens/panels/detail/QVPetScreens.h"
#include "screens/panels/detail/QVSellAndExpansionPopups.h"
#include "screens/panels/detail/QVTaskProgressBarView.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVViewExtensions.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <initializer_list>

using namespace platform;

namespace {

constexpr const char* kIntro = QVTutorial::kIntroTutorialId;

void hookSays(const char* hook, const std::string& what)
{
    log(LogLevel::Info, LogGroup::Tutorial, std::string("hook ") + hook + ": " + what);
}

bool introActive()
{
    return QVTutorial::isTutorialActive(kIntro);
}

// Checks the tutorial as well as the number, since every tutorial counts its steps from 0: step 3
// of another tutorial must not match the intro's step 3.
bool introAt(std::initializer_list<int32_t> steps)
{
    if (!introActive())
        return false;
    const int32_t current = QVTutorial::currentStepOfShared();
    return std::find(steps.begin(), steps.end(), current) != steps.end();
}

// Asks the tracker whether the step may be shown now. That is a different question from introAt,
// which just compares the current number.
bool introCanRun(int32_t step)
{
    return QVTutorial::canRunCurrentStepForTutorial_step(kIntro, step);
}

// Ends whatever step is showing, of the intro or of another tutorial. The log line appears only if
// one is showing, while the dismissal is asked for either way.
void endStep(const char* hook)
{
    if (QVTutorialIGCController::isRunning())
        hookSays(hook, "end the step");
    QVTutorialIGCController::dismiss();
}

// Null while the panel has no progress bar view.
View* taskButtonOf(QVBuildingDetailViewController& panel)
{
    return panel.taskProgressBarView ? panel.taskProgressBarView->taskButtonFrame() : nullptr;
}

// Does nothing for a panel without a progress bar view or without a button in it.
void setTaskButtonEnabled(QVBuildingDetailViewController& panel, bool enabled)
{
    if (QVButtonFrame* button = panel.taskProgressBarView ? panel.taskProgressBarView->taskButtonFrame() : nullptr)
        button->enableButton(enabled);
}

// The current step over the panel: the hole around its wood panel, the arrow on the task
// button's top centre.
void showOverPanel(const char* hook, QVBuildingDetailViewController& panel)
{
    const int32_t step = QVTutorial::currentStepOfShared();
    // Every refresh puts the hole back on the panel; the log says when the step first shows.
    if (!QVTutorialIGCController::isRunning())
        hookSays(hook, "show step " + std::to_string(step) + " at the task button");
    QVTutorialIGCController::runTutorialForStep(step);
    // Measured from the wood panel's present place on each call, so a refresh after a layout
    // change moves the hole along with it.
    QVTutorialIGCController::setClipRect(QVViewExtensions::convertToTutorialRect(panel.woodPanelImageView.get()));
    // The same direction, 0, goes into finding the point and into pointing the arrow; change both
    // together or the arrow will not fit its point.
    QVTutorialIGCController::pointArrowAtPoint_fromDirection(
        QVTutorialIGCController::focusPointForView_arrowDir(taskButtonOf(panel), 0), 0);
}

std::string fill(const std::string& key, const LStringTable::Replacements& replacements)
{
    return LStringTable::sharedStrings()->stringForKey_replacements(key, replacements);
}

// A building without a skin definition gives an empty name, so the text is still filled in.
std::string skinName(QVBuildingModel& building)
{
    Ref<QVSkinDef> skin = building.getSkinDef();
    return skin ? skin->name() : std::string();
}

} // namespace

// One instance serves all the panels. That works because the class has no fields; a field added to
// it would be shared between panels.
void QVTutorialDetailHooks::registerServices()
{
    Services::set<QVDetailTutorialHooks>(makeRef<QVTutorialDetailHooks>());
}

// ---- every detail panel

void QVTutorialDetailHooks::tutorialCompleteBuildingTask(QVBuildingDetailViewController& panel)
{
    // The business panel's collection leaves its step alone.
    if (dynamic_cast<QVBusinessDetailViewController*>(&panel))
        return;
    endStep("tutorialCompleteBuildingTask");
}

// Refuses the tap on the pet owner during intro steps 3, 4 and 5. At step 6, or with the intro not
// running, the answer is true.
bool QVTutorialDetailHooks::tutorialShouldAllowPetOwnerClick(QVBuildingDetailViewController&)
{
    return !introAt({ 3, 4, 5 });
}

void QVTutorialDetailHooks::tutorialPetOwnerClicked(QVBuildingDetailViewController&)
{
    endStep("tutorialPetOwnerClicked");
}

// A house always allows the boost, since steps 3 and 4 point their arrow at that very button.
// Other panels refuse it for steps 3 to 5: at step 4 the house answers true and a business false.
bool QVTutorialDetailHooks::tutorialShouldAllowTaskBoost(QVBuildingDetailViewController& panel)
{
    if (dynamic_cast<QVHousingDetailViewController*>(&panel))
        return true;
    return !introAt({ 3, 4, 5 });
}

// ---- the house's panel

bool QVTutorialDetailHooks::isHurryTutorialActive(QVHousingDetailViewController&)
{
    return introActive();
}

// Leaves the button as it is when the intro is not running; tutorialRefreshAll sets it regardless.
void QVTutorialDetailHooks::tutorialViewDidAppear(QVHousingDetailViewController& panel)
{
    if (!introActive())
        return;
    playHousingDetailTutorial(panel);
    setTaskButtonEnabled(panel, tutorialShouldAllowTaskBoost(panel));
}

void QVTutorialDetailHooks::tutorialRefreshAll(QVHousingDetailViewController& panel)
{
    playHousingDetailTutorial(panel);
    setTaskButtonEnabled(panel, tutorialShouldAllowTaskBoost(panel));
}

// Picks what the house's panel shows from the tracker alone, so it can be called again after any
// change. Steps 3 and 4 return early; 5 is tried next, and 6 only if 5 may not run.
void QVTutorialDetailHooks::playHousingDetailTutorial(QVHousingDetailViewController& panel)
{
    // A refresh that comes before the panel has appeared shows nothing. During the intro,
    // tutorialViewDidAppear comes back here.
    if (!panel.didViewAppear())
        return;
    const int32_t current = QVTutorial::currentStepOfShared();
    if (QVTutorial::currentTutorialOfShared() && (current == 3 || current == 4)) {
        showOverPanel("playHousingDetailTutorial", panel);
        return;
    }
    if (introCanRun(5)) {
        hookSays("playHousingDetailTutorial", "show step 5 with the house's panel as target");
        QVTutorialIGCController::runTutorialForStep_withTarget(5, &panel);
    } else if (introCanRun(6)) {
        hookSays("playHousingDetailTutorial", "back to the town");
        // Step 6 shows nothing on this panel; the delegate is asked to leave it. Without a
        // delegate the panel stays open.
        if (QVBuildingDetailVCDelegate* delegate = panel.delegate())
            delegate->switchToDefaultState();
    }
}

// Only steps 3 and 4 are ended by the boost. At step 5 the dialog is not dismissed, and the call
// below merely looks again at what is due.
void QVTutorialDetailHooks::tutorialTaskBoostRequested(QVHousingDetailViewController& panel)
{
    if (introAt({ 3, 4 }))
        endStep("tutorialTaskBoostRequested");
    playHousingDetailTutorial(panel);
}

// Step 3 alone keeps the panel open; from step 4 on it may be closed.
bool QVTutorialDetailHooks::tutorialCanCloseHousingDetailView(QVHousingDetailViewController&)
{
    return !introAt({ 3 });
}

// The step is ended first, so that the last call chooses from the tracker's state after the
// dismissal.
void QVTutorialDetailHooks::tutorialUpgradeToDreamHouse(QVHousingDetailViewController& panel)
{
    endStep("tutorialUpgradeToDreamHouse");
    setTaskButtonEnabled(panel, true);
    playHousingDetailTutorial(panel);
}

// Looks again once a step's dialog is done: if 5 may no longer run and 6 may, this is where the
// player is sent back to the town.
void QVTutorialDetailHooks::igcComplete(QVHousingDetailViewController& panel)
{
    playHousingDetailTutorial(panel);
}

std::optional<std::string> QVTutorialDetailHooks::replacementStringForString(
    QVHousingDetailViewController& panel, const std::string& key)
{
    QVHousingModel& house = panel.housing();
    // An empty house puts an empty string in place of the pet's name.
    Ref<QVPetModel> occupant = house.occupant();
    return fill(key,
        { { "pet.name", Value(occupant ? occupant->name() : std::string()) },
            { "house.name", Value(skinName(house)) } });
}

// ---- the business's panel

bool QVTutorialDetailHooks::isInAppropriateTutorialHousingState()
{
    return introCanRun(14) || introAt({ 13 });
}

void QVTutorialDetailHooks::playBusinessDetailTutorial(QVBusinessDetailViewController& panel)
{
    // Both conditions are needed: the panel must be on screen, and the intro must have reached the
    // business's steps. Otherwise any refresh of a business would bring up the overlay.
    if (!panel.didViewAppear() || !isInAppropriateTutorialHousingState())
        return;
    showOverPanel("playHousingDetailTutorial", panel);
}

void QVTutorialDetailHooks::tutorialViewDidAppear(QVBusinessDetailViewController& panel)
{
    playBusinessDetailTutorial(panel);
}

void QVTutorialDetailHooks::tutorialRefreshAll(QVBusinessDetailViewController& panel)
{
    playBusinessDetailTutorial(panel);
    setTaskButtonEnabled(panel, tutorialShouldHandleChangeOwnerClick(panel));
}

bool QVTutorialDetailHooks::isHurryTutorialActive(QVBusinessDetailViewController&)
{
    return introActive();
}

// Unlike the house's version, this ends the step at any point of the intro, and does nothing
// outside it.
void QVTutorialDetailHooks::tutorialTaskBoostRequested(QVBusinessDetailViewController& panel)
{
    if (!introActive())
        return;
    endStep("tutorialTaskBoostRequested");
    playBusinessDetailTutorial(panel);
}

// During the intro the owner can be changed only after step 14: at 14 the answer is false, at 15,
// the picker's step, true. Without the intro it is always true.
bool QVTutorialDetailHooks::tutorialShouldHandleChangeOwnerClick(QVBusinessDetailViewController&)
{
    if (introActive())
        return QVTutorial::currentStepOfShared() > 14;
    return true;
}

void QVTutorialDetailHooks::tutorialChangeOwnerClicked(QVBusinessDetailViewController& panel)
{
    endStep("tutorialChangeOwnerClicked");
    playBusinessDetailTutorial(panel);
}

// The panel must stay open while step 13 or 14 may run, since both are shown over it.
bool QVTutorialDetailHooks::tutorialCanCloseBusinessDetailView(QVBusinessDetailViewController&)
{
    return !(introCanRun(13) || introCanRun(14));
}

// ---- the owner picker

void QVTutorialDetailHooks::tutorialRun(QVAssignBusinessOwnerViewController& picker)
{
    // The picker can also be opened outside the intro, and then nothing is shown.
    if (!introCanRun(15))
        return;
    hookSays("tutorialRun", "show step 15 with the owner picker as target");
    QVTutorialIGCController::runTutorialForStep_withTarget(15, &picker);
}

void QVTutorialDetailHooks::igcComplete(QVAssignBusinessOwnerViewController& picker)
{
    highlightDreamPet(picker);
}

// Finds the list cell of the dream owner and points step 16 at it. The pet's place in petList() is
// used as the cell's index, so the head list must keep the same order: the third pet is cell 2.
void QVTutorialDetailHooks::highlightDreamPet(QVAssignBusinessOwnerViewController& picker)
{
    if (!introCanRun(16))
        return;
    // Stays null if there is no dream owner, the pet is not in the list or the list view is
    // missing. The step is shown even so, without a view to focus on.
    View* cell = nullptr;
    if (QVPetModel* owner = picker.dreamOwner()) {
        const std::vector<Ref<QVPetModel>>& pets = picker.petList();
        auto found
            = std::find_if(pets.begin(), pets.end(), [owner](const Ref<QVPetModel>& p) { return p.get() == owner; });
        if (found != pets.end() && picker.petHeadListView)
            cell = picker.petHeadListView->activeCellForIndex(int32_t(found - pets.begin()));
    }
    hookSays("highlightDreamPet", "show step 16 full screen at the dream owner's head");
    QVTutorialIGCController::runFullScreenTutorialForStep_focusView_arrowDirection(
        QVTutorial::currentStepOfShared(), cell, 0);
}

// Owner, definition and business may each be missing. Names then become empty strings, and without
// a definition the pronoun is asked for as not male.
std::optional<std::string> QVTutorialDetailHooks::replacementStringForString(
    QVAssignBusinessOwnerViewController& picker, const std::string& key)
{
    QVPetModel* owner = picker.dreamOwner();
    Ref<QVPetDef> def = owner ? owner->petDef() : nullptr;
    QVBusinessModel* business = picker.business();
    return fill(key,
        { { "pet.name", Value(owner ? owner->name() : std::string()) },
            { "business.name", Value(business ? skinName(*business) : std::string()) },
            { "gender_pronoun_objective",
                Value(QVGameUtilities::genderPronoun_type(def && def->isMale(), "objective")) } });
}

// ---- the pet delight screen and the expansion popup

void QVTutorialDetailHooks::tutorialViewDidAppear(QVPetDelightViewController&)
{
    // Two separate tests on purpose: a tutorial started here has step 0 current and passes the
    // second, and so can one that was started earlier and still stands at step 0.
    if (QVTutorial::canStartNewTutorialForId("delight"))
        QVTutorial::startNewTutorialForId("delight");
    if (QVTutorial::canRunCurrentStepForTutorial_step("delight", 0)) {
        hookSays("tutorialViewDidAppear (pet delight)", "show step 0 of delight");
        QVTutorialIGCController::runTutorialForStep(0);
    }
}

void QVTutorialDetailHooks::tutorialViewDidAppear(QVExpansionConfirmVC&)
{
    // Works like the delight screen above: start if allowed, then show step 0 if it is the current
    // one, whether or not it was started just now.
    if (QVTutorial::canStartNewTutorialForId("expansion_dream"))
        QVTutorial::startNewTutorialForId("expansion_dream");
    if (QVTutorial::canRunCurrentStepForTutorial_step("expansion_dream", 0)) {
        hookSays("tutorialViewDidAppear (expansion)", "show step 0 of expansion_dream");
        QVTutorialIGCController::runTutorialForStep(0);
    }
}
