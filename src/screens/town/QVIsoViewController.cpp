/*
 * Builds and runs the isometric town. The constructor makes the world with its scroll, loot and
 * HUD layers; viewDidLoad then adds the gestures, the saved buildings, the Hoplins and the
 * backdrop. From there on timer ticks and gestures are handed to the current state, which decides
 * what they mean. Buildings and pets are world objects made from saved models, and a free spot for
 * a building is found by testing the world's collision flags. The destructor and dispose both stop
 * the timer and empty the world.
 */
#include "screens/town/QVIsoViewController.h"

#include "base/core/LGameTimer.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Screen.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVBusinessIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/layers/CCLayer.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/scene/LGScene.h"
#include "view/world/tiles/LGBackgroundTileLayer.h"
#include "view/world/view/LGBackdropSprite.h"
#include "view/world/view/LGScrollLayer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTileWidth = 50, kTileHeight = 25;
constexpr double kStateTickSeconds = 0.1;
constexpr int32_t kRenderSortMode = 2;
// Fewer Hoplins than this and a removed building takes none away.
constexpr size_t kFewestHoplinsToRemove = 6;
// Hoplins start anywhere in this corner of the town, whatever its size.
constexpr uint32_t kHoplinStartArea = 20;

bool isTablet()
{
    return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// The application frame turned to landscape.
platform::Rect rotatedApplicationFrame()
{
    platform::Rect frame = platform::Screen::mainScreen().applicationFrame();
    // A 768 by 1024 frame comes out as 1024 by 768; one that is already wide passes unchanged. The
    // origin is not swapped.
    if (frame.size.height > frame.size.width)
        std::swap(frame.size.width, frame.size.height);
    return frame;
}

} // namespace

QVIsoViewController::QVIsoViewController()
{
    Ref<QVTownGridDef> grid = QVTownGridDef::getDefaultCityDefProxy();
    // Without a grid definition the town is 30 by 30. The object limit falls back to 1000 then,
    // and also when the definition gives zero or less.
    const float width = grid ? float(grid->cityWidth()) : 30;
    const float height = grid ? float(grid->cityHeight()) : 30;
    const int32_t maxObjects = grid ? grid->maxIsoObjects() : 0;
    m_gridSize = CGSizeMake(width, height);
    m_maxObjects = maxObjects > 0 ? uint32_t(maxObjects) : 1000;
    // The town's size against a 30 x 30 grid (set again when the view loads).
    m_gridScalePerc = std::sqrt(float(int64_t(width) * int64_t(height)) / 900.0f);

    const CGSize tile = CGSizeMake(kTileWidth, kTileHeight);
    // A collision cell is 100 by 50, two tiles each way, so half the town's tile count is enough,
    // with one more for the remainder: 30 tiles give 15 + 1 = 16 cells.
    auto database = LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
        CGSizeMake(width * 0.5f + 1, height * 0.5f + 1), CGSizeMake(100, 50), m_maxObjects);
    auto converter = LGIsoCoordinateConverter::converterWithTileSize_dimensions(tile, m_gridSize);
    Ref<LGWorld> world = LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(
        m_gridSize, tile, m_maxObjects, database, converter);
    setWorld(world);
    LGScene& scene = *world->scene();

    const float insetHeight = isTablet() ? 300 : 200;
    LGScrollLayer& scroll = *scene.scrollLayer();
    scroll.setContentInset(CGSizeMake(100, insetHeight));
    scene.renderLayer()->setSortMode(kRenderSortMode);

    m_lootLayer = makeRef<LLootLayer>();
    m_lootLayer->initAtVertexZ(uint32_t(kVertexZOverLayer + 1));
    m_lootLayer->setContentSize(scene.renderLayer()->contentSize());
    scene.renderLayer()->overLayer()->addChild(m_lootLayer);

    const CGPoint origin = world->worldPointFromGridPoint(CGPointZero);
    const CGSize worldTile = world->tileSize();
    // Added to the origin's own world position, this offset leaves just the inset and one tile:
    // with a tile 50 wide, x comes to 100 + 50 = 150.
    scroll.setContentOffset(CGPointMake(100 - origin.x + worldTile.width, insetHeight - origin.y + worldTile.height));

    // Listening starts with the world and not with the view, so a building removed while the view
    // is off screen still leaves the grid. It lasts until the destructor.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVIsoViewController::buildingRemoved, QVGameEvent::kBuildingRemoved, nullptr);
    m_observing = true;
    m_hoplins.reserve(10);

    const platform::Rect frame = rotatedApplicationFrame();
    auto hud = makeRef<CCLayer>();
    hud->setPosition(CGPointMake(frame.origin.x, frame.origin.y));
    hud->setContentSize(CGSizeMake(frame.size.width, frame.size.height));
    m_hudBatchNode = LGBatchPool::pool();
    m_hudBatchNode->initWithCapacity(200);
    m_hudBatchNode->setPosition(CGPointZero);
    m_hudBatchNode->setContentSize(hud->contentSize());
    hud->addChild(m_hudBatchNode);
    scene.setHudLayer(hud);

    // The timer is given this object as its listener, so it has to be taken off again before the
    // object dies.
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kStateTickSeconds);
}

