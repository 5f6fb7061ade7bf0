/*
 * Declares a building object for the town that differs from its base class only in the delight
 * target it reports.
 */
#pragma once

#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVTownObjectDelegates.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoObject.h"

#include <vector>

class QVTownDecorationIsoObject : public QVBuildingIsoObject {
public:
    Ref<platform::Object> getDelightTargetModel() override;
};
