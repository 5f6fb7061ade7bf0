#include "model/saved/QVDreamCollectModel.h"

#include "model/definitions/QVDreamDef.h"
#include "model/events/QVGameNotifications.h"
#include "model/saved/QVDefinitionRef.h"
#include "model/saved/QVTownModel.h"

std::string_view QVDreamCollectModel::eventName() const
{
    return QVGameEvent::kCollectionFromBuilding;
}

void QVDreamCollectModel::handleEvent(platform::Notification& notification)
{
    auto building = dynamicRefCast<QVBuildingModel>(notification.object());
    Ref<QVDreamCollectDef> definition = dynamicRefCast<QVDreamCollectDef>(dreamDef());
    if (building && definition
        && QVDefinitionRef::equal(building->buildingDefReference(), definition->businessDef().proxy()))
        incrementProgress(1);
}