QVIsoViewController::~QVIsoViewController()
{
    // Repeats the clean-up for a controller that was never disposed of; after dispose these calls
    // find nothing left to remove from the world.
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    if (LGWorld* w = world())
        w->removeAllWorldObjects();
    for (const auto& recognizer : std::initializer_list<platform::GestureRecognizer*> {
             m_pan.get(), m_longPress.get(), m_tap.get(), m_swipe.get() }) {
        // The recognisers are null when the view never loaded. Those that exist may be kept alive
        // by the view, so they must not go on pointing at this object.
        if (recognizer)
            recognizer->setDelegate(nullptr);
    }
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVIsoViewController::dispose()
{
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    // The state goes before the objects, so a state being left still has the world's buildings and
    // pets to work with.
    setCurrentState({});
    if (LGWorld* w = world())
        w->removeAllWorldObjects();
    m_hoplins.clear();
}

void QVIsoViewController::unloadTextures()
{
    LGViewController::unloadTextures();
}

QVIsoState* QVIsoViewController::uiState() const
{
    // Null both when there is no state and when the current one is not a town state; the gesture
    // questions below then answer yes.
    return dynamic_cast<QVIsoState*>(currentState());
}

float QVIsoViewController::worldZoomScale() const
{
    LGScene* scene = world() ? world()->scene() : nullptr;
    return scene ? scene->scrollLayer()->zoomScale() : 1;
}

CGPoint QVIsoViewController::worldPointForWindowPoint(CGPoint windowPoint) const
{
    LGScene* scene = world() ? world()->scene() : nullptr;
    return scene ? scene->worldPointForWindowPoint(windowPoint) : CGPointZero;
}

// ---- Views ---------------------------------------------------------------------------------

void QVIsoViewController::viewDidLoad()
{
    LGViewController::viewDidLoad();
    LGWorld& w = *world();
    LGScene& scene = *w.scene();

    m_gridScalePerc = std::sqrt(float(int64_t(m_gridSize.width) * int64_t(m_gridSize.height)) / 900.0f);
    LGScrollLayer& scroll = *scene.scrollLayer();
    if (auto gameplay = QVGameplayDefaultDef::getDefault()) {
        // The scale is 1 for a 30 by 30 town and sqrt(3600 / 900) = 2 for 60 by 60, where a
        // minimum zoom of 0.5 becomes 0.25. A larger town can thus be zoomed out further, while
        // the maximum stays the same.
        scroll.setMinimumZoomScale(gameplay->minZoomLevelForIdiom() / m_gridScalePerc);
        scroll.setMaximumZoomScale(gameplay->maxZoomLevelForIdiom());
    }
    const CGRect bounds = w.bounds();
    scroll.setBounceInset(CGSizeMake(bounds.size.width * 0.1f, bounds.size.height * 0.1f));

    // On the controller's own view, around the GL view: the menus drawn in the town take
    // their taps with recognisers on the GL view, which see a touch first.
    platform::View& host = *view();
    m_pan = makeRef<platform::PanGestureRecognizer>();
    m_pan->setMinimumNumberOfTouches(1);
    m_pan->setMaximumNumberOfTouches(1);
    m_pan->addTarget_action(*this, &QVIsoViewController::handlePanGesture);
    m_longPress = makeRef<platform::LongPressGestureRecognizer>();
    m_longPress->setMinimumPressDuration(0.25);
    m_longPress->addTarget_action(*this, &QVIsoViewController::handleLongPress);
    m_tap = makeRef<platform::TapGestureRecognizer>();
    m_tap->addTarget_action(*this, &QVIsoViewController::handleTap);
    m_swipe = makeRef<platform::SwipeGestureRecognizer>();
    m_swipe->setNumberOfTouchesRequired(2);
    m_swipe->setDirection(platform::SwipeGestureRecognizerDirectionDown);
    m_swipe->addTarget_action(*this, &QVIsoViewController::handleSwipe);
    for (platform::GestureRecognizer* recognizer : std::initializer_list<platform::GestureRecognizer*> {
             m_pan.get(), m_longPress.get(), m_tap.get(), m_swipe.get() }) {
        recognizer->setDelegate(this);
        host.addGestureRecognizer(*recognizer);
    }

    // The buildings must stand before startingGridPoint below looks for them. Each placed building
    // brings its own share of Hoplins, on top of the initial ones added next.
    addBuildingModelsToGrid();
    if (auto gameplay = QVGameplayDefaultDef::getDefault())
        addHoplinsToGrid(gameplay->initialHoplins());

    view()->setBackgroundColor(platform::blueColor());
    scene.scrollToCenterAtGridPoint(startingGridPoint());
    setUpParallaxBackground();
}

CGPoint QVIsoViewController::startingGridPoint() const
{
    // The camera opens on the player's own buildings: the middle of the cells they cover
    // (expansion plots are land, not buildings), or the grid's origin in an empty town.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    if (LGWorld* w = world()) {
        for (const Ref<LGObject>& object : w->objects()) {
            auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
            // Buildings whose collision flags are zero are left out as well, so they do not pull
            // the camera towards them.
            if (!building || dynamic_cast<QVExpansionBuildingIsoObject*>(building) || !building->collisionFlags())
                continue;
            const CGRect cells = building->gridBounds();
            minX = std::min(minX, CGRectGetMinX(cells));
            minY = std::min(minY, CGRectGetMinY(cells));
            maxX = std::max(maxX, CGRectGetMaxX(cells));
            maxY = std::max(maxY, CGRectGetMaxY(cells));
        }
    }
    // True only when no building widened the box: the minimum is then still plus infinity and the
    // maximum minus infinity.
    if (minX > maxX)
        return CGPointZero;
    // With one building on cells 4 to 6 both ways and another on x 9 to 11, y 6 to 8, the middle
    // is (15 / 2, 12 / 2), floored to (7, 6).
    return CGPointMake(std::floor((minX + maxX) / 2), std::floor((minY + maxY) / 2));
}

