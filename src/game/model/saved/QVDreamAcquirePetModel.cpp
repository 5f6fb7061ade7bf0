/*
 * Completes a dream when a particular other pet joins the player. The event path compares the
 * definition carried by the notification with the wanted one, while the retroactive path looks the
 * wanted pet up in the local stable.
 */
#include "game/model/saved/QVDreamAcquirePetModel.h"

#include "game/model/definitions/QVDreamAcquirePetDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"

std::string_view QVDreamAcquirePetModel::eventName() const
{
    return QVGameEvent::kPetAcquired;
}

void QVDreamAcquirePetModel::handleEvent(platform::Notification& notification)
{
    // The notification's object is taken as a definition, not as a pet model, so eventPet would
    // not fit here.
    auto acquired = dynamicRefCast<LGameDefinitionProtocol>(notification.object());
    Ref<QVDreamAcquirePetDef> definition = dynamicRefCast<QVDreamAcquirePetDef>(dreamDef());
    if (acquired && definition && QVDefinitionRef::equal(acquired, definition->petDef().proxy()))
        completeDream();
}

// The dreaming pet is not needed, since the question is about another one.
void QVDreamAcquirePetModel::applyRetroactiveProgress(QVPetModel&)
{
    Ref<QVDreamAcquirePetDef> definition = dynamicRefCast<QVDreamAcquirePetDef>(dreamDef());
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!definition || !stable)
        return;
    Ref<QVPetModel> wanted = stable->petForPetDefIdentifier(definition->petDef().definitionIdentifier());
    // A pet that is in the stable but still moving in does not count yet.
    if (wanted && wanted->finishedMovingIn())
        completeDream();
}
