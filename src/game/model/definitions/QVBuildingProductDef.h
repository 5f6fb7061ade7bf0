#pragma once

// The product a business makes ("BuildingProductDef").

#include "game/model/definitions/QVBuildingTaskDef.h"

class QVBuildingProductDef : public QVBuildingTaskDef {
    QV_DECLARE_DEFINITION(QVBuildingProductDef, "BuildingProductDef")
};