void QVIsoViewController::setUpParallaxBackground()
{
    LGWorld& w = *world();
    LGScene& scene = *w.scene();
    scene.activateParallaxModeWithParallaxScaling(false);
    const CGPoint a = w.worldPointFromGridPoint(CGPointMake(m_gridSize.width / 4, m_gridSize.width / 4));
    const float g = m_gridScalePerc;
    struct Layer {
        const char* frame;
        float scale;
        int32_t z;
        CGPoint ratio;
        CGPoint offset;
    };
    // Scales and most offsets grow with g, so the layers keep their proportions in a larger town;
    // the 37 and 48 of the midground are fixed. For g = 1 the midground lies at (a.x - 30, a.y -
    // 91). The ratio rises from 0 for the sky to 2 for the foreground, so nearer layers shift more
    // as the camera moves.
    const Layer layers[] = {
        { "BG_sky", 10 * g, -3, CGPointMake(0, 0), a },
        { "BG_background", 3.5f * g, -2, CGPointMake(0.1f, 0.1f), CGPointMake(a.x, a.y + 100 * g) },
        { "BG_midbackground", 4 * g, -1, CGPointMake(0.2f, 0.2f), CGPointMake(a.x, a.y - 100 * g) },
        { "BG_midground", 4 * g, -1, CGPointMake(1, 1), CGPointMake(a.x - 67 * g + 37, a.y - 139 * g + 48) },
        { "BG_foreground", 9 * g, 100000, CGPointMake(2, 2), CGPointMake(a.x, a.y - 1200 * g) },
    };
    for (const Layer& layer : layers) {
        // Sprites that draw themselves, outside the world's pools, leaving out what cannot
        // show: their clear parts and what a nearer layer covers.
        Ref<CCSpriteFrame> frame = LGSprite::spriteFrameForNodeKey(layer.frame);
        Ref<LGBackdropSprite> sprite = LGBackdropSprite::spriteWithSpriteFrame(frame);
        sprite->setScale(layer.scale);
        scene.addParallaxSprite_z_parallaxRatio_positionOffset(sprite, layer.z, layer.ratio, layer.offset);
    }
}

void QVIsoViewController::viewWillAppear(bool animated)
{
    LGViewController::viewWillAppear(animated);
    // The cast names the member that takes a notification. This listening lasts only while the
    // view is on screen, unlike that for removed buildings.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(*this,
        static_cast<void (QVIsoViewController::*)(platform::Notification&)>(&QVIsoViewController::updateTutorialState),
        "RQTutorialStateChangedNotification", nullptr);
    m_observing = true;
}

void QVIsoViewController::viewWillDisappear(bool animated)
{
    LGViewController::viewWillDisappear(animated);
    // Removed by name: a plain removeObserver would also end the listening for removed buildings
    // that the constructor began.
    platform::NotificationCenter::defaultCenter().removeObserver_name_object(
        *this, "RQTutorialStateChangedNotification", nullptr);
    // While off screen the controller does not hear a tutorial end, so an arrow left in place
    // could outstay its tutorial.
    removeTutorialArrow();
}

// ---- Buildings -----------------------------------------------------------------------------

void QVIsoViewController::addBuildingModelsToGrid()
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    if (!town)
        return;
    // A copy: adding may change the town's list.
    const std::vector<Ref<QVBuildingModel>> buildings = town->buildings();
    for (const Ref<QVBuildingModel>& building : buildings)
        addBuildingToGrid(*building);
}

// Makes the object for a model, places it at the model's own location and returns it. Null means
// that nothing was added, either because no object could be made or because the building reaches
// past the grid.
Ref<QVBuildingIsoObject> QVIsoViewController::addBuildingToGrid_collisionEnabled(QVBuildingModel& model, bool collision)
{
    Ref<QVBuildingIsoObject> object = QVBuildingIsoObject::gameObjectWithBuilding(Ref<QVBuildingModel>(&model));
    if (!object)
        return {};
    const CGRect bounds = object->gridBounds();
    const bool inside = bounds.origin.x >= 0 && bounds.origin.y >= 0
        && bounds.origin.x + bounds.size.width <= m_gridSize.width
        && bounds.origin.y + bounds.size.height <= m_gridSize.height;
    // The flags as made, whether or not collision is on yet.
    const bool enabled = object->collisionEnabled();
    object->setCollisionEnabled(true);
    const bool hasFlags = object->collisionFlags() != 0;
    object->setCollisionEnabled(enabled);
    // Only a building with collision flags is held to the grid; one without any is placed even
    // where it reaches outside.
    if (hasFlags && !inside) {
        Ref<QVBuildingDef> definition = model.buildingDef();
        platform::log(platform::LogLevel::Error, LogGroup::Town,
            platform::stringWithFormat(
                "*** ERROR: Building %@ @ [(%.1f,%.1f),(%.1f,%.1f)] is outside grid bounds (%.1f, %.1f)",
                definition ? definition->definitionIdentifier() : std::string(), double(bounds.origin.x),
                double(bounds.origin.y), double(bounds.size.width), double(bounds.size.height),
                double(m_gridSize.width), double(m_gridSize.height)));
        return {};
    }
    // Done only after the bounds check, so a refused object is dropped without being finished or
    // joined to the world.
    object->finalizeInit();
    object->setOrientation(model.gridOrientation());
    world()->addObject_atGridPoint(object, model.gridLocation());
    // Runs on each placement, for loaded and new buildings alike; removeBuildingFromGrid is the
    // counterpart that takes Hoplins away.
    addHoplinsForBuilding(*object);
    // Through the object's own placement, which joins a road to its neighbours.
    object->setSelected(true);
    object->setGridLocation(model.gridLocation());
    object->setSelected(false);
    // Set last, so the caller's choice holds whatever the steps above did to the object.
    object->setCollisionEnabled(collision);
    return object;
}

