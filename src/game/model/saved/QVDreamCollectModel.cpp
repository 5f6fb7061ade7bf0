/*
 * Counts one step for each collection event whose building has the wanted business definition; it
 * looks at no collections made before the dream began.
 */
#include "game/model/saved/QVDreamCollectModel.h"

#include "game/model/definitions/QVDreamCollectDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVTownModel.h"

std::string_view QVDreamCollectModel::eventName() const
{
    return QVGameEvent::kCollectionFromBuilding;
}

void QVDreamCollectModel::handleEvent(platform::Notification& notification)
{
    auto building = dynamicRefCast<QVBuildingModel>(notification.object());
    Ref<QVDreamCollectDef> definition = dynamicRefCast<QVDreamCollectDef>(dreamDef());
    // Definitions are compared, not buildings, so two buildings of the same kind both add steps.
    if (building && definition
        && QVDefinitionRef::equal(building->buildingDefReference(), definition->businessDef().proxy()))
        incrementProgress(1);
}
