/*
 * Moves the tutorials along as the player uses the train screen, books and collects trips, and
 * works through the pet book. Each hook asks QVTutorial which tutorial and step is current, then
 * shows or dismisses a step through QVTutorialIGCController. The step number is shared by all
 * tutorials, so a hook tied to one step checks the tutorial id as well. In the pet book, pointing
 * at a row takes two stages: one hook starts an animated scroll, and the hook for the end of that
 * scroll shows the step. Further hooks fill pet and trip details into the tutorial texts.
 */
#include "screens/travel/tutorial/QVTutorialTravelHooks.h"

#include "platform/foundation/LogGroups.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"
#include "screens/travel/dreams/QVDreamCompleteViewController.h"
#include "screens/travel/petbook/QVPetBookVC.h"
#include "screens/travel/trains/QVTrainCell.h"
#include "screens/travel/trains/QVTrainState.h"
#include "screens/travel/trains/QVTrainViewController.h"

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTrackModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "screens/town/QVTownViewController.h"
#include "view/widgets/QVViewExtensions.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

using namespace platform;

namespace {

constexpr const char* kIntro = QVTutorial::kIntroTutorialId;
// The section comes first, then the row counted from 0, so the second dream is row 1 of the dream
// section.
constexpr IndexPath kFirstDreamRow { QVPetBookVC::DreamSection, 0 };
constexpr IndexPath kSecondDreamRow { QVPetBookVC::DreamSection, 1 };
constexpr IndexPath kRewardRow { QVPetBookVC::RewardSection, 0 };

// Gives lines such as "hook igcComplete (trains): show step 1 at the train cell", so a log can be
// followed from hook to hook.
void hookSays(const char* hook, const std::string& what)
{
    log(LogLevel::Info, LogGroup::Tutorial, std::string("hook ") + hook + ": " + what);
}

bool canRun(const char* tutorial, int32_t step)
{
    return QVTutorial::canRunCurrentStepForTutorial_step(tutorial, step);
}

// Both halves are needed: train_intro and train_journey each have a step 1, so the number alone
// does not tell which one is on screen.
bool activeAt(const char* tutorial, int32_t step)
{
    return QVTutorial::isTutorialActive(tutorial) && QVTutorial::currentStepOfShared() == step;
}

// The running check only decides whether a line is logged; the dismissal is requested either way,
// so calling this twice for one step is expected.
void endStep(const char* hook)
{
    if (QVTutorialIGCController::isRunning())
        hookSays(hook, "end the step");
    QVTutorialIGCController::dismiss();
}

// Starts the tutorial without showing a step itself, unlike the train hooks, which go on to run
// step 0.
void startIfItCan(const char* tutorial, const char* hook)
{
    if (!QVTutorial::canStartNewTutorialForId(tutorial))
        return;
    hookSays(hook, std::string("start ") + tutorial);
    QVTutorial::startNewTutorialForId(tutorial);
}

// The current step with the hole around a train cell and the arrow on its cycle view.
void showAtTrainCell(const char* hook, View* item)
{
    // The cast gives null for a missing item or a view of another class, hence the check before
    // cycleView() is read below.
    auto* cell = dynamic_cast<QVTrainCell*>(item);
    // The step comes from the shared state, so the same code serves both train tutorials that
    // trainStepOneCanRun lets through.
    const int32_t step = QVTutorial::currentStepOfShared();
    hookSays(hook, "show step " + std::to_string(step) + " at the train cell");
    QVTutorialIGCController::runTutorialForStep(step);
    QVTutorialIGCController::setClipRect(QVViewExtensions::convertToTutorialRect(cell));
    QVTutorialIGCController::pointArrowAtPoint_fromDirection(
        QVTutorialIGCController::focusPointForView_arrowDir(cell ? cell->cycleView() : nullptr, 0), 0);
}

// Step 1 of either train tutorial points at a train cell. Both igcComplete hooks share this test
// and differ only in which cell they pick.
bool trainStepOneCanRun()
{
    return canRun("train_journey", 1) || canRun("train_intro", 1);
}

// Returns a reference, so the book's table view must already exist when this is called.
TableView& dreamList(QVPetBookVC& book)
{
    return *book.book().selectedPetDreamsTableView;
}

// Turning scrolling off keeps the player from dragging the row away while the tutorial points at
// it. The scroll is animated, and its end leads to tutorialScrollViewDidEndScrollingAnimation.
// Scrolling stays off until step 8 in tutorialHandleDreamCollectionClick turns it back on.
void scrollDreamListTo(QVPetBookVC& book, IndexPath row)
{
    TableView& list = dreamList(book);
    list.setScrollEnabled(false);
    list.scrollToRowAtIndexPath_atScrollPosition_animated(row, TableViewScrollPosition::Middle, true);
}

std::string petName(const QVPetModel* pet)
{
    return pet ? pet->name() : std::string();
}

// A null pet or a pet without a definition counts as not male, so a pronoun is still asked for.
std::string pronoun(const QVPetModel* pet, const char* type)
{
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    return QVGameUtilities::genderPronoun_type(def && def->isMale(), type);
}

} // namespace

