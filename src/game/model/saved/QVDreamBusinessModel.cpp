/*
 * Completes a dream when its pet gets its dream business, through the event or at once if the pet
 * already has it. It also picks the button text and reports the current workplace to analytics.
 */
#include "game/model/saved/QVDreamBusinessModel.h"

#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVPetModel.h"

std::string QVDreamBusinessModel::activeCallToActionKey() const
{
    Ref<QVPetModel> owner = pet();
    // Once the building exists the player is asked to assign the pet, before that to buy the
    // building.
    return owner && owner->getDreamBusinessBuilding() ? "petbio.dreamBusiness.assign" : "petbio.dreamBusiness.purchase";
}

std::string_view QVDreamBusinessModel::eventName() const
{
    return QVGameEvent::kGoalDreamBusinessAcquired;
}

void QVDreamBusinessModel::handleEvent(platform::Notification& notification)
{
    Ref<QVPetModel> subject = eventPet(notification);
    if (subject && isSamePet(subject.get()))
        completeDream();
}

void QVDreamBusinessModel::applyRetroactiveProgress(QVPetModel& pet)
{
    if (pet.hasDreamBusiness())
        completeDream();
}

void QVDreamBusinessModel::addAnalyticsFields(QVAnalyticsEventFields& fields) const
{
    Ref<QVPetModel> owner = pet();
    Ref<QVBusinessModel> business = owner ? owner->getBusinessBuilding() : nullptr;
    // One arm is a temporary, so the conditional yields a temporary, which the const reference
    // keeps alive until the function ends.
    const Ref<LGameDefinitionProtocol>& businessDef
        = business ? business->buildingDefReference() : Ref<LGameDefinitionProtocol>();
    fields.status = businessDef ? businessDef->definitionIdentifier() : std::string();
}

void QVDreamBusinessModel::petWasDestroyed()
{
    // A dream whose reward is still waiting is also set back to active; only a collected one
    // stays.
    if (!isComplete())
        resetProgress();
}
