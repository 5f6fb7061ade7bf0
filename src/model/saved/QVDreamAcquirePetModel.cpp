#include "model/saved/QVDreamAcquirePetModel.h"

#include "model/definitions/QVDreamDef.h"
#include "model/events/QVGameNotifications.h"
#include "model/saved/QVDefinitionRef.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPetStableModel.h"

std::string_view QVDreamAcquirePetModel::eventName() const
{
    return QVGameEvent::kPetAcquired;
}

void QVDreamAcquirePetModel::handleEvent(platform::Notification& notification)
{
    auto acquired = dynamicRefCast<LGameDefinitionProtocol>(notification.object());
    Ref<QVDreamAcquirePetDef> definition = dynamicRefCast<QVDreamAcquirePetDef>(dreamDef());
    if (acquired && definition && QVDefinitionRef::equal(acquired, definition->petDef().proxy()))
        completeDream();
}

void QVDreamAcquirePetModel::applyRetroactiveProgress(QVPetModel&)
{
    Ref<QVDreamAcquirePetDef> definition = dynamicRefCast<QVDreamAcquirePetDef>(dreamDef());
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!definition || !stable)
        return;
    Ref<QVPetModel> wanted = stable->petForPetDefIdentifier(definition->petDef().definitionIdentifier());
    if (wanted && wanted->finishedMovingIn())
        completeDream();
}
