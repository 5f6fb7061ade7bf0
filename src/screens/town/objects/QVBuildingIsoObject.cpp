/*
 * Creates the on-screen building for a saved model and keeps its picture, attachments, scale and
 * ready bubble in step with that model. The factory picks the kind and runs initWithBuilding, but
 * the model's calls reach the object only once finalizeInit has made it the delegate. A model
 * refresh then arrives at updateVisuals, which redraws from the model's current state, while
 * updateModelLocation carries the grid position the other way. Crowd spots build up in a list
 * shared by all callers until clearCrowdSpots empties it.
 */
#include "screens/town/objects/QVBuildingIsoObject.h"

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
#include "screens/town/objects/QVBusinessIsoObject.h"
#include "screens/town/objects/QVCheckinTubeIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"
#include "screens/town/objects/QVRoadIsoObject.h"
#include "screens/town/objects/QVTownDecorationIsoObject.h"
#include "screens/town/objects/QVTrainStationIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>

Ref<QVBuildingIsoObject> QVBuildingIsoObject::gameObjectWithBuilding(const Ref<QVBuildingModel>& model)
{
    if (!model)
        return {};
    Ref<QVBuildingIsoObject> object;
    // The model's dynamic type decides the kind. The train station and check-in tube are landmark
    // models too, so their tests must come before the plain landmark one, which would otherwise
    // take them.
    if (dynamic_cast<QVHousingModel*>(model.get()))
        object = makeRef<QVHousingIsoObject>();
    else if (dynamic_cast<QVBusinessModel*>(model.get()))
        object = makeRef<QVBusinessIsoObject>();
    else if (dynamic_cast<QVLandmarkModel*>(model.get()) && QVTrainStationIsoObject::isTrainStation(*model))
        object = makeRef<QVTrainStationIsoObject>();
    else if (dynamic_cast<QVLandmarkModel*>(model.get()) && QVCheckinTubeIsoObject::isCheckinTube(*model))
        object = makeRef<QVCheckinTubeIsoObject>();
    else if (dynamic_cast<QVLandmarkModel*>(model.get()))
        object = makeRef<QVLandmarkIsoObject>();
    else if (dynamic_cast<QVTownDecorationModel*>(model.get()))
        object = makeRef<QVTownDecorationIsoObject>();
    else if (dynamic_cast<QVRoadModel*>(model.get()))
        object = makeRef<QVRoadIsoObject>();
    else if (dynamic_cast<QVTownExpansion*>(model.get()))
        object = makeRef<QVExpansionBuildingIsoObject>();
    else
        return {};
    // A virtual call on the finished object, so the kind's own override runs. finalizeInit is left
    // to the caller.
    object->initWithBuilding(model);
    return object;
}

QVBuildingIsoObject::QVBuildingIsoObject() = default;

QVBuildingIsoObject::~QVBuildingIsoObject()
{
    // Another object may have become the delegate since; clearing the link only while it still
    // points here leaves that one connected.
    if (m_building && m_building->modelDelegate() == static_cast<QVBuildingModelDelegate*>(this))
        m_building->setModelDelegate(nullptr);
}

void QVBuildingIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    Ref<QVBuildingDef> definition = model->buildingDef();
    Ref<QVSkinDef> skin = definition ? definition->skinDef() : Ref<QVSkinDef>();
    // A model without a definition or skin still gets a one-by-one footprint.
    initWithNodeKey_isoWidth_isoHeight(
        model->currentSpriteKey(), skin ? skin->isoWidth() : 1, skin ? skin->isoHeight() : 1);
    // Must be set before attachAnimationsForSkin below: the expansion override looks up its plot
    // through building() and attaches nothing without it.
    m_building = model;
    setGridLocation(model->gridLocation());
    setCollisionFlags(model->isDefaultOffGrid() ? 0 : kQVCollisionBuilding);
    m_crowdSpots.reserve(20);
    attachAnimationsForSkin(skin);
    if (node())
        m_defaultAnchorPoint = node()->anchorPoint();
}

