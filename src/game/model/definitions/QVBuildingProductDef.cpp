/*
 * Defines the product type; its behaviour comes from the building task.
 */
#include "game/model/definitions/QVBuildingProductDef.h"

QV_DEFINE_DEFINITION(QVBuildingProductDef, QVBuildingTaskDef)