Ref<QVBuildingIsoObject> QVIsoViewController::addNewBuildingToGrid_aroundGridPoint_collisionEnabled(
    QVBuildingModel& model, CGPoint gridPoint, bool collision)
{
    // The probe only lends its footprint and collision flags to the search and never enters the
    // world; addBuildingToGrid_collisionEnabled makes the object that stays.
    Ref<QVBuildingIsoObject> probe = QVBuildingIsoObject::gameObjectWithBuilding(Ref<QVBuildingModel>(&model));
    if (!probe)
        return {};
    // A chain goes on beside the last one placed, in sight or not, so that its row joins.
    const CGPoint spot = findNearestBuildPointAround_radius_object(gridPoint, 1, *probe);
    // The spot has to be in the model before the next call, which places the object at the model's
    // location and is not told the spot otherwise.
    model.setGridLocation(spot.x, spot.y);
    return addBuildingToGrid_collisionEnabled(model, collision);
}

Ref<QVBuildingIsoObject> QVIsoViewController::addNewBuildingToGrid_aroundScreenPoint_collisionEnabled(
    QVBuildingModel& model, CGPoint windowPoint, bool collision)
{
    Ref<QVBuildingIsoObject> probe = QVBuildingIsoObject::gameObjectWithBuilding(Ref<QVBuildingModel>(&model));
    if (!probe)
        return {};
    LGWorld& w = *world();
    CGPoint cell = w.gridPointFromWorldPoint(w.worldPointClampToGrid(worldPointForWindowPoint(windowPoint)));
    // A point clamped to the far edge can give cell 30 in a town 30 wide, whose last cell is 29.
    cell.x = std::min(cell.x, m_gridSize.width - 1);
    cell.y = std::min(cell.y, m_gridSize.height - 1);
    const CGPoint spot = startSpotAround_object(cell, *probe);
    model.setGridLocation(spot.x, spot.y);
    return addBuildingToGrid_collisionEnabled(model, collision);
}

Ref<QVBuildingIsoObject> QVIsoViewController::addNewBuildingToGrid_collisionEnabled(
    QVBuildingModel& model, bool collision)
{
    CGPoint centre = CGPointZero;
    if (platform::View* v = view()) {
        const platform::Rect bounds = v->bounds();
        // Converting to a null view gives window coordinates, which is what the call below
        // expects. Without a view the point stays at (0, 0).
        centre = v->convertPoint_toView(
            platform::Point { bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 },
            nullptr);
    }
    return addNewBuildingToGrid_aroundScreenPoint_collisionEnabled(model, centre, collision);
}

void QVIsoViewController::removeBuildingModelFromGrid(QVBuildingModel& model)
{
    if (QVBuildingIsoObject* object = isoObjectForBuilding(model))
        removeBuildingFromGrid(*object);
}

void QVIsoViewController::removeBuildingFromGrid(QVBuildingIsoObject& building)
{
    // Keeps the object alive to the end of the method, as the world may hold the only other
    // reference to it.
    Ref<QVBuildingIsoObject> keep(&building);
    building.detachFromBuildingModel();
    removeHoplinsForBuilding(building);
    if (LGWorld* w = world())
        w->removeObject(building);
}

void QVIsoViewController::buildingRemoved(platform::Notification& note)
{
    // The town's building events carry the building in their user info, not as their object.
    if (Ref<QVBuildingModel> model = note.userInfo()["building"].objectAs<QVBuildingModel>())
        removeBuildingModelFromGrid(*model);
}

QVBuildingIsoObject* QVIsoViewController::isoObjectForBuilding(const QVBuildingModel& model) const
{
    if (!world())
        return nullptr;
    for (const Ref<LGObject>& object : world()->objects()) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        // Compares addresses: a second model object for the same building does not match here,
        // though getBuildingIsoObjectForModel would find it by its id.
        if (building && building->building() == &model)
            return building;
    }
    return nullptr;
}

QVBuildingIsoObject* QVIsoViewController::getBuildingIsoObjectForModel(const QVBuildingModel& model) const
{
    if (!world())
        return nullptr;
    for (const Ref<LGObject>& object : world()->objects()) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        // Matches by building id, so the model passed in need not be the very object that the
        // building on the grid was made from.
        if (building && building->building() && building->building()->buildingId() == model.buildingId())
            return building;
    }
    return nullptr;
}

