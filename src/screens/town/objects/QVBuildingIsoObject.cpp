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

// The road's own flag: its sprite has been chosen from its neighbours.
constexpr uint32_t kRoadSpriteChosen = 1;
// A house starts its crowd when this little of its construction is left.
constexpr double kAlmostDoneSeconds = 60;

} // namespace

// ---- Factory -------------------------------------------------------------------------------

Ref<QVBuildingIsoObject> QVBuildingIsoObject::gameObjectWithBuilding(const Ref<QVBuildingModel>& model)
{
    if (!model)
        return {};
    Ref<QVBuildingIsoObject> object;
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
    object->initWithBuilding(model);
    return object;
}

// ---- Life ----------------------------------------------------------------------------------

QVBuildingIsoObject::QVBuildingIsoObject() = default;

QVBuildingIsoObject::~QVBuildingIsoObject()
{
    if (m_building && m_building->modelDelegate() == static_cast<QVBuildingModelDelegate*>(this))
        m_building->setModelDelegate(nullptr);
}

void QVBuildingIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    Ref<QVBuildingDef> definition = model->buildingDef();
    Ref<QVSkinDef> skin = definition ? definition->skinDef() : Ref<QVSkinDef>();
    initWithNodeKey_isoWidth_isoHeight(
        model->currentSpriteKey(), skin ? skin->isoWidth() : 1, skin ? skin->isoHeight() : 1);
    m_building = model;
    setGridLocation(model->gridLocation());
    setCollisionFlags(model->isDefaultOffGrid() ? 0 : kQVCollisionBuilding);
    m_crowdSpots.reserve(20);
    attachAnimationsForSkin(skin);
    if (node())
        m_defaultAnchorPoint = node()->anchorPoint();
}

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

// ---- Visuals -------------------------------------------------------------------------------

void QVBuildingIsoObject::updateVisuals()
{
    updateBuildingVisuals();
}