// No model is stored, so updateBuildingVisuals and updateModelLocation do nothing on such an
// object, and the skin's attachments are not put up.
void QVBuildingIsoObject::initWithDefinition(const Ref<QVSkinDef>& skin)
{
    initWithNodeKey_isoWidth_isoHeight(skin->spriteKey(), skin->isoWidth(), skin->isoHeight());
    m_crowdSpots.reserve(20);
    if (node())
        m_defaultAnchorPoint = node()->anchorPoint();
}

void QVBuildingIsoObject::finalizeInit()
{
    m_finalized = true;
    if (m_building)
        m_building->setModelDelegate(this);
}

void QVBuildingIsoObject::detachFromBuildingModel()
{
    m_finalized = false;
    if (m_building && m_building->modelDelegate() == static_cast<QVBuildingModelDelegate*>(this))
        m_building->setModelDelegate(nullptr);
}

void QVBuildingIsoObject::updateVisuals()
{
    updateBuildingVisuals();
}

void QVBuildingIsoObject::updateBuildingVisuals()
{
    if (!m_building)
        return;
    setNodeKey(m_building->currentSpriteKey());

    // Clears the skin's attachments as well as an earlier task's, before the active task's own are
    // added.
    removeAllAttachments();
    if (const Ref<QVTaskModel>& task = m_building->activeTask()) {
        if (auto attachments = dynamicRefCast<QVAttachmentDef>(task->attachmentTag())) {
            const auto& points = attachments->attachmentPoints();
            const auto& animations = attachments->animations();
            // Points and animations pair up by index, and the shorter list sets the end: three
            // points with two animations give two attachments.
            for (size_t i = 0; i < points.size() && i < animations.size(); ++i)
                attachAnimation_atPoint(animations[i], points[i]);
        }
    }

    if (usesBuildingScale() && node()) {
        // Scaled about the anchor of the picture now shown: a construction site and the
        // finished building are framed differently.
        if (LGFrameData* data = currentFrameData())
            m_defaultAnchorPoint = data->anchor();
        auto gameplay = QVGameplayDefaultDef::getDefault();
        const float scale = gameplay ? gameplay->buildingDefaultScale() : 1;
        LGSprite& sprite = *node();
        sprite.setAnchorPoint(buildingAnchorPointForScale(scale));
        sprite.setScaleY(scale);
        // A mirrored building has a negative horizontal scale. Copying the sign keeps its facing:
        // at a scale of 0.8, -1 becomes -0.8.
        sprite.setScaleX(std::copysign(scale, sprite.scaleX()));
        notifyObjectDidChangeBounds(worldBounds());
    }

    // The ready marker: rebuilt only when it changes, so that its pulse keeps running.
    const int32_t marker = m_building->isoAccessoryToDisplay();
    LGNode* accessories = accessoryNode();
    if (accessories && accessories->getChildByTag(marker))
        return;
    removeAllAccessories();
    // The bubble hangs below this building's own node, so its callback holds the building weakly;
    // a strong reference would form a cycle. A tap after the building is gone does nothing.
    Weak<QVBuildingIsoObject> self(this);
    Ref<CCNode> bubble = QVIsoAccessory::bubbleForTag_target_selector_parentNode(
        marker,
        [self](platform::Object*) {
            if (Ref<QVBuildingIsoObject> object = self.lock())
                object->clickBuildingForBubble();
        },
        node());
    if (bubble && accessories)
        accessories->addChild(bubble);
}

void QVBuildingIsoObject::upgradeComplete()
{
    playPoofAnim();
}

void QVBuildingIsoObject::updateModelLocation()
{
    if (m_building)
        m_building->setGridLocation(gridLocation().x, gridLocation().y);
}

// Shrinks the distance between the default anchor and 1 by the scale, vertically only. A default y
// of 0.25 at scale 0.8 gives 1 - 0.8 * 0.75 = 0.4, and scale 1 returns the default unchanged.
CGPoint QVBuildingIsoObject::buildingAnchorPointForScale(float scale) const
{
    return CGPointMake(m_defaultAnchorPoint.x, 1 - scale * (1 - m_defaultAnchorPoint.y));
}

