/*
 * Shows an expansion plot, with its sale sign and tint following whether the plot is visible.
 * Initialisation goes through the shared building code, then replaces the collision flags and
 * starts listening for level-ups. Model refreshes and level-ups both lead to
 * attachAnimationsForSkin, which rebuilds the attachments from the skin, except that a plot with
 * an active task takes the shared building visuals.
 */
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"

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

QVExpansionBuildingIsoObject::~QVExpansionBuildingIsoObject()
{
    // An object that never went through initWithBuilding has no registration to remove.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVExpansionBuildingIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    // Runs first because it sets collision flags of its own, which the next line replaces. It also
    // stores the model that expansion() reads.
    QVBuildingIsoObject::initWithBuilding(model);
    setCollisionFlags(kQVCollisionBuilding | kQVCollisionExpansion);
    setCollisionEnabled(true);
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVExpansionBuildingIsoObject::playerLevelUp, QVGameEvent::kLevelUp, nullptr);
    m_observing = true;
    if (node())
        node()->setDrawingTag(kQVDrawingTagExpansion);
}

// Null when there is no model or it is not an expansion, so callers must check.
QVTownExpansion* QVExpansionBuildingIsoObject::expansion() const
{
    return dynamic_cast<QVTownExpansion*>(building());
}

void QVExpansionBuildingIsoObject::attachAnimationsForSkin(const Ref<QVSkinDef>& skin)
{
    QVTownExpansion* plot = expansion();
    // Leaves before the clearing below, so a missing plot or skin keeps the present attachments
    // and colour.
    if (!plot || !skin)
        return;
    removeAllAttachments();
    const bool visible = plot->visibleExpansion();
    for (const QVSkinDefAttachment& attachment : skin->attachments()) {
        if (!visible && attachment.attachPointName == "attach_ForSale")
            continue;
        attachAnimation_atPoint(attachment.attachObjectId, attachment.attachPointName);
    }
    // White leaves the picture as drawn; 170 of 255 darkens a plot that is not visible to two
    // thirds.
    setColor(visible ? ccc3(255, 255, 255) : ccc3(170, 170, 170));
}

void QVExpansionBuildingIsoObject::updateVisuals()
{
    QVBuildingModel* model = building();
    if (!model)
        return;
    if (model->activeTask()) {
        updateBuildingVisuals();
    } else {
        // Needed although attachAnimationsForSkin clears too: with no skin that method returns
        // early and old attachments would stay.
        removeAllAttachments();
        Ref<QVBuildingDef> definition = model->buildingDef();
        attachAnimationsForSkin(definition ? definition->skinDef() : Ref<QVSkinDef>());
    }
    QVTownExpansion* plot = expansion();
    // Follows both branches, since the task branch adds attachments without testing visibility.
    if (plot && !plot->visibleExpansion())
        removeAttachmentWithName("ForSale");
}

void QVExpansionBuildingIsoObject::playerLevelUp(platform::Notification&)
{
    QVTownExpansion* plot = expansion();
    if (plot && plot->isForSale())
        attachAnimationsForSkin(plot->getSkinDef());
}
