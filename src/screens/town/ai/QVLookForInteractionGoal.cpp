/*
 * Strolls to a random place and looks for another pet whenever the walker enters a new grid cell.
 * buildSteps() records the starting cell; updateGoal() lets the walk advance and then compares
 * cells. Once a willing partner is found, the interaction is appended to the sequence the pet's
 * root goal is running, and this goal completes to make way for it. Without a partner the walk
 * goes on.
 */
#include "screens/town/ai/QVLookForInteractionGoal.h"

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
#include "screens/town/ai/QVPetGoalHelpers.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

using QVPetGoalHelpers::objectGridPoint;

void QVLookForInteractionGoal::buildSteps()
{
    // Recorded before the walk is built, so that the starting cell does not count as newly
    // entered.
    m_lastTile = objectGridPoint(isoObject());
    QVGotoRandomGoal::buildSteps();
}

void QVLookForInteractionGoal::updateGoal(float seconds)
{
    QVGotoRandomGoal::updateGoal(seconds);
    if (state() != QVAIGoalState::Active)
        return;
    QVIsoObject* object = isoObject();
    const CGPoint tile = objectGridPoint(object);
    // Limits the search to one per cell entered: a pet going from (4, 7) to (4, 8) searches on
    // arrival and not again until it leaves (4, 8).
    if (tile.x == m_lastTile.x && tile.y == m_lastTile.y)
        return;
    m_lastTile = tile;
    LGWorld* world = object ? object->world() : nullptr;
    if (!world)
        return;
    const LGWorld::Objects around = world->objectsInRect_incFlags_excFlags(object->worldBounds(), kQVCollisionPet, 0);
    if (around.empty())
        return;
    // One draw without a retry: if it hits this pet itself or one that cannot interact, the search
    // is over until the next cell.
    auto* other = dynamic_cast<QVPetIsoObject*>(around[platform::Random::next() % around.size()].get());
    if (!other || other == object || !other->pet() || !other->pet()->canInteract())
        return;
    QVPetRootGoal* otherRoot = other->rootGoal();
    QVAIGoal* otherStep = otherRoot ? otherRoot->currentSubGoal() : nullptr;
    if (!otherStep || !otherStep->canSelfBeInterruptedWithReason(QVGoalInterruptReason::Ordinary))
        return;
    auto* me = dynamic_cast<QVPetIsoObject*>(object);
    auto* root = me ? me->rootGoal() : nullptr;
    auto* decision = root ? dynamic_cast<QVAISequenceGoal*>(root->currentSubGoal()) : nullptr;
    if (!decision)
        return;
    // The step goes to the root's current sequence and not to this goal, because this goal
    // completes right after.
    decision->addStep(makeRef<QVPetInteractWithPetGoal>(Ref<QVPetIsoObject>(me), Ref<QVPetIsoObject>(other), false));
    setState(QVAIGoalState::Completed);
}