// ---- Placement -----------------------------------------------------------------------------

CGPoint QVIsoViewController::nearestValidGridPointForScreenPoint_withObject(
    CGPoint windowPoint, QVBuildingIsoObject& object)
{
    LGWorld& w = *world();
    CGPoint cell = w.gridPointFromWorldPoint(w.worldPointClampToGrid(worldPointForWindowPoint(windowPoint)));
    if (cell.x >= m_gridSize.width)
        cell.x = m_gridSize.width - 1;
    if (cell.y >= m_gridSize.height)
        cell.y = m_gridSize.height - 1;
    // The cell under the point wins when the object fits there. Unlike startSpotAround_object,
    // neither this nor the search below asks whether the spot is hidden behind another building.
    if (canPlaceObject_atGridLocation(object, cell))
        return cell;
    return findNearestBuildPointAround_radius_object(cell, 1, object);
}

// Tries square rings of growing size and returns the first cell where the object fits. Cells on a
// ring are taken in a fixed order and not by distance: around a taken (5, 5) with everything else
// free, the answer is the corner (4, 4).
CGPoint QVIsoViewController::findNearestBuildPointAround_radius_object(
    CGPoint centre, int32_t radius, QVBuildingIsoObject& object)
{
    const float width = m_gridSize.width, height = m_gridSize.height;
    // One ring a radius, outwards, until the rings cover the whole town.
    for (int32_t r = radius;; ++r) {
        const float rf = float(r);
        // In a 30 by 20 town a search from radius 1 tries rings up to 29 and gives up at 30. The
        // centre is then returned without a fit, so a caller cannot take the result as proof that
        // the spot is free.
        if (rf >= width && rf >= height)
            return CGPointMake(std::clamp(centre.x, 0.0f, width), std::clamp(centre.y, 0.0f, height));
        std::vector<CGPoint> candidates { centre };
        // The four sides share no cell. For centre (5, 5) and radius 1 they are (4, 4) to (4, 6),
        // then (5, 6) and (6, 6), then (6, 5) and (6, 4), and last (5, 4): eight cells in all.
        for (float y = std::trunc(centre.y - rf); y <= centre.y + rf; y += 1)
            candidates.push_back(CGPointMake(centre.x - rf, y));
        for (float x = std::trunc(centre.x - rf + 1); x <= centre.x + rf; x += 1)
            candidates.push_back(CGPointMake(x, centre.y + rf));
        for (float y = std::trunc(centre.y + rf - 1); y >= centre.y - rf; y -= 1)
            candidates.push_back(CGPointMake(centre.x + rf, y));
        for (float x = std::trunc(centre.x + rf - 1); x > centre.x - rf; x -= 1)
            candidates.push_back(CGPointMake(x, centre.y - rf));
        for (const CGPoint& candidate : candidates) {
            // Cells off the grid are skipped, not moved onto it, so near an edge a ring is simply
            // shorter.
            if (candidate.x < 0 || candidate.x >= width || candidate.y < 0 || candidate.y >= height)
                continue;
            if (canPlaceObject_atGridLocation(object, candidate))
                return candidate;
        }
    }
}

bool QVIsoViewController::standsInSight_atGridLocation(QVBuildingIsoObject& object, CGPoint gridPoint)
{
    // The two rows before the footprint (towards the viewer, where x and y grow) hold no
    // building; cells off the grid hide nothing.
    constexpr float kRowsInFront = 2;
    const CGSize size = object.gridBounds().size;
    // Cut off at the grid's edge: a 2 by 2 object at (28, 10) in a 30 by 30 town is tested over 2
    // by 4 cells instead of 4 by 4.
    const float width = std::min(size.width + kRowsInFront, m_gridSize.width - gridPoint.x);
    const float height = std::min(size.height + kRowsInFront, m_gridSize.height - gridPoint.y);
    // Asks for no flags and refuses only the building flag, so other things in front do not count.
    // The area starts at gridPoint, so it takes in the footprint as well as the rows before it.
    return world()->testFlagsAtGridBounds_incFlags_excFlags(
        CGRectMake(gridPoint.x, gridPoint.y, width, height), 0, kQVCollisionBuilding);
}

CGPoint QVIsoViewController::startSpotAround_object(CGPoint centre, QVBuildingIsoObject& object)
{
    // Rings out to a few cells: past that a spot in sight is too far from where the player looks.
    constexpr int32_t kSightRadius = 6;
    for (int32_t r = 0; r <= kSightRadius; ++r) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                // Keeps only the rim of the square, since its inside was tried at smaller radii:
                // at r = 2, 16 of the 25 cells are tested. At r = 0 the one cell is the centre.
                if (std::max(std::abs(dx), std::abs(dy)) != r)
                    continue;
                const CGPoint cell = CGPointMake(centre.x + float(dx), centre.y + float(dy));
                if (cell.x < 0 || cell.y < 0 || cell.x >= m_gridSize.width || cell.y >= m_gridSize.height)
                    continue;
                if (canPlaceObject_atGridLocation(object, cell) && standsInSight_atGridLocation(object, cell))
                    return cell;
            }
        }
    }
    // No cell in sight was found, so sight is given up and only the fit still counts, first at the
    // centre and then in rings around it.
    if (canPlaceObject_atGridLocation(object, centre))
        return centre;
    return findNearestBuildPointAround_radius_object(centre, 1, object);
}

