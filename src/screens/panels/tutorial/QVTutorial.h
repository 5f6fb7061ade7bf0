#pragma once

// The running tutorial and its step, one tracker per process. Screens ask it whether a
// tutorial may start and whether the step they would show is the current one; the
// player model keeps which tutorial runs and which are done, for the saved game.
//
//   if (QVTutorial::canStartNewTutorialForId("open_menu"))
//       QVTutorial::startNewTutorialForId("open_menu");   // step 0 now current
//   ...
//   QVTutorial::incrementTutorialStep();                    // next step, or completed
//
// Events (main thread): "qv_tutorial_completed" with the tracker as object when a
// tutorial completes; the overlay posts kTutorialStateChangedNotification with
// {kTutorialStateChangeKey: Began or Ended} around each step it shows.

#include "game/model/definitions/QVTutorialDef.h"

#include "game/model/definitions/LDefinitionProxy.h"

#include <cstdint>
#include <string>
#include <string_view>

class QVTutorial : public platform::Object {
public:
    static constexpr const char* kTutorialCompletedNotification = "qv_tutorial_completed";
    static constexpr const char* kTutorialStateChangedNotification = "RQTutorialStateChangedNotification";
    static constexpr const char* kTutorialStateChangeKey = "RQTutorialStateChangeKey";
    static constexpr const char* kTutorialStateChangeBegan = "RQTutorialStateChangeBegan";
    static constexpr const char* kTutorialStateChangeEnded = "RQTutorialStateChangeEnded";
    static constexpr const char* kIntroTutorialId = "intro_tutorial_m3";

    static Ref<QVTutorial> sharedTutorial();
    // Forgets the tracker (data reset); the next sharedTutorial() makes an idle one.
    static void resetShared();

    static bool canStartNewTutorialForId(std::string_view identifier);
    // Starts without asking canStartNewTutorialForId; step 0 becomes current.
    static void startNewTutorialForId(std::string_view identifier);
    static void incrementTutorialStep();
    static bool canRunCurrentStepForTutorial_step(std::string_view identifier, int32_t step);
    static bool isTutorialActive(std::string_view identifier);
    static bool tutorialComplete(std::string_view identifier);
    static int32_t currentStepOfShared();
    static LDefinitionProxy<QVTutorialDef> currentTutorialOfShared();
    static void resetTutorial();

    // Whether the tutorial overlay shows a step now; the overlay says so as it comes and goes.
    static bool overlayShown();
    static void setOverlayShown(bool shown);

    // The tracker
    void reset();
    void startNewTutorial();
    int32_t currentStep() const { return m_currentStep; }
    void setCurrentStep(int32_t step) { m_currentStep = step; }
    const LDefinitionProxy<QVTutorialDef>& currentTutorial() const { return m_currentTutorial; }

private:
    int32_t m_currentStep = -1;
    LDefinitionProxy<QVTutorialDef> m_currentTutorial;
};
