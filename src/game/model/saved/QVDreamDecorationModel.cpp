/*
 * Counts decorations that fit the dream, both as they are built and among those already in town.
 * canApply holds the rule for both paths: the building must be a decoration, and either its
 * definition is listed by the dream or it belongs to a listed group.
 */
#include "game/model/saved/QVDreamDecorationModel.h"

#include "game/model/definitions/QVDreamDecorationDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVTownModel.h"

bool QVDreamDecorationModel::canApply(const QVBuildingModel& building) const
{
    if (!dynamic_cast<const QVDecorationBaseModel*>(&building))
        return false;
    Ref<QVDreamDecorationDef> definition = dynamicRefCast<QVDreamDecorationDef>(dreamDef());
    const Ref<LGameDefinitionProtocol>& buildingDef = building.buildingDefReference();
    if (!definition || !buildingDef)
        return false;
    // Listed decorations are matched by reference alone, so this works before the building's
    // definition has been resolved.
    for (const Ref<LGameDefinitionProxy>& decoration : definition->decorationDefIds()) {
        if (decoration->isEqual(*buildingDef))
            return true;
    }
    // Groups are stored in the definition itself, so it must be resolved; if it is missing, no
    // group can match.
    auto decoration = dynamicRefCast<QVDecorationBaseDef>(QVDefinitionRef::resolve(buildingDef));
    if (!decoration)
        return false;
    for (const std::string& group : definition->decorationGroups()) {
        // The first match returns, so a decoration in two wanted groups still gives one step.
        if (decoration->groups().contains(group))
            return true;
    }
    return false;
}

std::string_view QVDreamDecorationModel::eventName() const
{
    return QVGameEvent::kBuildBuilding;
}

void QVDreamDecorationModel::handleEvent(platform::Notification& notification)
{
    auto building = dynamicRefCast<QVBuildingModel>(notification.object());
    if (building && canApply(*building))
        incrementProgress(1);
}

void QVDreamDecorationModel::applyRetroactiveProgress(QVPetModel&)
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    if (!town)
        return;
    for (const Ref<QVBuildingModel>& building : town->buildings()) {
        // Only buildings that have already notified count. With three matching decorations of
        // which two have the flag set, the dream starts with two steps.
        if (building->hasNotifiedGoalBuildingBuilt() && canApply(*building))
            incrementProgress(1);
    }
}
