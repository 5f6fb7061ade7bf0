/*
 * Takes a pet out of the town and puts it back later. The goal either walks the pet to a building,
 * where it disappears, or hides it at once, and then parks it in an open-ended idle until
 * bringPetBack completes the goal or the brain starts over. While the goal runs, the activity
 * centre counts the pet as being at home; activate and deactivate make the matching pair of calls.
 */
#include "screens/town/ai/QVPetOffGridGoal.h"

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
#include "screens/town/ai/QVGoToBuildingGoal.h"
#include "screens/town/ai/QVPetGoalHelpers.h"
#include "screens/town/ai/QVPetInteractionGoals.h"
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

#include <utility>

QVPetOffGridGoal::QVPetOffGridGoal(const Ref<QVBuildingModel>& building, double timeout)
    : m_timeout(timeout)
    , m_building(building)
{
    setInterruptable(false);
}

Ref<QVPetOffGridGoal> QVPetOffGridGoal::initForGameStart()
{
    // A timeout of 0 makes hideImmediate true, so buildSteps looks up no building and the idle is
    // the only step.
    return makeRef<QVPetOffGridGoal>(Ref<QVBuildingModel>(), 0);
}

void QVPetOffGridGoal::activate()
{
    QVAISequenceGoal::activate();
    auto* body = dynamic_cast<QVPetIsoObject*>(isoObject());
    m_leftActivity = body ? body->lastBehavior() : std::string();
    // Lets deactivate undo the count just once: it clears the flag as it reads it, so a second
    // deactivate reports nothing.
    m_countedOut = true;
    QVQuillvaleActivityCenter::sharedActivityCenter().updatePetActivity_currentActivity(m_leftActivity, "home");
    if (hideImmediate())
        QVPetGoalHelpers::setNodeVisible(isoObject(), false);
}

void QVPetOffGridGoal::deactivate()
{
    // Left however it ends (brought back, or the brain starts over): the pet is counted in
    // again as it was counted out, so the counts come back up.
    if (std::exchange(m_countedOut, false))
        QVQuillvaleActivityCenter::sharedActivityCenter().updatePetActivity_currentActivity("home", m_leftActivity);
    QVAISequenceGoal::deactivate();
}

void QVPetOffGridGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    if (!hideImmediate()) {
        QVIsoObject* object = isoObject();
        QVBuildingIsoObject* building = object && m_building ? QVBuildingIsoForModel(*object, *m_building) : nullptr;
        auto walk = makeRef<QVGoToBuildingGoal>(Ref<QVBuildingIsoObject>(building), m_timeout);
        walk->setDisappearAtEnd(true);
        addStep(walk);
    }
    // petIsHidden recognises the hidden phase by this step being a QVIdleGoal, so another step
    // type here would leave the pet reported as Leaving while it is already gone.
    auto idle = QVIdleGoal::create_behavior(-1, QVBehaviorAnimType::IdleStatic);
    idle->setInterruptable(false);
    addStep(idle);
}

bool QVPetOffGridGoal::petIsHidden() const
{
    return dynamic_cast<QVIdleGoal*>(currentSubGoal()) != nullptr;
}

QVPetState QVPetOffGridGoal::internalGetCurrentPetState()
{
    return petIsHidden() ? QVPetState::Away : QVPetState::Leaving;
}

void QVPetOffGridGoal::bringPetBack(QVBuildingModel* building)
{
    QVIsoObject* object = isoObject();
    if (!object)
        return;
    QVPetGoalHelpers::setNodeVisible(object, true);
    object->playPoofAnim();
    QVBuildingIsoObject* body = building ? QVBuildingIsoForModel(*object, *building) : nullptr;
    // Without a building, or when no body is found for it, the pet lands on grid point (0, 0).
    object->setGridLocation(body ? body->getBuildingFront() : CGPointZero);
    // The idle has no end of its own, so the goal has to be completed from here.
    setState(QVAIGoalState::Completed);
}
