#pragma once

// A building's construction or upgrade task, or an expansion clearing ("BuildingUpgradeDef").

#include "game/model/definitions/QVBuildingTaskDef.h"

class QVBuildingUpgradeDef : public QVBuildingTaskDef {
    QV_DECLARE_DEFINITION(QVBuildingUpgradeDef, "BuildingUpgradeDef")
};