// Tells whether the object would fit with its footprint moved to gridPoint; only its size is taken
// from where it is now. In a town 30 wide, an object 2 wide fits the grid at x 28 but not at x 29.
// The collision flags it needs and refuses are its own.
bool QVIsoViewController::canPlaceObject_atGridLocation(QVBuildingIsoObject& object, CGPoint gridPoint)
{
    const CGSize size = object.gridBounds().size;
    if (gridPoint.x < 0 || gridPoint.y < 0 || gridPoint.x + size.width > m_gridSize.width
        || gridPoint.y + size.height > m_gridSize.height)
        return false;
    return world()->testFlagsAtGridBounds_incFlags_excFlags(
        CGRectMake(gridPoint.x, gridPoint.y, size.width, size.height), object.collisionIncFlags(),
        object.collisionExcFlags());
}

// ---- Pets and Hoplins ----------------------------------------------------------------------

QVPetIsoObject* QVIsoViewController::getPetIsoObjectForModel(const QVPetModel& pet) const
{
    if (!world())
        return nullptr;
    for (const Ref<LGObject>& object : world()->objectsInWorldWithIncFlags_excFlags(kQVCollisionPet, 0)) {
        auto* body = dynamic_cast<QVPetIsoObject*>(object.get());
        // Compares addresses, so the pet has to be the same model object that the body was made
        // with.
        if (body && body->pet() == &pet)
            return body;
    }
    return nullptr;
}

void QVIsoViewController::addPetModelsToGrid()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!stable)
        return;
    for (const Ref<QVPetModel>& pet : stable->pets()) {
        if (pet->canPlaceOnIsoOnGameStart()) {
            Ref<QVPetIsoObject> body = addPetToGrid(*pet);
            // A pet that belongs in the town but should not show at the start is still given a
            // body, which is then put away at once.
            if (body && !pet->shouldBeVisibleOnIsoOnGameStart())
                body->snapPetAway();
        } else if (pet->moveInState() == QVPetModel::kMovingIn) {
            // A pet that can neither be placed nor is moving in gets no body.
            addArrivingPetToGrid(*pet);
        }
    }
}

Ref<QVPetIsoObject> QVIsoViewController::addPetToGrid(QVPetModel& pet)
{
    const bool arriving = pet.moveInState() == QVPetModel::kMovingIn;
    Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(Ref<QVPetModel>(&pet), arriving);
    // Stays at the grid's origin for an arriving pet, and also when the town, the home or the
    // home's object cannot be found.
    CGPoint location = CGPointZero;
    if (!arriving) {
        Ref<QVTownModel> town = QVTownModel::localTown();
        Ref<QVBuildingModel> home = town ? town->buildingForId(pet.homeBuildingId()) : Ref<QVBuildingModel>();
        // Looks for the home among the objects already on the grid, so the buildings have to be
        // added before the pets.
        if (QVBuildingIsoObject* house = home ? getBuildingIsoObjectForModel(*home) : nullptr)
            location = house->getBuildingFront();
    }
    world()->addObject_atGridPoint(body, location);
    body->setCollisionEnabled(true);
    return body;
}

// Differs from addPetToGrid in that the pet counts as just arrived and starts at the origin
// whatever its move-in state says.
Ref<QVPetIsoObject> QVIsoViewController::addArrivingPetToGrid(QVPetModel& pet)
{
    Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(Ref<QVPetModel>(&pet), true);
    world()->addObject_atGridPoint(body, CGPointZero);
    body->setCollisionEnabled(true);
    return body;
}

void QVIsoViewController::removeAllPetsFromGrid()
{
    if (!world())
        return;
    // A copy, because removeObject changes the world's own list during the loop.
    const LGWorld::Objects objects = world()->objects();
    for (const Ref<LGObject>& object : objects) {
        if (dynamic_cast<QVPetIsoObject*>(object.get()))
            world()->removeObject(*object);
    }
}

void QVIsoViewController::addHoplinsToGrid(int32_t count)
{
    // A count of zero or less adds nothing, which is what a building without a share relies on.
    for (int32_t i = 0; i < count; ++i) {
        Ref<QVHoplinIsoObject> hoplin = QVHoplinIsoObject::gameObject();
        // In a town narrower than the corner, within the town.
        const uint32_t columns = std::max(1u, std::min(kHoplinStartArea, uint32_t(m_gridSize.width)));
        const uint32_t rows = std::max(1u, std::min(kHoplinStartArea, uint32_t(m_gridSize.height)));
        // The remainder by 20 gives cells 0 to 19. The cell is not checked for buildings or other
        // Hoplins, so several can start on the same one.
        const float x = float(platform::Random::next() % columns);
        const float y = float(platform::Random::next() % rows);
        world()->addObject_atGridPoint(hoplin, CGPointMake(x, y));
        m_hoplins.push_back(hoplin);
    }
}