void QVTutorialTravelHooks::registerServices()
{
    Services::set<QVTravelTutorialHooks>(makeRef<QVTutorialTravelHooks>());
}

// ---- the train screen

void QVTutorialTravelHooks::tutorialViewDidAppear(QVTrainViewController& screen, bool missionToActivate)
{
    if (QVTutorial::canStartNewTutorialForId("train_intro")) {
        // Started even when it is about to be skipped, because completeCurrentTutorial takes no id
        // and works on whichever tutorial is current.
        QVTutorial::startNewTutorialForId("train_intro");
        if (missionToActivate) {
            // A trip booked from elsewhere: the station's introduction counts as seen.
            hookSays("tutorialViewDidAppear (trains)", "train_intro completed without showing it");
            if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
                player->completeCurrentTutorial();
            // Runs with or without a local player, so the skipped tutorial is cleared before the
            // next check asks whether another one can start.
            QVTutorial::resetTutorial();
        } else {
            hookSays("tutorialViewDidAppear (trains)", "start train_intro, show step 0 with the station as target");
            QVTutorialIGCController::runTutorialForStep_withTarget(0, &screen);
        }
    }
    // A separate check, not an alternative to the one above: both are made each time the screen
    // appears.
    if (QVTutorial::canStartNewTutorialForId("do_more_train_journeys_m3")) {
        hookSays("tutorialViewDidAppear (trains)", "start do_more_train_journeys_m3, show step 0");
        QVTutorial::startNewTutorialForId("do_more_train_journeys_m3");
        QVTutorialIGCController::runTutorialForStep(0);
    }
}

void QVTutorialTravelHooks::igcComplete(QVTrainViewController& screen)
{
    // Step 1 follows here once the introduction on this screen is done; the first train cell is
    // the target, whichever train it holds.
    if (trainStepOneCanRun())
        showAtTrainCell("igcComplete (trains)", screen.activeItemForIndex(0));
}

// ---- the station's trips

void QVTutorialTravelHooks::tutorialStartMissionClicked(QVMissionTrainState&)
{
    if (activeAt("train_intro", 1))
        endStep("tutorialStartMissionClicked");
}

void QVTutorialTravelHooks::tutorialMissionGoClicked(QVMissionTrainState& state, QVTrackModel& track)
{
    // Leaving here also skips the text and the overlay, so the trip then goes ahead without any
    // tutorial step.
    if (!QVTutorial::canStartNewTutorialForId("train_journey"))
        return;
    hookSays("tutorialMissionGoClicked", "start train_journey, show step 0 with the track as context");
    QVTutorial::startNewTutorialForId("train_journey");
    // The track goes along as context because the follow-up needs it: its index finds the train
    // cell, and its passenger fills the placeholders in the text.
    QVTutorialIGCController::runTutorialForStep_withTarget_context(0, &state, Ref<Object>(&track));
}

void QVTutorialTravelHooks::igcComplete(QVMissionTrainState& state, QVTrackModel& track)
{
    if (!trainStepOneCanRun())
        return;
    // Without a delegate there is no cell to look up, and a null item is passed on. With one, a
    // track index of 2 asks for the active item at index 2.
    QVTrainStateDelegate* station = state.trainStateDelegate();
    showAtTrainCell("igcComplete (trip)", station ? station->activeItemForIndex(int32_t(track.trackIndex())) : nullptr);
}

std::optional<std::string> QVTutorialTravelHooks::replacementStringForString_context(
    QVMissionTrainState&, const std::string& key, QVTrackModel& track)
{
    // Each link from track to destination may be missing, and what lies behind it is then null
    // too. A passenger without a mission still fills "pet.name" while "vacation.name" becomes an
    // empty string, so the text is produced in every case.
    Ref<QVTrainModel> train = track.train();
    Ref<QVPetModel> passenger = train ? train->passenger() : nullptr;
    Ref<QVPetCourierMission> mission = passenger ? passenger->courierMission() : nullptr;
    Ref<QVCourierMissionDef> destination = mission ? mission->missionDef() : nullptr;
    return LStringTable::sharedStrings()->stringForKey_replacements(key,
        { { "pet.name", Value(petName(passenger.get())) },
            { "vacation.name", Value(destination ? destination->destinationName() : std::string()) },
            { "gender_pronoun_possessive", Value(pronoun(passenger.get(), "possessive")) } });
}

