/*
 * Sends a town object to the front of a building and, if asked, hides it there as if it had gone
 * inside. buildSteps appends one path walk; updateGoal then watches the step index and the
 * remaining time, and makes the object disappear once when either says the walk is over. A
 * separate lookup finds the building object that stands for a model.
 */
#include "screens/town/ai/QVGoToBuildingGoal.h"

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
#include "screens/town/ai/QVPetTalkGoals.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/world/objects/LGWorld.h"

QVBuildingIsoObject* QVBuildingIsoForModel(QVIsoObject& inWorldOf, const QVBuildingModel& model)
{
    LGWorld* world = inWorldOf.world();
    if (!world)
        return nullptr;
    for (const Ref<LGObject>& object : world->objectsInWorldWithIncFlags_excFlags(kQVCollisionBuilding, 0)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        // Matched by buildingId and not by address, so another model instance with the same id
        // finds the building too.
        if (building && building->building() && building->building()->buildingId() == model.buildingId())
            return building;
    }
    return nullptr;
}

void QVAddGoToBuildingSteps_movement(
    QVAISequenceGoal& sequence, QVBuildingIsoObject& building, const Ref<QVAIMovementParams>& movement)
{
    // The front is read once, here; the walk keeps that point even if the building is moved later.
    auto walk = makeRef<QVGotoPointGoal>(building.getBuildingFront(), QVDefaultPathParams(), movement);
    sequence.addStep(walk);
    // The object must be set before buildSteps, which takes the start cell and the world from it.
    // Without a world there is no path, and the walk is marked as failed.
    walk->setIsoObject(sequence.isoObject());
    walk->buildSteps();
}

QVGoToBuildingGoal::QVGoToBuildingGoal(const Ref<QVBuildingIsoObject>& building, double timeout)
    : m_destination(building)
    , m_timeout(timeout)
{
    setInterruptable(false);
}

void QVGoToBuildingGoal::buildSteps()
{
    QVAISequenceGoal::buildSteps();
    if (!m_destination) {
        // Set ahead of the assert, so the goal is failed even where the assert lets execution go
        // on.
        setState(QVAIGoalState::Failed);
        QV_ASSERT(false, "Destination must be supplied!");
        return;
    }
    QVIsoObject* object = isoObject();
    QVAddGoToBuildingSteps_movement(
        *this, *m_destination, object ? object->movementParams() : QVAIMovementParams::defaultPetWalkParams());
}

void QVGoToBuildingGoal::updateGoal(float seconds)
{
    QVAISequenceGoal::updateGoal(seconds);
    // Running out of time does not end the goal; it only triggers the disappearance below. With a
    // timeout of 10 and ticks of 0.5 seconds, 20 ticks leave exactly 0, which is not below 0, so
    // the 21st triggers it.
    m_timeout -= seconds;
    // The walk is step 0, so a higher index means it is done. Without an object the flag stays
    // unset and the next tick tries again.
    if ((stepIndex() > 0 || m_timeout < 0) && m_disappearAtEnd && !m_hasDisappeared && m_destination) {
        QVIsoObject* object = isoObject();
        if (!object)
            return;
        object->buildingEntered_building(*m_destination);
        // The timeout can strike in mid-walk, so the object is moved to the front explicitly
        // before it is hidden.
        object->setGridLocation(m_destination->getBuildingFront());
        QVPetGoalHelpers::setNodeVisible(object, false);
        m_hasDisappeared = true;
    }
}