void QVBuildingIsoObject::updateBuildingVisuals()
{
    if (!m_building)
        return;
    setNodeKey(m_building->currentSpriteKey());

    removeAllAttachments();
    if (const Ref<QVTaskModel>& task = m_building->activeTask()) {
        if (auto attachments = dynamicRefCast<QVAttachmentDef>(task->attachmentTag())) {
            const auto& points = attachments->attachmentPoints();
            const auto& animations = attachments->animations();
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
        sprite.setScaleX(std::copysign(scale, sprite.scaleX()));
        notifyObjectDidChangeBounds(worldBounds());
    }

    // The ready marker: rebuilt only when it changes, so that its pulse keeps running.
    const int32_t marker = m_building->isoAccessoryToDisplay();
    LGNode* accessories = accessoryNode();
    if (accessories && accessories->getChildByTag(marker))
        return;
    removeAllAccessories();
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

void QVBuildingIsoObject::clickBuildingForBubble()
{
    QVTownScreenProtocol* town = QVTownScreenProtocol::current();
    if (QVIsoState* state = town ? town->currentState() : nullptr)
        state->handleTapOnIsoObject(this);
}

// ---- Places around the building ------------------------------------------------------------

CGPoint QVBuildingIsoObject::getBuildingFront() const
{
    const CGRect bounds = const_cast<QVBuildingIsoObject*>(this)->gridBounds();
    return CGPointMake(std::max(0.0f, bounds.origin.x + bounds.size.width - 1),
        std::max(0.0f, bounds.origin.y + bounds.size.height - 1));
}

int32_t QVBuildingIsoObject::crowdSpotRandomizer()
{
    return int32_t(platform::Random::uniform(21)) - 10;
}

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
    for (int32_t k = 0; k < 8 && !spot; ++k) {
        float dx = float(k) * tile.width * 0.25f;
        if (platform::Random::uniform(2))
            dx = -dx;
        const float dy = float(k) * tile.height * 0.25f;
        const CGPoint candidate
            = nearOrigin ? CGPointMake(anchor.x - dx, anchor.y - dy) : CGPointMake(anchor.x + dx, anchor.y + dy);
        if (std::find(m_crowdSpots.begin(), m_crowdSpots.end(), candidate) != m_crowdSpots.end())
            continue;
        m_crowdSpots.push_back(candidate);
        spot = candidate;
    }
    if (!spot)
        spot = m_crowdSpots[platform::Random::next() % m_crowdSpots.size()];

    CGPoint point = *spot;
    point.x -= float(crowdSpotRandomizer());
    point.y -= float(crowdSpotRandomizer());
    CGPoint grid = w->absoluteGridPointFromWorldPoint(point);
    const CGSize size = w->dimensions();
    grid.x = std::clamp(grid.x, 0.0f, size.width);
    grid.y = std::clamp(grid.y, 0.0f, size.height);
    return w->worldPointFromGridPoint(grid);
}

// ---- Houses --------------------------------------------------------------------------------

QVHousingModel* QVHousingIsoObject::house() const
{
    return dynamic_cast<QVHousingModel*>(building());
}

void QVHousingIsoObject::finalizeInit()
{
    QVBuildingIsoObject::finalizeInit();
    setBrain(platform::Services::get<QVTownBrainServices>()->makeBuildingRootGoal(*this));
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

void QVHousingIsoObject::checkForMovInPizzazz()
{
    QVHousingModel* model = house();
    if (!model || m_almostDone || !model->isUnderConstruction())
        return;
    Ref<QVPetModel> occupant = model->occupant();
    if (occupant && occupant->finishedMovingIn())
        return;
    const Ref<QVTaskModel>& task = model->activeTask();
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

void QVHousingIsoObject::petArrivedForMoveIn()
{
    playPoofAnim();
    platform::Services::get<QVTownBrainServices>()->celebrateAndDisperse(*this);
}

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

// ---- Businesses, decorations, landmarks ----------------------------------------------------

void QVBusinessIsoObject::updateVisuals()
{
    updateBuildingVisuals();
    platform::Services::get<QVTownTutorialServices>()->tutorialUpdateVisuals(*this);
}

Ref<platform::Object> QVBusinessIsoObject::getDelightTargetModel()
{
    return Ref<platform::Object>(building());
}

Ref<platform::Object> QVTownDecorationIsoObject::getDelightTargetModel()
{
    return Ref<platform::Object>(building());
}

void QVLandmarkIsoObject::updateVisuals()
{
    if (QVBuildingModel* model = building())
        setNodeKey(model->currentSpriteKey());
}

// ---- Roads ---------------------------------------------------------------------------------

void QVRoadIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    QVBuildingIsoObject::initWithBuilding(model);
    m_flags = makeRef<QVFlags>();
    auto definition = dynamicRefCast<QVRoadDef>(model->buildingDef());
    setCollisionEnabled(definition && definition->isBlocking());
    setCollisionFlags(collisionEnabled() ? kQVCollisionBlockingRoad : kQVCollisionRoad);
    if (node())
        node()->setDrawingTag(kQVDrawingTagRoad);
}

uint32_t QVRoadIsoObject::roadFlag() const
{
    auto definition = building() ? dynamicRefCast<QVRoadDef>(building()->buildingDef()) : Ref<QVRoadDef>();
    return definition && definition->isBlocking() ? kQVCollisionBlockingRoad : kQVCollisionRoad;
}

void QVRoadIsoObject::updateNodeKeyForRoad(QVRoadIsoObject* otherRoad)
{
    LGWorld* w = world();
    const CGPoint cell = gridLocation();
    const CGPoint neighbours[4] = {
        CGPointMake(cell.x - 1, cell.y),
        CGPointMake(cell.x, cell.y + 1),
        CGPointMake(cell.x + 1, cell.y),
        CGPointMake(cell.x, cell.y - 1),
    };
    const uint32_t flag = roadFlag();
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const bool isOther = otherRoad && otherRoad->gridLocation() == neighbours[i];
        if (isOther || (w && w->testFlagsAtGridPoint_incFlags_excFlags(neighbours[i], flag, 0)))
            mask |= 1u << i;
    }
    _updateNodeKeyWithRoadMatrix(mask);
}

void QVRoadIsoObject::_updateNodeKeyWithRoadMatrix(uint32_t mask)
{
    if (!m_flags)
        m_flags = makeRef<QVFlags>();
    m_flags->set(kRoadSpriteChosen);
    QVBuildingModel* model = building();
    Ref<QVBuildingDef> definition = model ? model->buildingDef() : Ref<QVBuildingDef>();
    if (auto skin = definition ? dynamicRefCast<QVRoadSkinDef>(definition->skinDef()) : Ref<QVRoadSkinDef>())
        setNodeKey(skin->getNodeKeyWithRoadMatrix(mask));
}

void QVRoadIsoObject::updateNodeKeyForNeighborsIgnoringSelf(bool ignoringSelf)
{
    updateNodeKey();
    LGWorld* w = world();
    if (!w)
        return;
    const uint32_t flag = roadFlag();
    // Only the roads whose boxes meet this one's: the town is not repainted.
    for (const Ref<LGObject>& found : w->objectsInRect_incFlags_excFlags(worldBounds(), flag, 0)) {
        if (auto* road = dynamic_cast<QVRoadIsoObject*>(found.get()))
            road->updateNodeKeyForRoad(ignoringSelf ? nullptr : this);
    }
}

void QVRoadIsoObject::setGridLocation(CGPoint cell)
{
    if (!selected() || !world()) {
        QVBuildingIsoObject::setGridLocation(cell);
        return;
    }
    LGWorld& w = *world();
    if (w.objectAtGridPoint_incFlags_excFlags(cell, roadFlag(), 0)) {
        // Onto another road: the old neighbours let go; the new ones are left as they are.
        updateNodeKeyForNeighborsIgnoringSelf(true);
        QVBuildingIsoObject::setGridLocation(cell);
        return;
    }
    const bool collision = collisionEnabled();
    updateNodeKeyForNeighborsIgnoringSelf(true);
    QVBuildingIsoObject::setGridLocation(cell);
    setCollisionEnabled(true);
    updateNodeKeyForNeighborsIgnoringSelf(false);
    setCollisionEnabled(collision);
}

void QVRoadIsoObject::updateVisuals()
{
    if (m_flags && m_flags->test(kRoadSpriteChosen))
        return;
    if (!m_flags)
        m_flags = makeRef<QVFlags>();
    m_flags->set(kRoadSpriteChosen);
    updateBuildingVisuals();
}

// ---- Expansion plots -----------------------------------------------------------------------

QVExpansionBuildingIsoObject::~QVExpansionBuildingIsoObject()
{
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVExpansionBuildingIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    QVBuildingIsoObject::initWithBuilding(model);
    setCollisionFlags(kQVCollisionBuilding | kQVCollisionExpansion);
    setCollisionEnabled(true);
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVExpansionBuildingIsoObject::playerLevelUp, QVGameEvent::kLevelUp, nullptr);
    m_observing = true;
    if (node())
        node()->setDrawingTag(kQVDrawingTagExpansion);
}