bool QVTutorialTravelHooks::tutorialHurryForFree(QVMissionTrainState&)
{
    // Holds for the whole of train_journey and not just for the step that points at the hurry, so
    // the step number is not checked.
    return QVTutorial::isTutorialActive("train_journey");
}

void QVTutorialTravelHooks::tutorialMissionReady(QVMissionTrainState&)
{
    // The hurry hint is over once the trip is back: it must not stay over the collect.
    if (activeAt("train_journey", 1) && QVTutorialIGCController::isRunning())
        endStep("tutorialMissionReady");
}

void QVTutorialTravelHooks::tutorialCollectClicked(QVMissionTrainState&)
{
    // The hint may already be gone if tutorialMissionReady dismissed it; endStep then dismisses
    // again without logging.
    if (activeAt("train_journey", 1))
        endStep("tutorialCollectClicked");
}

void QVTutorialTravelHooks::tutorialMissionComplete(QVMissionTrainState&)
{
    if (!activeAt("train_journey", 2))
        return;
    hookSays("tutorialMissionComplete", "advance train_journey, back to the town");
    // The step is advanced before the town is switched, so code that runs during the switch no
    // longer finds step 2.
    QVTutorial::incrementTutorialStep();
    if (QVTownViewController* town = QVTownViewController::townVC())
        town->switchToDefaultState();
}

// ---- the pet book

bool QVTutorialTravelHooks::tutorialViewDidAppear(QVPetBookVC& book)
{
    // True tells the caller that a tutorial scroll was started; false means the list was left
    // alone. Steps 2 and 7 both need the first dream row in view.
    if (canRun(kIntro, 2) || canRun(kIntro, 7)) {
        hookSays("tutorialViewDidAppear (pet book)", "scroll to the first dream");
        scrollDreamListTo(book, kFirstDreamRow);
        return true;
    }
    if (canRun(kIntro, 18)) {
        hookSays("tutorialViewDidAppear (pet book)", "scroll to the second dream");
        scrollDreamListTo(book, kSecondDreamRow);
        return true;
    }
    return false;
}

void QVTutorialTravelHooks::tutorialScrollViewDidEndScrollingAnimation(QVPetBookVC& book, ScrollView& list)
{
    // Scroll views other than the selected pet's dream list can end an animation too; those must
    // not bring up a step.
    if (&list != book.book().selectedPetDreamsTableView.get())
        return;
    if (canRun(kIntro, 2) || canRun(kIntro, 7)) {
        hookSays("tutorialScrollViewDidEndScrollingAnimation", "show step 2 at the first dream");
        QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(
            2, dreamList(book).cellForRowAtIndexPath(kFirstDreamRow), 0);
    } else if (activeAt(kIntro, 19)) {
        // Reached after the scroll, or directly from tutorialHandleDreamCompleteClicked when the
        // reward row was already in view.
        hookSays("tutorialScrollViewDidEndScrollingAnimation", "show step 19 at the reward row");
        QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(
            19, dreamList(book).cellForRowAtIndexPath(kRewardRow), 0);
    }
}

void QVTutorialTravelHooks::tutorialHandleStartDreamClick(QVPetBookVC&)
{
    endStep("tutorialHandleStartDreamClick");
}

void QVTutorialTravelHooks::tutorialHandleDreamCollectionClick(QVPetBookVC& book)
{
    if (!QVTutorial::isTutorialActive(kIntro))
        return;
    // The overlay goes first, whatever the step; only steps 18 and 8 have something to follow.
    endStep("tutorialHandleDreamCollectionClick");
    const int32_t step = QVTutorial::currentStepOfShared();
    if (step == 18) {
        hookSays("tutorialHandleDreamCollectionClick", "advance past step 18");
        // Leads from step 18 to 19, the step that tutorialHandleDreamCompleteClicked and
        // tutorialMoveInSoulmateClicked expect.
        QVTutorial::incrementTutorialStep();
    } else if (step == 8) {
        hookSays("tutorialHandleDreamCollectionClick", "show step 8 with the pet book as target");
        QVTutorialIGCController::runTutorialForStep_withTarget(8, &book);
        // Gives back the scrolling that scrollDreamListTo turned off, so the player can move
        // through the list again.
        dreamList(book).setScrollEnabled(true);
    }
}