void QVIsoViewController::removeHoplinsFromGrid(int32_t count)
{
    auto gameplay = QVGameplayDefaultDef::getDefault();
    const int32_t initial = gameplay ? gameplay->initialHoplins() : 0;
    // Worked out with signs, so having fewer Hoplins than the initial number gives a negative
    // result and not a huge one.
    const int32_t extra = int32_t(m_hoplins.size()) - initial;
    if (extra <= 0)
        return;
    // Removal never goes below the initial number: with 4 initial Hoplins and 9 now, a request for
    // 8 takes only 5.
    count = std::min(count, extra);
    for (int32_t i = 0; i < count && !m_hoplins.empty(); ++i) {
        Ref<QVHoplinIsoObject> oldest = m_hoplins.front();
        m_hoplins.erase(m_hoplins.begin());
        // A Hoplin may have left the world already; it is then only dropped from the list.
        if (oldest->world())
            oldest->world()->removeObject(*oldest);
    }
}

// Gives the number of Hoplins a building brings, by its kind: housing and businesses have a share,
// other buildings none. Adding and removing both use it, so they match as long as the definitions
// stay the same and the limits on removal do not step in.
int32_t QVIsoViewController::hoplinShareForBuilding(QVBuildingIsoObject& building) const
{
    auto gameplay = QVGameplayDefaultDef::getDefault();
    if (!gameplay)
        return 0;
    if (dynamic_cast<QVHousingIsoObject*>(&building))
        return gameplay->housingHoplinMultiplier();
    if (dynamic_cast<QVBusinessIsoObject*>(&building))
        return gameplay->businessHoplinMultiplier();
    return 0;
}

void QVIsoViewController::addHoplinsForBuilding(QVBuildingIsoObject& building)
{
    addHoplinsToGrid(hoplinShareForBuilding(building));
}

void QVIsoViewController::removeHoplinsForBuilding(QVBuildingIsoObject& building)
{
    // With 5 Hoplins left nothing is taken; with 6 the building's share is, down to the initial
    // number at most.
    if (m_hoplins.size() < kFewestHoplinsToRemove)
        return;
    removeHoplinsFromGrid(hoplinShareForBuilding(building));
}

void QVIsoViewController::removeAllHoplinsFromGrid()
{
    // The list is emptied before the objects leave the world, and the clear makes sure of it, as a
    // moved-from vector has no promised content.
    const std::vector<Ref<QVHoplinIsoObject>> hoplins = std::move(m_hoplins);
    m_hoplins.clear();
    for (const Ref<QVHoplinIsoObject>& hoplin : hoplins) {
        if (hoplin->world())
            hoplin->world()->removeObject(*hoplin);
    }
}

void QVIsoViewController::addAllHoplinsToGrid()
{
    auto gameplay = QVGameplayDefaultDef::getDefault();
    // Counts afresh from the definitions and the buildings now standing, not from how many were
    // removed. Hoplins still on the grid are not taken into account, so call
    // removeAllHoplinsFromGrid first to avoid doubling them.
    addHoplinsToGrid(gameplay ? gameplay->initialHoplins() : 0);
    // A copy, because the Hoplins added in the loop join the world's own list.
    const LGWorld::Objects objects = world()->objects();
    for (const Ref<LGObject>& object : objects) {
        if (auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get()))
            addHoplinsForBuilding(*building);
    }
}

void QVIsoViewController::removeAllAnimalsFromGrid()
{
    removeAllHoplinsFromGrid();
    removeAllPetsFromGrid();
}

void QVIsoViewController::addAllAnimalsToGrid()
{
    addAllHoplinsToGrid();
    addPetModelsToGrid();
}

// ---- Simulation and timer ------------------------------------------------------------------

void QVIsoViewController::pauseSimulation()
{
    // The flag guards only the world; the director is told on each call. Pauses are not counted,
    // so a single resumeSimulation ends any number of them.
    if (!m_paused) {
        m_paused = true;
        if (LGWorld* w = world())
            w->setSimulationPaused(true);
    }
    if (CCDirector* director = CCDirector::currentDirector())
        director->pause();
}

void QVIsoViewController::resumeSimulation()
{
    if (m_paused) {
        m_paused = false;
        if (LGWorld* w = world())
            w->setSimulationPaused(false);
    }
    if (CCDirector* director = CCDirector::currentDirector())
        director->resume();
}

void QVIsoViewController::timerFired(float seconds)
{
    // Holds a reference for the length of the call, since an update may switch to another state
    // and release this one. The gesture handlers below do the same.
    if (Ref<LGUIState> state = Ref<LGUIState>(currentState())) {
        if (auto* town = dynamic_cast<QVIsoState*>(state.get()))
            town->update(seconds);
    }
}

// ---- Gestures ------------------------------------------------------------------------------

bool QVIsoViewController::gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer)
{
    QVIsoState* state = uiState();
    return state ? state->gestureRecognizerShouldBegin(recognizer) : true;
}

bool QVIsoViewController::gestureRecognizer_shouldReceiveTouch(
    platform::GestureRecognizer& recognizer, platform::Touch& touch)
{
    QVIsoState* state = uiState();
    return state ? state->gestureRecognizer_shouldReceiveTouch(recognizer, touch) : true;
}

bool QVIsoViewController::gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(
    platform::GestureRecognizer& a, platform::GestureRecognizer& b)
{
    auto together = [this](const platform::GestureRecognizer& r) {
        return &r == m_pan.get() || &r == m_longPress.get() || &r == m_tap.get();
    };
    // Pan, long press and tap may run side by side, so one touch can reach the state through more
    // than one of them. A pair that includes the two-finger swipe is turned down.
    return together(a) && together(b);
}

