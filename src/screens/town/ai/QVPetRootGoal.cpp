/*
 * Keeps a pet deciding what to do for as long as it is in the town. The steps are a decision goal,
 * preceded once by a go-home goal for a pet that has just arrived; updateGoal rebuilds them after
 * a failure and forces the state back to Active, so the brain does not stop. Sending the pet away
 * swaps in an off-grid goal, by an urgent interrupt or by a full reset, after its conversation
 * partner has been released. Bringing it back places the body and resets the brain.
 */
#include "screens/town/ai/QVPetRootGoal.h"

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
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVGoToBuildingGoal.h"
#include "screens/town/ai/QVPetDoBehaviorGoal.h"
#include "screens/town/ai/QVPetGoHomeGoal.h"
#include "screens/town/ai/QVPetGoalHelpers.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetOffGridGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

QVPetRootGoal::QVPetRootGoal(bool petJustArrived)
    : m_petJustArrived(petJustArrived)
{
    setLoop(true);
}

void QVPetRootGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    if (m_petJustArrived) {
        addStep(makeRef<QVPetGoHomeGoal>(true));
        // Cleared once used, so that a rebuild after a failure starts with the decision goal and
        // does not send the pet home again.
        m_petJustArrived = false;
    }
    addStep(makeRef<QVPetDoBehaviorGoal>());
}

void QVPetRootGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    // The old steps go first because buildSteps adds to the list: the failed step would otherwise
    // still stand in front of the new ones.
    if (state() == QVAIGoalState::Failed) {
        // A fresh decision, started on the next update.
        clearSteps();
        buildSteps();
    }
    // A looping goal is not expected to complete, so this is logged as an error; the pet is still
    // revived below.
    if (state() == QVAIGoalState::Completed) {
        auto* body = dynamic_cast<QVPetIsoObject*>(isoObject());
        LLOG_ERROR(LogGroup::Pets, "ERROR: Pet %@ stuck in AI state",
            QVPetGoalHelpers::petDefIdentifier(body ? body->pet() : nullptr));
    }
    if (state() != QVAIGoalState::Active)
        setState(QVAIGoalState::Active);
}

QVPetState QVPetRootGoal::internalGetCurrentPetState()
{
    // Only true between construction and the first buildSteps, which clears the flag; from then on
    // the steps answer.
    if (m_petJustArrived && !currentSubGoal())
        return QVPetState::MovingIn;
    return QVAISequenceGoal::internalGetCurrentPetState();
}

QVPetState QVPetRootGoal::currentPetState()
{
    const QVPetState state = internalGetCurrentPetState();
    QV_ASSERT(state != QVPetState::Unanswered, "Some AI goal has not implemented a state query handler!");
    return state;
}

void QVPetRootGoal::sendPetAway_timeout(QVBuildingModel* building, double seconds)
{
    // Has to run before the new goal takes over, since it finds the partner through the
    // conversation among this brain's sub-goals.
    cleanupPairedBehaviors();
    attemptInterrupt_withReason(
        makeRef<QVPetOffGridGoal>(Ref<QVBuildingModel>(building), seconds), QVGoalInterruptReason::Urgent);
}

void QVPetRootGoal::snapPetAway()
{
    cleanupPairedBehaviors();
    // Unlike sendPetAway_timeout, this involves no walk: the goal has a timeout of 0 and hides the
    // pet when it is activated.
    resetWithGoal(QVPetOffGridGoal::initForGameStart());
}

void QVPetRootGoal::bringPetBack(QVBuildingModel* building)
{
    QVIsoObject* body = isoObject();
    if (!body)
        return;
    QVBuildingIsoObject* buildingBody = building ? QVBuildingIsoForModel(*body, *building) : nullptr;
    body->setGridLocation(buildingBody ? buildingBody->getBuildingFront() : CGPointZero);
    QVPetGoalHelpers::setNodeVisible(body, true);
    reset();
}

void QVPetRootGoal::cleanupPairedBehaviors()
{
    // A pet in a conversation leaves its partner free to decide anew.
    auto* conversation = subGoalOfClass<QVPetConversationGoal>();
    if (!conversation)
        return;
    auto* self = dynamic_cast<QVPetIsoObject*>(isoObject());
    QVPetIsoObject* partner = conversation->otherActor(self);
    QV_ASSERT(partner, "Unexpected iso object type");
    // The partner is only reset, not asked to clean up in turn, so this method does not call
    // itself back and forth between the two brains.
    if (QVPetRootGoal* partnerRoot = partner->rootGoal())
        partnerRoot->reset();
}