void QVTutorialTravelHooks::tutorialMoveInSoulmateClicked(QVPetBookVC&)
{
    // Step 19 is the one at the reward row; a move-in click at another time leaves the tutorial as
    // it is.
    if (!activeAt(kIntro, 19))
        return;
    endStep("tutorialMoveInSoulmateClicked");
    // The soulmate's tutorial follows the intro's last step even when it was seen before.
    hookSays("tutorialMoveInSoulmateClicked", "start buy_soulmate_tutorial_m3");
    QVTutorial::startNewTutorialForId("buy_soulmate_tutorial_m3");
}

bool QVTutorialTravelHooks::tutorialHandleDreamCompleteClicked(QVPetBookVC& book)
{
    // False means the intro plays no part in this click. From here on the hook answers true,
    // whether it scrolls or not.
    if (!QVTutorial::isTutorialActive(kIntro))
        return false;
    QV_ASSERT(QVTutorial::currentStepOfShared() == 19, "Unexpected tutorial state!");
    TableView& list = dreamList(book);
    list.setScrollEnabled(false);
    // A row already in place needs no scroll, and without an animation no end would be reported.
    // The handler is therefore called directly; otherwise it runs when the scroll below finishes.
    if (isTutorialIndexPathFullyVisible(book, kRewardRow)) {
        tutorialScrollViewDidEndScrollingAnimation(book, list);
    } else {
        hookSays("tutorialHandleDreamCompleteClicked", "scroll to the reward row");
        list.scrollToRowAtIndexPath_atScrollPosition_animated(kRewardRow, TableViewScrollPosition::Middle, true);
    }
    return true;
}

bool QVTutorialTravelHooks::isTutorialIndexPathFullyVisible(QVPetBookVC& book, IndexPath indexPath)
{
    TableView& list = dreamList(book);
    // A row without a cell at the moment counts as not visible, which makes the caller scroll to
    // it.
    TableViewCell* cell = list.cellForRowAtIndexPath(indexPath);
    View* parent = list.superview();
    if (!cell || !parent)
        return false;
    // The row in the coordinates of a view laid over the list's frame.
    Ref<View> over = makeRef<View>(list.frame());
    // The list's own coordinates move with its content, so the row is measured against a still
    // view with the same frame. That view must share the parent for the conversion to work, and it
    // is removed as soon as the row has been measured.
    parent->addSubview(*over);
    const Rect row = cell->convertRect_toView(cell->bounds(), over.get());
    over->removeFromSuperview();
    const float height = list.frame().size.height;
    // With a list 400 high, a row 80 high passes at y 300, since it ends at 380. It fails at y
    // 350, where it would end at 430, and at y -10, where its top is cut off.
    return row.origin.y >= 0 && row.origin.y < height && row.origin.y + row.size.height <= height;
}

// This and the next three hooks differ only in the tutorial id; startIfItCan leaves the tutorial
// alone when QVTutorial says it cannot start.
void QVTutorialTravelHooks::startDecorTutorial(QVPetBookVC&)
{
    startIfItCan("decorate_dream", "startDecorTutorial");
}

void QVTutorialTravelHooks::startMoveInTutorial(QVPetBookVC&)
{
    startIfItCan("move_in_dream", "startMoveInTutorial");
}

void QVTutorialTravelHooks::startExpansionTutorial(QVPetBookVC&)
{
    startIfItCan("expansion_dream", "startExpansionTutorial");
}

void QVTutorialTravelHooks::startCollectTutorial(QVPetBookVC&)
{
    startIfItCan("collect_dream", "startCollectTutorial");
}

bool QVTutorialTravelHooks::introTutorialRunning(QVPetBookVC&)
{
    return QVTutorial::isTutorialActive(kIntro);
}

std::optional<std::string> QVTutorialTravelHooks::replacementStringForString(QVPetBookVC& book, const std::string& key)
{
    // With no pet selected the key is still looked up, with a null value in place of the
    // replacements.
    QVPetModel* pet = book.selectedPet();
    return LStringTable::sharedStrings()->stringForKey_dataSource(
        key, pet ? pet->standardPetLocalizationReplacements() : Value());
}

// ---- the dream-complete screen

std::optional<std::string> QVTutorialTravelHooks::replacementStringForString(
    QVDreamCompleteViewController& screen, const std::string& key)
{
    // Uses the same two pet placeholders as the trip texts, but no "vacation.name", so a text for
    // this screen cannot rely on that one.
    const QVPetModel* pet = screen.pet().get();
    return LStringTable::sharedStrings()->stringForKey_replacements(key,
        { { "pet.name", Value(petName(pet)) }, { "gender_pronoun_possessive", Value(pronoun(pet, "possessive")) } });
}
