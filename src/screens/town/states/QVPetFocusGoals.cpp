/*
 * Passes requests from the focus states on to a pet's running goals. It keeps no state of its own:
 * a call starts from the pet's root goal and, where it needs a sub-goal, looks that up by class
 * again, so no goal pointer is held between calls and a goal that has ended is not reached by
 * mistake. When the goal is missing, requests return quietly and queries give null or an empty
 * string.
 */
#include "screens/town/states/QVPetFocusGoals.h"

#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/ai/QVEmoteLootTarget.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "screens/town/ai/QVPetControlGoal.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVPetIsoObject.h"

namespace QVPetFocusGoals {

namespace {

// Null has two causes that callers cannot tell apart: the pet has no root goal, or its root runs
// no delight goal.
QVPetDelightGoal* runningDelightGoal(QVPetIsoObject& pet)
{
    QVPetRootGoal* root = pet.rootGoal();
    return root ? root->subGoalOfClass<QVPetDelightGoal>() : nullptr;
}

} // namespace

QVAIGoal* delightGoal(QVPetIsoObject& pet)
{
    return runningDelightGoal(pet);
}

void holdForChoice(QVPetIsoObject& pet)
{
    QVPetDelightGoal* delight = runningDelightGoal(pet);
    if (!delight)
        return;
    Ref<QVIdleGoal> hold = QVIdleGoal::infinitePetIdleGoal();
    hold->setIsoObject(&pet);
    delight->attemptInterrupt_withReason(hold, QVGoalInterruptReason::Urgent);
}

void setDelightDestination(QVPetIsoObject& pet, QVIsoObject& destination)
{
    if (QVPetDelightGoal* delight = runningDelightGoal(pet))
        delight->setDestination(&destination);
}

QVIsoObject* delightDestination(QVPetIsoObject& pet)
{
    QVPetDelightGoal* delight = runningDelightGoal(pet);
    return delight ? delight->destination() : nullptr;
}

// Empty covers three cases: no delight goal, a delight goal without a bubble, and a bubble whose
// emote has no valid definition.
std::string delightEmoteIdentifier(QVPetIsoObject& pet)
{
    QVPetDelightGoal* delight = runningDelightGoal(pet);
    QVEmoteLootTarget* bubble = delight ? delight->lootTarget() : nullptr;
    if (!bubble || !bubble->emote().hasValidGameDefinition())
        return {};
    return bubble->emote().definitionIdentifier();
}

void resetRootGoal(QVPetIsoObject& pet)
{
    if (QVPetRootGoal* root = pet.rootGoal())
        root->reset();
}

void startControl(QVPetIsoObject& pet)
{
    QVPetRootGoal* root = pet.rootGoal();
    if (!root)
        return;
    auto control = makeRef<QVPetControlGoal>();
    control->setIsoObject(&pet);
    root->resetWithGoal(control);
}

// A request made while no control goal runs is dropped, not queued, so startControl has to come
// first.
void requestControl(QVPetIsoObject& pet, const QVPetControlDef& control)
{
    QVPetRootGoal* root = pet.rootGoal();
    if (QVPetControlGoal* goal = root ? root->subGoalOfClass<QVPetControlGoal>() : nullptr)
        goal->handleControlRequest(control);
}

void endControlWhenInteractionComplete(QVPetIsoObject& pet)
{
    QVPetRootGoal* root = pet.rootGoal();
    if (QVPetControlGoal* control = root ? root->subGoalOfClass<QVPetControlGoal>() : nullptr)
        control->exitWhenCurrentInteractionComplete();
}

} // namespace QVPetFocusGoals
