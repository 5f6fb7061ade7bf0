/*
 * Defines the upgrade type; its behaviour comes from the building task.
 */
#include "game/model/definitions/QVBuildingUpgradeDef.h"

QV_DEFINE_DEFINITION(QVBuildingUpgradeDef, QVBuildingTaskDef)
