/*
 * Shows a landmark the way its model currently looks: a refresh asks the building model for its
 * current sprite key and sets that as the object's node key.
 */
#include "screens/town/objects/QVLandmarkIsoObject.h"

#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVTrainStationIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>

void QVLandmarkIsoObject::updateVisuals()
{
    // The key is read anew on each call, so a change in the model shows only after this runs
    // again. With no model there is no key to ask for, and the node key stays as it was.
    if (QVBuildingModel* model = building())
        setNodeKey(model->currentSpriteKey());
}