void QVIsoViewController::handlePanGesture(platform::GestureRecognizer& recognizer)
{
    // The view scrolls before the state hears of the pan, so world positions the state works out
    // already match the moved view. The state is told even when scrolling is off.
    if (enableScrolling() && world() && world()->scene())
        world()->scene()->scrollLayer()->handlePanGesture(recognizer);
    if (Ref<LGUIState> state = Ref<LGUIState>(currentState())) {
        if (auto* town = dynamic_cast<QVIsoState*>(state.get()))
            town->panDetected(recognizer);
    }
}

void QVIsoViewController::handleLongPress(platform::GestureRecognizer& recognizer)
{
    if (Ref<LGUIState> state = Ref<LGUIState>(currentState())) {
        if (auto* town = dynamic_cast<QVIsoState*>(state.get()))
            town->longPressDetected(recognizer);
    }
}

void QVIsoViewController::handleTap(platform::GestureRecognizer& recognizer)
{
    if (Ref<LGUIState> state = Ref<LGUIState>(currentState())) {
        if (auto* town = dynamic_cast<QVIsoState*>(state.get()))
            town->tapDetected(recognizer);
    }
}

void QVIsoViewController::handleSwipe(platform::GestureRecognizer&)
{
}

// ---- Tutorial ------------------------------------------------------------------------------

void QVIsoViewController::addTutorialArrow(QVIsoObject& object)
{
    // One arrow at a time: while one is up, a call for another object is ignored and the arrow
    // stays where it is.
    if (m_tutorialArrowLayer || !object.accessoryNode())
        return;
    m_tutorialArrowLayer = platform::Services::get<QVTownTutorialServices>()->createTutorialArrow();
    // The member is still null here, so a later call can try again.
    if (!m_tutorialArrowLayer)
        return;
    m_tutorialArrowLayer->setPosition(CGPointMake(0, 120));
    object.accessoryNode()->addChild(m_tutorialArrowLayer);
}

void QVIsoViewController::updateTutorialState(platform::Notification& note)
{
    const platform::Value& value = note.userInfo()["RQTutorialStateChangeKey"];
    // A missing value or one that is not a string becomes an empty string, which matches no change
    // and leaves the arrow alone.
    updateTutorialStateWithChange(value.isString() ? value.stringValue() : std::string());
}

void QVIsoViewController::updateTutorialStateWithChange(const std::string& change)
{
    if (change == "RQTutorialStateChangeEnded")
        removeTutorialArrow();
}

void QVIsoViewController::removeTutorialArrow()
{
    // The reference is moved out of the member before the node leaves its parent, so a repeated
    // call finds nothing to do and addTutorialArrow can put up a new arrow.
    if (Ref<CCNode> arrow = std::move(m_tutorialArrowLayer))
        arrow->removeFromParentAndCleanup(true);
}

// ---- Background tiles ----------------------------------------------------------------------

QVBackgroundTiles::QVBackgroundTiles(const Ref<LGWorld>& world)
    : m_world(world)
{
}

std::string QVBackgroundTiles::tileLayer_nameForTileAtPoint(LGTileLayerProtocol&, CGPoint)
{
    // Chosen once for the life of the process.
    static const bool debugGrid = platform::UserDefaults::standardUserDefaults()->boolForKey("debug_iso_grid");
    return debugGrid ? "tile" : "Environments_Grass";
}

// Tints a tile by whether its cell lies on the town's grid: white, which leaves the picture as it
// is, or the colour set for land outside.
void QVBackgroundTiles::tileLayer_configureTile_atPoint(LGTileLayerProtocol& layer, LGSprite& tile, CGPoint cell)
{
    const CGPoint point = layer.coordConverter().worldPointFromGridPoint(cell);
    CGPoint offset = CGPointZero;
    if (auto* background = dynamic_cast<LGBackgroundTileLayer*>(&layer))
        offset = background->worldOffset();
    // Stays false without a world, so the tiles then take the outside colour.
    bool onGrid = false;
    if (m_world) {
        const CGRect bounds = m_world->bounds();
        // The point is in the layer's coordinates, so the world's bounds are shifted back by the
        // offset to meet it. With an offset of (100, 50), the layer's point (20, 30) is the
        // world's (120, 80).
        const CGRect shifted = CGRectMake(-offset.x, -offset.y, bounds.size.width, bounds.size.height);
        if (CGRectContainsPoint(shifted, point)) {
            const CGPoint grid
                = m_world->absoluteGridPointFromWorldPoint(CGPointMake(point.x + offset.x, point.y + offset.y));
            const CGSize size = m_world->dimensions();
            // The bounds are a rectangle around a diamond-shaped grid, so a point inside them can
            // still be off the grid, at a corner for instance. Both ends count: in a town 30 wide,
            // 0 and 30 are still on it.
            onGrid = grid.x >= 0 && grid.x <= size.width && grid.y >= 0 && grid.y <= size.height;
        }
    }
    if (onGrid) {
        tile.setColor(ccc3(255, 255, 255));
    } else {
        const platform::Color3B colour = QVColorDefaultDef::cc3Color("outOfGridColor");
        tile.setColor(ccc3(colour.r, colour.g, colour.b));
    }
}