void QVBuildingIsoObject::attachAnimationsForSkin(const Ref<QVSkinDef>& skin)
{
    if (!skin)
        return;
    for (const QVSkinDefAttachment& attachment : skin->attachments())
        attachAnimation_atPoint(attachment.attachObjectId, attachment.attachPointName);
}

// Goes through the current town state, so the state decides what the tap means; without a town
// screen or a state it is ignored.
void QVBuildingIsoObject::clickBuildingForBubble()
{
    QVTownScreenProtocol* town = QVTownScreenProtocol::current();
    if (QVIsoState* state = town ? town->currentState() : nullptr)
        state->handleTapOnIsoObject(this);
}

CGPoint QVBuildingIsoObject::getBuildingFront() const
{
    // Subtracting one turns the exclusive far edge into the last cell inside: origin (4, 6) with
    // size 2 by 3 gives (5, 8). The cast is there because gridBounds is not const.
    const CGRect bounds = const_cast<QVBuildingIsoObject*>(this)->gridBounds();
    return CGPointMake(std::max(0.0f, bounds.origin.x + bounds.size.width - 1),
        std::max(0.0f, bounds.origin.y + bounds.size.height - 1));
}

// Shifts the draw to centre on zero, so draws of 0 to 20 scatter a point by -10 to 10.
int32_t QVBuildingIsoObject::crowdSpotRandomizer()
{
    return int32_t(platform::Random::uniform(21)) - 10;
}

// Returns a world point near the origin corner or the opposite one, preferring a spot not yet
// taken. Without a world it returns the zero point and records nothing.
CGPoint QVBuildingIsoObject::obtainCrowdSpot(bool nearOrigin)
{
    LGWorld* w = world();
    if (!w)
        return CGPointZero;
    const CGRect bounds = gridBounds();
    const CGPoint cell = nearOrigin
        ? bounds.origin
        : CGPointMake(bounds.origin.x + bounds.size.width, bounds.origin.y + bounds.size.height);
    const CGSize tile = w->tileSize();
    CGPoint anchor = w->worldPointFromGridPoint(cell);
    anchor.y += tile.height * 0.5f;

    std::optional<CGPoint> spot;
    // Tries eight steps, each a quarter tile further out, to a random side. With a 64 by 32 tile,
    // step 4 lies 64 across and 32 along from the anchor. A step whose chosen side is taken is
    // skipped without trying its other side.
    for (int32_t k = 0; k < 8 && !spot; ++k) {
        float dx = float(k) * tile.width * 0.25f;
        if (platform::Random::uniform(2))
            dx = -dx;
        const float dy = float(k) * tile.height * 0.25f;
        const CGPoint candidate
            = nearOrigin ? CGPointMake(anchor.x - dx, anchor.y - dy) : CGPointMake(anchor.x + dx, anchor.y + dy);
        // Exact comparison works because the same corner and step repeat the same arithmetic while
        // the building stays put.
        if (std::find(m_crowdSpots.begin(), m_crowdSpots.end(), candidate) != m_crowdSpots.end())
            continue;
        m_crowdSpots.push_back(candidate);
        spot = candidate;
    }
    // Every step was taken, so a recorded spot is shared. The list cannot be empty here, as an
    // empty one would have accepted step 0.
    if (!spot)
        spot = m_crowdSpots[platform::Random::next() % m_crowdSpots.size()];

    CGPoint point = *spot;
    // The scatter comes after recording, so the list holds the unscattered spots that later calls
    // compare with.
    point.x -= float(crowdSpotRandomizer());
    point.y -= float(crowdSpotRandomizer());
    CGPoint grid = w->absoluteGridPointFromWorldPoint(point);
    const CGSize size = w->dimensions();
    // Clamping in grid space keeps a spot beside the map's edge from falling outside the world.
    grid.x = std::clamp(grid.x, 0.0f, size.width);
    grid.y = std::clamp(grid.y, 0.0f, size.height);
    return w->worldPointFromGridPoint(grid);
}
