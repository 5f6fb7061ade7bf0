/*
 * Counts the times the dreaming pet is fully delighted, and takes the dream's name text and
 * picture from that pet's definition. Both lookups resolve the pet reference afresh and cope with
 * a missing definition.
 */
#include "game/model/saved/QVDreamDelightPetModel.h"

#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVPetModel.h"

platform::Value QVDreamDelightPetModel::replacements() const
{
    platform::Value values = QVDreamModel::replacements();
    Ref<QVPetDef> petDef = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    // The name is added to the base replacements, and is set to empty text when there is no
    // definition, so the key is present either way.
    values.set("petName", platform::Value(petDef ? petDef->storeDisplayName() : std::string()));
    return values;
}

Ref<platform::Image> QVDreamDelightPetModel::dreamGoalImage() const
{
    Ref<QVPetDef> petDef = dynamicRefCast<QVPetDef>(QVDefinitionRef::resolve(petDefReference()));
    return petDef ? petDef->headIcon() : nullptr;
}

std::string_view QVDreamDelightPetModel::eventName() const
{
    return QVGameEvent::kGoalPetFullyDelighted;
}

void QVDreamDelightPetModel::handleEvent(platform::Notification& notification)
{
    Ref<QVPetModel> subject = eventPet(notification);
    // The event may concern another pet, which must not move this dream forward.
    if (subject && isSamePet(subject.get()))
        incrementProgress(1);
}
