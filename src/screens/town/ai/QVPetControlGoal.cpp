/*
 * Keeps a pet in an endless happy idle and swaps in a timed dance or idle when a control request
 * arrives. buildSteps() queues the endless idle, handleControlRequest() resets the sequence with
 * the requested goal, and isinInfiniteIdle() tells the two apart by their idle time. A wish to
 * leave, kept in m_exitWhenReady, is granted only in the endless idle, so a timed request is
 * played out first.
 */
#include "screens/town/ai/QVPetControlGoal.h"

#include "base/core/LLogMacro.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/definitions/QVEmoteDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

QVPetControlGoal::QVPetControlGoal() = default;

void QVPetControlGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    addStep(QVIdleGoal::infinitePetIdleGoal());
}

bool QVPetControlGoal::isinInfiniteIdle()
{
    QVIdleGoal* idle = subGoalOfClass<QVIdleGoal>();
    // A requested idle of 5 seconds is a QVIdleGoal too, so the class alone is not enough; only
    // the time of -1 marks the resting state.
    return idle && idle->isInfiniteIdle();
}

void QVPetControlGoal::handleControlRequest(const QVPetControlDef& control)
{
    Ref<QVIdleGoal> goal;
    switch (control.controlType()) {
    case QVPetControlDef::kControlDance:
        goal = QVIdleGoal::createDanceGoal(control.controlTime());
        break;
    case QVPetControlDef::kControlIdle:
        goal = QVIdleGoal::create_behavior(control.controlTime(), QVBehaviorAnimType::IdleHappy);
        break;
    default:
        // An unknown control type leaves before the reset, so whatever the pet is doing carries
        // on.
        return;
    }
    goal->setIsoObject(isoObject());
    goal->setInterruptable(false);
    resetWithGoal(goal);
}

void QVPetControlGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    // Checked after the base update, against the step the sequence has reached by then.
    if (m_exitWhenReady && isinInfiniteIdle())
        setState(QVAIGoalState::Completed);
}
