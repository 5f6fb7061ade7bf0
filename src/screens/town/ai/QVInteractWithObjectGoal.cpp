/*
 * Walks to a point, dances there for three seconds and then reports which pet dealt with which
 * item. The walk comes from QVGotoPointGoal; buildSteps() appends the dance to it, and
 * updateGoal() sends the notice when the goal has completed. The item is carried along for that
 * notice and has no influence on the path.
 */
#include "screens/town/ai/QVInteractWithObjectGoal.h"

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

QVInteractWithObjectGoal::QVInteractWithObjectGoal(
    CGPoint target, LGPathParams params, const Ref<QVAIMovementParams>& movement, const Ref<platform::Object>& item)
    : QVGotoPointGoal(target, std::move(params), movement)
    , m_item(item)
{
}

void QVInteractWithObjectGoal::buildSteps()
{
    QVGotoPointGoal::buildSteps();
    // The dance is queued only if the base left the goal Active; in any other state the steps stay
    // as the base left them.
    if (state() == QVAIGoalState::Active)
        addStep(QVIdleGoal::createDanceGoal(3.0));
}

void QVInteractWithObjectGoal::updateGoal(float seconds)
{
    QVGotoPointGoal::updateGoal(seconds);
    // Read after the base update, so the notice goes out in the same update that completes the
    // goal.
    if (state() == QVAIGoalState::Completed)
        QVGameNotifications::notifyGoalPet_interactingWithItem(Ref<platform::Object>(pet()), m_item);
}
