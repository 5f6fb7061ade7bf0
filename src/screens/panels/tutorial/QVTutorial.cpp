/*
 * Runs one tutorial at a time through a shared tracker that holds the current definition and a
 * step number. Starting records the tutorial on the local player, loads it from there into the
 * tracker and moves to step 0. Each increment then goes one step on until the steps run out, when
 * the player's tutorial is completed, the tracker is cleared and a notification goes out. The
 * static queries read this same state, together with an overlay flag that holds steps back while
 * it is set.
 */
#include "screens/panels/tutorial/QVTutorial.h"

#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/LogGroups.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/UserDefaults.h"

#include <malloc.h>

namespace {

// Main thread only, like every screen.
struct TutorialState {
    Ref<QVTutorial> shared;
    bool overlayShown = false;
};

TutorialState& tutorialState()
{
    static platform::SharedSlot<TutorialState> state;
    return state.value();
}

} // namespace

Ref<QVTutorial> QVTutorial::sharedTutorial()
{
    TutorialState& state = tutorialState();
    if (!state.shared)
        state.shared = makeRef<QVTutorial>();
    return state.shared;
}

// Drops the tracker and the overlay flag together; the next sharedTutorial call makes a new
// tracker, while a reference held elsewhere keeps the old one alive.
void QVTutorial::resetShared()
{
    tutorialState() = TutorialState {};
}

bool QVTutorial::canStartNewTutorialForId(std::string_view identifier)
{
    if (platform::UserDefaults::standardUserDefaults()->boolForKey("disable_tutorials"))
        return false;
    Ref<QVTutorialDef> tutorial = QVTutorialDef::proxyWithIdentifier(std::string(identifier)).get();
    if (!tutorial->isEnabled())
        return false;
    if (tutorialComplete(identifier))
        return false;
    return !sharedTutorial()->currentTutorial();
}

void QVTutorial::startNewTutorialForId(std::string_view identifier)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    QV_ASSERT(player, "no local player to start a tutorial for");
    // The order matters: the tracker reads the tutorial's id back from the player, and its reset
    // leaves the step at -1, so the increment lands on step 0 and reports its view.
    player->startTutorialForKey(std::string(identifier));
    sharedTutorial()->startNewTutorial();
    incrementTutorialStep();
}

void QVTutorial::incrementTutorialStep()
{
    Ref<QVTutorial> tracker = sharedTutorial();
    if (!tracker->currentTutorial())
        return;
    tracker->m_currentStep += 1;
    Ref<QVTutorialDef> tutorial = tracker->currentTutorial().get();
    platform::log(platform::LogLevel::Info, LogGroup::Tutorial,
        tutorial->definitionIdentifier() + " advances to step " + std::to_string(tracker->m_currentStep));
    // With three steps, the calls give 0, 1 and 2 and report a view each; the next gives 3, which
    // is past the end, and goes on to completion.
    if (static_cast<size_t>(tracker->m_currentStep) < tutorial->steps().size()) {
        Ref<QVTutorialStepDef> step = tutorial->tutorialDefForStep(tracker->m_currentStep);
        QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source("Tutorial", "View",
            platform::stringWithFormat("%d", tracker->m_currentStep), step->definitionIdentifier(), "",
            tutorial->definitionIdentifier(), "", "");
        return;
    }
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->completeCurrentTutorial();
        player->markDirty();
    }
    platform::log(platform::LogLevel::Info, LogGroup::Tutorial, tutorial->definitionIdentifier() + " completed");
    // Cleared before the notification, so that an observer finds no tutorial running and
    // canStartNewTutorialForId no longer refuses on that account.
    tracker->reset();
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        kTutorialCompletedNotification, Ref<platform::Object>(tracker));
    // The heap keeps the freed pages of the screens the tutorial led through wherever a
    // live block sits above them: given back to the system once, here, so that a new town
    // holds less that a town loaded from its save does not.
    ::malloc_trim(0);
}

bool QVTutorial::canRunCurrentStepForTutorial_step(std::string_view identifier, int32_t step)
{
    return !overlayShown() && isTutorialActive(identifier) && step == sharedTutorial()->currentStep();
}

bool QVTutorial::isTutorialActive(std::string_view identifier)
{
    const LDefinitionProxy<QVTutorialDef>& running = sharedTutorial()->currentTutorial();
    return running && running.definitionIdentifier() == identifier;
}

bool QVTutorial::tutorialComplete(std::string_view identifier)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Without a local player nothing counts as complete.
    return player && player->completedTutorials().find(identifier) != nullptr;
}

int32_t QVTutorial::currentStepOfShared()
{
    return sharedTutorial()->currentStep();
}

LDefinitionProxy<QVTutorialDef> QVTutorial::currentTutorialOfShared()
{
    return sharedTutorial()->currentTutorial();
}

void QVTutorial::resetTutorial()
{
    sharedTutorial()->reset();
}

bool QVTutorial::overlayShown()
{
    return tutorialState().overlayShown;
}

void QVTutorial::setOverlayShown(bool shown)
{
    tutorialState().overlayShown = shown;
}

// Clears only the tracker: the id kept on the player is untouched, so startNewTutorial can load
// that tutorial again, from its first step.
void QVTutorial::reset()
{
    m_currentStep = -1;
    m_currentTutorial = {};
}

void QVTutorial::startNewTutorial()
{
    reset();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (player && !player->currentTutorialId().empty())
        m_currentTutorial = QVTutorialDef::proxyWithIdentifier(player->currentTutorialId());
}
