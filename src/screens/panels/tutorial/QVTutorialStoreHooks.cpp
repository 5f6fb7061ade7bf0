/*
 * Picks the tutorial step due in the store or its item popup and has the overlay show it, at the
 * focus item's cell or at the popup's price. QVTutorial's tracker decides what is due; the hooks
 * keep no state of their own. A tap on buy or on the price dismisses the shown step, which moves
 * the tracker on for the next hook to read. The step shown can be one ahead of the tracker: the
 * intro at 9 shows 10 at the cell, and at 10 shows 10 again in the popup.
 */
#include "screens/panels/tutorial/QVTutorialStoreHooks.h"

#include "platform/foundation/LogGroups.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"

#include "screens/store/QVStoreItemInfoViewController.h"
#include "screens/store/QVStoreViewController.h"
#include "screens/store/QVStoreViews.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <optional>

using namespace platform;

namespace {

constexpr const char* kIntro = QVTutorial::kIntroTutorialId;

void hookSays(const char* hook, const std::string& what)
{
    log(LogLevel::Info, LogGroup::Tutorial, std::string("hook ") + hook + ": " + what);
}

bool canRun(const char* tutorial, int32_t step)
{
    return QVTutorial::canRunCurrentStepForTutorial_step(tutorial, step);
}

bool dreamTutorialCanRun(int32_t step)
{
    return canRun("decorate_dream", step) || canRun("move_in_dream", step);
}

} // namespace

void QVTutorialStoreHooks::registerServices()
{
    Services::set<QVStoreTutorialHooks>(makeRef<QVTutorialStoreHooks>());
}

void QVTutorialStoreHooks::tutorialViewDidAppear(QVStoreViewController& store)
{
    if (dreamTutorialCanRun(0)) {
        hookSays("tutorialViewDidAppear (store)", "show step 0 with the store as target");
        QVTutorialIGCController::runTutorialForStep_withTarget(0, &store);
    } else if (canRun("open_menu", 2)) {
        // The hint is passed over only when a list exists and expects at most one page; without a
        // list the step is shown.
        QVStoreItemListView* list = store.itemListView();
        if (list && list->numExpectedPages() <= 1) {
            // Nothing to swipe through: the hint would be wrong, so it is passed over.
            hookSays("tutorialViewDidAppear (store)", "one page only: pass over step 2 of open_menu");
            // Step 2 is not shown on this path, so no dismiss will advance the tracker; it is
            // moved on directly.
            QVTutorial::incrementTutorialStep();
            runHighlightTutorial(store);
            return;
        }
        hookSays("tutorialViewDidAppear (store)", "show step 2 of open_menu with the store as target");
        QVTutorialIGCController::runTutorialForStep_withTarget(2, &store);
    } else {
        runHighlightTutorial(store);
    }
}

// Once a dream tutorial's step 0 has ended the tracker stands at 1, so the lookup shows step 2 at
// the focus item's cell.
void QVTutorialStoreHooks::igcComplete(QVStoreViewController& store)
{
    runHighlightTutorial(store);
}

void QVTutorialStoreHooks::runHighlightTutorial(QVStoreViewController& store)
{
    std::optional<int32_t> step;
    if (canRun(kIntro, 9))
        step = 10;
    else if (canRun("buy_soulmate_tutorial_m3", 0))
        step = 0;
    else if (dreamTutorialCanRun(1))
        step = 2;
    if (!step)
        return;
    // Without a list, or with an index below zero, the cell stays null and the step is still
    // shown.
    QVStoreItemListView* list = store.itemListView();
    View* cell = nullptr;
    if (list) {
        const int32_t index = list->indexOfItemWithIdentifier(store.focusItemIdentifier());
        if (index >= 0)
            cell = list->activeCellForIndex(index);
    }
    hookSays("runHighlightTutorial",
        "show step " + std::to_string(*step) + " at the cell of " + store.focusItemIdentifier());
    QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(*step, cell, 0);
    // Moved off the cell, the dialog leaves the category tabs free (on the tablet the
    // place below the cell is over them).
    QVTutorialIGCController::keepDialogOffView(store.categoryListView());
    if (list)
        list->setScrollEnabled(false);
}

void QVTutorialStoreHooks::tutorialBuyClicked(QVStoreViewController& store)
{
    // Asked before dismiss, which advances the tracker: afterwards the step would no longer be 0
    // and the list that runHighlightTutorial held still would stay so.
    if (QVTutorial::isTutorialActive("buy_soulmate_tutorial_m3") && QVTutorial::currentStepOfShared() == 0)
        if (QVStoreItemListView* list = store.itemListView())
            list->setScrollEnabled(true);
    if (QVTutorialIGCController::isRunning())
        hookSays("tutorialBuyClicked", "end the step");
    QVTutorialIGCController::dismiss();
}

void QVTutorialStoreHooks::tutorialSetupView(QVStoreItemInfoViewController& popup)
{
    std::optional<int32_t> step;
    if (canRun(kIntro, 10))
        step = 10;
    else if (dreamTutorialCanRun(2))
        step = 2;
    if (!step)
        return;
    // A full-screen step's hole lets every touch through, so the popup's own close controls have
    // to be hidden while the price is to be tapped.
    if (popup.closeButton)
        popup.closeButton->setHidden(true);
    if (popup.closeFrame)
        popup.closeFrame->setHidden(true);
    hookSays("tutorialSetupView", "show step " + std::to_string(*step) + " full screen at the price");
    QVTutorialIGCController::runFullScreenTutorialForStep_focusView_arrowDirection(*step, popup.priceFrame.get(), 2);
}

void QVTutorialStoreHooks::tutorialPriceFrameClicked(QVStoreItemInfoViewController&)
{
    // Dismiss does nothing when no step is shown, so this check serves the log alone.
    if (QVTutorialIGCController::isRunning())
        hookSays("tutorialPriceFrameClicked", "end the step");
    QVTutorialIGCController::dismiss();
}