QVTownExpansion* QVExpansionBuildingIsoObject::expansion() const
{
    return dynamic_cast<QVTownExpansion*>(building());
}

void QVExpansionBuildingIsoObject::attachAnimationsForSkin(const Ref<QVSkinDef>& skin)
{
    QVTownExpansion* plot = expansion();
    if (!plot || !skin)
        return;
    removeAllAttachments();
    const bool visible = plot->visibleExpansion();
    for (const QVSkinDefAttachment& attachment : skin->attachments()) {
        if (!visible && attachment.attachPointName == "attach_ForSale")
            continue;
        attachAnimation_atPoint(attachment.attachObjectId, attachment.attachPointName);
    }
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
        removeAllAttachments();
        Ref<QVBuildingDef> definition = model->buildingDef();
        attachAnimationsForSkin(definition ? definition->skinDef() : Ref<QVSkinDef>());
    }
    QVTownExpansion* plot = expansion();
    if (plot && !plot->visibleExpansion())
        removeAttachmentWithName("ForSale");
}

void QVExpansionBuildingIsoObject::playerLevelUp(platform::Notification&)
{
    QVTownExpansion* plot = expansion();
    if (plot && plot->isForSale())
        attachAnimationsForSkin(plot->getSkinDef());
}

// ---- The check-in portal -------------------------------------------------------------------

bool QVCheckinTubeIsoObject::isCheckinTube(const QVBuildingModel& model)
{
    LDefinitionProxy<QVTownDefaultDef> defaults = QVTownDefaultDef::getDefault();
    if (!defaults.hasValidGameDefinition() || !model.buildingDef())
        return false;
    const Ref<LGameDefinitionProxy>& tube = defaults->checkinHoleDef();
    return tube && tube->definitionIdentifier() == model.buildingDef()->definitionIdentifier();
}

void QVCheckinTubeIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    QVLandmarkIsoObject::initWithBuilding(model);
    if (LGSprite* sprite = node())
        sprite->setDrawingTag(kDrawingTag);
}

Ref<LGObjectAttachment> QVCheckinTubeIsoObject::attachAnimation_withAttachPoint_node(
    const std::string& key, const Ref<LGAttachPoint>& attachPoint, CCNode* parent)
{
    Ref<LGObjectAttachment> attachment
        = QVLandmarkIsoObject::attachAnimation_withAttachPoint_node(key, attachPoint, parent);
    if (attachment && attachment->sprite())
        attachment->sprite()->setDrawingTag(kDrawingTag);
    return attachment;
}
