/*
 * Runs a house's crowd and move-in moments on top of the shared building behaviour. After
 * finalizeInit gives it a brain, each update checks the construction time left and starts the
 * crowd once the last minute is reached. Completion starts the crowd if that check has not, and
 * m_almostDone keeps the two paths from both doing so. The crowd, celebration and tutorial work
 * itself is handed to the town's services.
 */
#include "screens/town/objects/QVHousingIsoObject.h"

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
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVTrainStationIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A house starts its crowd when this little of its construction is left.
constexpr double kAlmostDoneSeconds = 60;

} // namespace

QVHousingModel* QVHousingIsoObject::house() const
{
    return dynamic_cast<QVHousingModel*>(building());
}

void QVHousingIsoObject::finalizeInit()
{
    // The base call makes this the model's delegate before the brain is made.
    QVBuildingIsoObject::finalizeInit();
    setBrain(platform::Services::get<QVTownBrainServices>()->makeBuildingRootGoal(*this));
    // Checks at once, so a house already in its last minute need not wait for the first update.
    checkForMovInPizzazz();
}

void QVHousingIsoObject::update(float seconds)
{
    QVBuildingIsoObject::update(seconds);
    checkForMovInPizzazz();
}

void QVHousingIsoObject::updateVisuals()
{
    updateBuildingVisuals();
    platform::Services::get<QVTownTutorialServices>()->tutorialUpdateVisuals(*this);
}

// Cheap to repeat on each update: it stops once the crowd has started, or when the house is not
// under construction. A house without an occupant still qualifies; one whose occupant has finished
// moving in does not.
void QVHousingIsoObject::checkForMovInPizzazz()
{
    QVHousingModel* model = house();
    if (!model || m_almostDone || !model->isUnderConstruction())
        return;
    Ref<QVPetModel> occupant = model->occupant();
    if (occupant && occupant->finishedMovingIn())
        return;
    const Ref<QVTaskModel>& task = model->activeTask();
    // The limit is inclusive: 60 seconds left starts the crowd, 61 does not. Without an active
    // task there is no time to judge by, and completion starts it instead.
    if (task && task->remainingTime() <= kAlmostDoneSeconds) {
        m_almostDone = true;
        houseAlmostDoneConstructing();
    }
}

void QVHousingIsoObject::houseAlmostDoneConstructing()
{
    platform::Services::get<QVTownBrainServices>()->startCrowd(*this);
}

void QVHousingIsoObject::initialConstructionComplete()
{
    // A house finished before its last minute still gets its crowd.
    if (m_almostDone)
        return;
    houseAlmostDoneConstructing();
    m_almostDone = true;
}

// Hides the arrival behind the poof, then has the waiting crowd celebrate and leave.
void QVHousingIsoObject::petArrivedForMoveIn()
{
    playPoofAnim();
    platform::Services::get<QVTownBrainServices>()->celebrateAndDisperse(*this);
}

// Takes the same route as a player's tap, and does nothing without a house model, a town screen or
// an occupant.
void QVHousingIsoObject::beginMovingInPet()
{
    QVHousingModel* model = house();
    QVTownScreenProtocol* town = QVTownScreenProtocol::current();
    if (!model || !town)
        return;
    if (Ref<QVPetModel> occupant = model->occupant())
        town->handleUserTapToMoveInPet(*occupant);
}

Ref<platform::Object> QVHousingIsoObject::getDelightTargetModel()
{
    return Ref<platform::Object>(building());
}
