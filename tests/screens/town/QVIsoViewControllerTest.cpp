// The town's world view: the world built from the town grid, buildings put on the grid
// and refused outside it, the ring search for free spots, Hoplins, the pause, the state's
// tick and the gestures handed to the state.

#include "TownTestSupport.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "platform/foundation/Log.h"
#include "platform/ui/GestureRecognizer.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVCheckinTubeIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/objects/QVWorldLookup.h"
#include "view/engine/director/CCDirector.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/rig/LGRigModel.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include <gtest/gtest.h>

using namespace towntest;

namespace {

class TownWorldView : public TownTest { };

std::vector<std::string> g_logged;

void keepLogLine(platform::LogLevel, std::string_view, std::string_view line)
{
    g_logged.emplace_back(line);
}

// Counts the placement tests and refuses the cells it is told to.
class CountingWorldView final : public QVIsoViewController {
public:
    bool canPlaceObject_atGridLocation(QVBuildingIsoObject& object, CGPoint cell) override
    {
        tested.push_back(cell);
        if (std::find(refused.begin(), refused.end(), cell) != refused.end())
            return false;
        return QVIsoViewController::canPlaceObject_atGridLocation(object, cell);
    }
    std::vector<CGPoint> tested;
    std::vector<CGPoint> refused;
};

// Records what the world view hands it.
class RecordingState final : public QVIsoState {
public:
    void update(float seconds) override { updates.push_back(seconds); }
    void panDetected(platform::GestureRecognizer& recognizer) override
    {
        ++pans;
        QVIsoState::panDetected(recognizer);
    }
    std::vector<float> updates;
    int pans = 0;
};

TEST_F(TownWorldView, TheWorldIsTheTownGrid)
{
    QVIsoViewController& view = worldView();
    EXPECT_EQ(world().dimensions(), CGSizeMake(30, 30));
    EXPECT_EQ(world().tileSize(), CGSizeMake(50, 25));
    EXPECT_EQ(world().capacity(), 1000u);
    EXPECT_FLOAT_EQ(view.gridScalePerc(), 1);
    ASSERT_TRUE(view.lootLayer());
    EXPECT_EQ(view.lootLayer()->vertexZ(), 1002u);
    ASSERT_TRUE(view.hudBatchNode());
    EXPECT_EQ(world().scene()->hudLayer(), view.hudBatchNode()->parent());
}

// The camera opens on the player's buildings (the middle of the cells they cover), not on
// an empty corner of the grid, wherever in the town they stand.
TEST_F(TownWorldView, TheCameraOpensOnThePlayersBuildings)
{
    struct Case {
        CGPoint first, last; // two trees
        CGPoint middle;
    };
    for (const Case& c : { Case { { 18, 20 }, { 24, 26 }, { 21, 23 } }, Case { { 3, 2 }, { 7, 4 }, { 5, 3 } } }) {
        newGame();
        Ref<QVTownModel> townModel = QVTownModel::localTown();
        for (const Ref<QVBuildingModel>& model : std::vector<Ref<QVBuildingModel>>(townModel->buildings()))
            townModel->removeBuildingFromCity(*model);
        place("TownDecorationDef", "deco_tree", c.first.x, c.first.y);
        place("TownDecorationDef", "deco_tree", c.last.x, c.last.y);
        town->controller = makeRef<QVIsoViewController>();
        (void)town->controller->view();
        // The world point in the middle of the scroll layer's view.
        const LGScrollLayer& scroll = *world().scene()->scrollLayer();
        const CGSize inset = scroll.scaledContentInset(), shown = scroll.viewSize();
        const CGPoint centre
            = CGPointMake((scroll.contentOffset().x + shown.width / 2 - inset.width) / scroll.zoomScale(),
                (scroll.contentOffset().y + shown.height / 2 - inset.height) / scroll.zoomScale());
        const CGPoint cell = world().gridPointFromWorldPoint(centre);
        EXPECT_NEAR(cell.x, c.middle.x, 1.01) << c.middle.x << ", " << c.middle.y;
        EXPECT_NEAR(cell.y, c.middle.y, 1.01) << c.middle.x << ", " << c.middle.y;
        town->controller->dispose();
        world().stopSimulation();
    }
}

TEST_F(TownWorldView, NoObjectLimitGivesAThousandSlots)
{
    loadDefinitions(R"([{"def_type": "TownGridDef", "def_identifier": "default_city", "city_width": 40,
        "city_height": 10, "max_iso_objects": 0}])");
    QVIsoViewController& view = worldView();
    EXPECT_EQ(world().capacity(), 1000u);
    EXPECT_EQ(world().dimensions(), CGSizeMake(40, 10));
    EXPECT_FLOAT_EQ(view.gridScalePerc(), std::sqrt(400.0f / 900.0f));

    // Hoplins start in the town's first 20 x 20 cells, and inside a town less deep than that.
    view.addHoplinsToGrid(40);
    for (const Ref<QVHoplinIsoObject>& hoplin : view.hoplins()) {
        const CGPoint cell = hoplin->gridLocation();
        EXPECT_TRUE(cell.x >= 0 && cell.x < 20 && cell.y >= 0 && cell.y < 10) << cell.x << ", " << cell.y;
    }
}

TEST_F(TownWorldView, TheSavedTownGoesOnTheGrid)
{
    QVIsoViewController& view = worldView(true);
    Ref<QVTownModel> townModel = QVTownModel::localTown();
    for (const Ref<QVBuildingModel>& model : townModel->buildings()) {
        QVBuildingIsoObject* object = view.isoObjectForBuilding(*model);
        if (!object)
            continue;
        EXPECT_EQ(object->gridLocation(), CGPointMake(model->gridLocation().x, model->gridLocation().y));
        EXPECT_EQ(view.getBuildingIsoObjectForModel(*model), object);
        EXPECT_EQ(object->building(), model.get());
        EXPECT_TRUE(object->finalized());
    }
    // The two starting roads stand side by side and join.
    size_t roads = 0;
    for (const Ref<LGObject>& object : world().objectsInWorldWithIncFlags_excFlags(kQVCollisionRoad, 0)) {
        EXPECT_EQ(object->nodeKey(), "road_dirt_0101");
        ++roads;
    }
    EXPECT_EQ(roads, 2u);

    // The check-in portal is the tube object, drawn under the tube's drawing tag; the other
    // landmarks are plain.
    Ref<QVBuildingModel> portal = townModel->buildingForDef(*def("LandmarkDef", "landmark_checkin_hole"));
    ASSERT_TRUE(portal);
    auto* tube = dynamic_cast<QVCheckinTubeIsoObject*>(view.isoObjectForBuilding(*portal));
    ASSERT_NE(tube, nullptr);
    ASSERT_TRUE(tube->node());
    EXPECT_EQ(tube->node()->drawingTag(), QVCheckinTubeIsoObject::kDrawingTag);
    for (const Ref<LGObjectAttachment>& attachment : tube->attachments())
        if (attachment->sprite())
            EXPECT_EQ(attachment->sprite()->drawingTag(), QVCheckinTubeIsoObject::kDrawingTag);

    // The world finds a placed building's object by its building id, and none for a
    // building that is not placed.
    Ref<QVBuildingModel> postOffice = townModel->buildingForDef(*def("LandmarkDef", "landmark_post_office"));
    ASSERT_TRUE(postOffice);
    ASSERT_TRUE(view.isoObjectForBuilding(*postOffice));
    EXPECT_EQ(LGWorldTown::buildingIsoForModel(world(), *postOffice), view.isoObjectForBuilding(*postOffice));
    Ref<QVBuildingModel> unplaced = QVBuildingModel::createForBuildingDef(def("TownDecorationDef", "deco_tree"));
    EXPECT_EQ(LGWorldTown::buildingIsoForModel(world(), *unplaced), nullptr);

    // A removed building leaves the grid with its model's delegate cleared.
    Ref<QVBuildingModel> tree = townModel->buildingForDef(*def("TownDecorationDef", "deco_tree"));
    ASSERT_TRUE(tree);
    ASSERT_TRUE(view.isoObjectForBuilding(*tree));
    view.removeBuildingModelFromGrid(*tree);
    EXPECT_FALSE(view.isoObjectForBuilding(*tree));
    EXPECT_FALSE(tree->modelDelegate());

    // So does a building the town lets go of (sold in edit mode): the town's event names it.
    ASSERT_TRUE(view.isoObjectForBuilding(*postOffice));
    townModel->removeBuildingFromCity(*postOffice);
    EXPECT_FALSE(view.isoObjectForBuilding(*postOffice)) << "a sold building stays in the town";
    EXPECT_FALSE(postOffice->modelDelegate());
}

TEST_F(TownWorldView, ABuildingOutsideTheGridIsRefusedAndLogged)
{
    QVIsoViewController& view = worldView();
    g_logged.clear();
    platform::setLogFunction(&keepLogLine);
    struct Case {
        float x, y;
        bool added;
    };
    for (const Case& c :
        { Case { 28, 28, true }, Case { 29, 28, false }, Case { -1, 3, false }, Case { 3, 29, false } }) {
        Ref<QVBuildingModel> model = place("HousingDef", "house_cottage", c.x, c.y);
        Ref<QVBuildingIsoObject> object = view.addBuildingToGrid(*model);
        EXPECT_EQ(static_cast<bool>(object), c.added) << c.x << ", " << c.y;
        EXPECT_EQ(model->gridLocation(), (platform::Point { c.x, c.y }));
        if (object)
            view.removeBuildingFromGrid(*object);
    }
    platform::setLogFunction(nullptr);
    EXPECT_NE(std::find(g_logged.begin(), g_logged.end(),
                  "*** ERROR: Building house_cottage @ [(29.0,28.0),(2.0,2.0)] is outside grid bounds (30.0, 30.0)"),
        g_logged.end());
}

TEST_F(TownWorldView, TheRingSearchTestsRingsInOrderAndSkipsCellsOffTheGrid)
{
    newGame();
    auto view = makeRef<CountingWorldView>();
    town->controller = view;
    Ref<QVBuildingModel> model = QVBuildingModel::createForBuildingDef(def("TownDecorationDef", "deco_tree"));
    Ref<QVBuildingIsoObject> probe = QVBuildingIsoObject::gameObjectWithBuilding(model);

    // A free centre is the answer at once.
    EXPECT_EQ(view->findNearestBuildPointAround_radius_object(CGPointMake(5, 5), 1, *probe), CGPointMake(5, 5));

    // Ring 1 around (5, 5): centre, left column upwards, upper row, right column down, lower row.
    view->tested.clear();
    view->refused = { { 5, 5 }, { 4, 4 }, { 4, 5 }, { 4, 6 }, { 5, 6 }, { 6, 6 }, { 6, 5 }, { 6, 4 } };
    EXPECT_EQ(view->findNearestBuildPointAround_radius_object(CGPointMake(5, 5), 1, *probe), CGPointMake(5, 4));
    const std::vector<CGPoint> ring { { 5, 5 }, { 4, 4 }, { 4, 5 }, { 4, 6 }, { 5, 6 }, { 6, 6 }, { 6, 5 }, { 6, 4 },
        { 5, 4 } };
    EXPECT_EQ(view->tested, ring);

    // At the corner, cells off the grid are never tested; the centre is tested again per ring.
    view->tested.clear();
    view->refused = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    EXPECT_EQ(view->findNearestBuildPointAround_radius_object(CGPointMake(0, 0), 1, *probe), CGPointMake(0, 2));
    for (const CGPoint& cell : view->tested) {
        EXPECT_GE(cell.x, 0);
        EXPECT_GE(cell.y, 0);
    }
    EXPECT_EQ(std::count(view->tested.begin(), view->tested.end(), CGPointMake(0, 0)), 2);

    // A town with no room: the clamped centre.
    view->refused.clear();
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y)
            view->refused.push_back(CGPointMake(float(x), float(y)));
    EXPECT_EQ(view->findNearestBuildPointAround_radius_object(CGPointMake(12, 40), 1, *probe), CGPointMake(12, 30));
}

TEST_F(TownWorldView, ANewBuildingGoesToTheNearestFreeSpot)
{
    QVIsoViewController& view = worldView();
    build("HousingDef", "house_cottage", 10, 10);
    Ref<QVBuildingModel> model = QVBuildingModel::createForBuildingDef(def("HousingDef", "house_cottage"));
    QVTownModel::localTown()->addBuildingToCity(*model);
    Ref<QVBuildingIsoObject> placed
        = view.addNewBuildingToGrid_aroundGridPoint_collisionEnabled(*model, CGPointMake(10, 10), true);
    ASSERT_TRUE(placed);
    // Not on the cottage's cells, and one ring out.
    const CGPoint at = placed->gridLocation();
    EXPECT_EQ(model->gridLocation(), (platform::Point { at.x, at.y }));
    EXPECT_FALSE(at.x >= 9 && at.x <= 11 && at.y >= 9 && at.y <= 11 && !(at.x == 9 || at.y == 9));
    EXPECT_LE(std::abs(at.x - 10), 2);
    EXPECT_LE(std::abs(at.y - 10), 2);
    EXPECT_FALSE(view.canPlaceObject_atGridLocation(*placed, CGPointMake(10, 10)));
    EXPECT_FALSE(view.canPlaceObject_atGridLocation(*placed, CGPointMake(-1, 0)));
    EXPECT_FALSE(view.canPlaceObject_atGridLocation(*placed, CGPointMake(29, 0)));
}

// A bought building starts around the view's centre where the player sees it: never on cells just behind a building
// (its picture would sit on that building's roof, the selection drawn over it), when the town
// has a spot in sight nearby; otherwise on any free cells.
TEST_F(TownWorldView, ANewBuildingStartsInSightNotJustBehindAnother)
{
    struct Case {
        const char *standingType, *standing;
        CGPoint at;
        const char *newType, *placed;
        CGPoint around;
    };
    const Case cases[] = {
        { "BusinessDef", "biz_bakery", { 12, 6 }, "HousingDef", "house_cottage", { 10, 5 } },
        { "HousingDef", "house_cottage", { 10, 10 }, "TownDecorationDef", "deco_tree", { 9, 9 } },
    };
    for (const Case& c : cases) {
        QVIsoViewController& view = worldView();
        Ref<QVBuildingIsoObject> standing = build(c.standingType, c.standing, c.at.x, c.at.y);
        ASSERT_TRUE(standing) << c.standing;
        Ref<QVBuildingModel> model = QVBuildingModel::createForBuildingDef(def(c.newType, c.placed));
        Ref<QVBuildingIsoObject> probe = QVBuildingIsoObject::gameObjectWithBuilding(model);
        ASSERT_TRUE(probe) << c.placed;
        CGRect cells = probe->gridBounds();
        cells.origin = view.startSpotAround_object(c.around, *probe);
        EXPECT_TRUE(view.canPlaceObject_atGridLocation(*probe, cells.origin)) << c.placed;
        EXPECT_FALSE(CGRectIntersectsRect(cells, standing->gridBounds())) << c.placed << " on " << c.standing;
        // The two rows in front of it hold no building.
        const CGRect front = CGRectMake(cells.origin.x, cells.origin.y, cells.size.width + 2, cells.size.height + 2);
        EXPECT_FALSE(CGRectIntersectsRect(front, standing->gridBounds())) << c.placed << " behind " << c.standing;
        EXPECT_LE(std::abs(cells.origin.x - c.around.x), 6) << c.placed;
        EXPECT_LE(std::abs(cells.origin.y - c.around.y), 6) << c.placed;
    }
}

TEST_F(TownWorldView, HoplinsBeyondTheInitialNumberLeaveOldestFirst)
{
    QVIsoViewController& view = worldView();
    const int32_t initial = QVGameplayDefaultDef::getDefault()->initialHoplins();
    ASSERT_EQ(initial, 4);
    view.addHoplinsToGrid(initial + 3);
    const std::vector<Ref<QVHoplinIsoObject>> before = view.hoplins();
    view.removeHoplinsFromGrid(5);
    ASSERT_EQ(view.hoplins().size(), size_t(initial));
    EXPECT_EQ(view.hoplins().front(), before[3]);
    EXPECT_FALSE(before[0]->world());
    view.removeHoplinsFromGrid(5);
    EXPECT_EQ(view.hoplins().size(), size_t(initial));

    // Fewer than six Hoplins: a removed house takes none away.
    view.removeAllHoplinsFromGrid();
    view.addHoplinsToGrid(5);
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 4, 4);
    const size_t withHouse = view.hoplins().size();
    view.removeBuildingFromGrid(*house);
    EXPECT_EQ(withHouse, 6u);
    EXPECT_EQ(view.hoplins().size(), 5u);
    // With five, none goes.
    Ref<QVBuildingIsoObject> second = build("BusinessDef", "biz_bakery", 14, 14);
    ASSERT_EQ(view.hoplins().size(), 6u);
    view.removeHoplinsFromGrid(10);
    ASSERT_EQ(view.hoplins().size(), 4u);
    view.addHoplinsToGrid(1);
    view.removeBuildingFromGrid(*second);
    EXPECT_EQ(view.hoplins().size(), 5u);
    const auto& objects = world().objects();
    EXPECT_EQ(size_t(std::count_if(objects.begin(), objects.end(),
                  [](const Ref<LGObject>& o) { return dynamic_cast<QVHoplinIsoObject*>(o.get()) != nullptr; })),
        view.hoplins().size());
}

TEST_F(TownWorldView, PetsGoInFrontOfTheirHouses)
{
    QVIsoViewController& view = worldView(true);
    view.addPetModelsToGrid();
    for (const Ref<QVPetModel>& pet : QVPetStableModel::localPetStable()->pets()) {
        QVPetIsoObject* body = view.getPetIsoObjectForModel(*pet);
        if (!pet->canPlaceOnIsoOnGameStart() && pet->moveInState() != QVPetModel::kMovingIn) {
            EXPECT_FALSE(body);
            continue;
        }
        ASSERT_TRUE(body);
        EXPECT_EQ(body->pet(), pet.get());
    }
    view.removeAllAnimalsFromGrid();
    EXPECT_TRUE(world().objectsInWorldWithIncFlags_excFlags(kQVCollisionPet, 0).empty());
    EXPECT_TRUE(view.hoplins().empty());
}

TEST_F(TownWorldView, PauseStopsTheSimulationAndSlowsTheDirector)
{
    QVIsoViewController& view = worldView();
    view.pauseSimulation();
    EXPECT_TRUE(view.isSimulationPaused());
    EXPECT_TRUE(world().simulationPaused());
    view.pauseSimulation();
    view.resumeSimulation();
    EXPECT_FALSE(view.isSimulationPaused());
    EXPECT_FALSE(world().simulationPaused());
    if (CCDirector* director = CCDirector::currentDirector())
        EXPECT_FALSE(director->isPaused());
}

TEST_F(TownWorldView, TheStateGetsTheTickAndThePan)
{
    QVIsoViewController& view = worldView();
    auto state = makeRef<RecordingState>();
    town->switchToIsoState(state);
    startTimer();
    // Every tick of the game timer that is at least 0.1 s after the last, with the time passed.
    platform::RunLoop::main().runFor(2.0);
    ASSERT_GE(state->updates.size(), 4u);
    float total = 0;
    for (float seconds : state->updates) {
        EXPECT_GE(seconds, 0.1f - 1e-4f);
        total += seconds;
    }
    EXPECT_NEAR(total, 2.0f, 0.3f);

    // A pan reaches the state whether or not the town scrolls.
    platform::PanGestureRecognizer pan;
    view.setEnableScrolling(false);
    view.handlePanGesture(pan);
    view.setEnableScrolling(true);
    view.handlePanGesture(pan);
    EXPECT_EQ(state->pans, 2);
    town->switchToIsoState({});
    state->updates.clear();
    platform::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(state->updates.empty());
}

TEST_F(TownWorldView, OnlyPanLongPressAndTapRecogniseTogether)
{
    QVIsoViewController& view = worldView();
    (void)view.view();
    ASSERT_TRUE(view.pan() && view.longPress() && view.tap() && view.swipe());
    platform::GestureRecognizer* all[] = { view.pan(), view.longPress(), view.tap(), view.swipe() };
    for (platform::GestureRecognizer* a : all) {
        for (platform::GestureRecognizer* b : all) {
            const bool together = a != view.swipe() && b != view.swipe();
            EXPECT_EQ(view.gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(*a, *b), together);
        }
    }
}

} // namespace

// The depths of a node and everything under it (the world's pool sorts what it draws by
// them; a rig hands its own to the bones it draws).
void collectDepths(CCNode& node, std::vector<float>& depths)
{
    depths.push_back(node.vertexZ());
    if (CCArray* children = node.children())
        for (platform::Object* child : *children)
            collectDepths(*static_cast<CCNode*>(child), depths);
}

TEST_F(TownWorldView, APetDrawsInFrontOfTheBuildingBehindItAndBehindTheOneInFront)
{
    QVIsoViewController& view = worldView(true);
    view.addPetModelsToGrid();
    QVPetIsoObject* pet = nullptr;
    QVBuildingIsoObject* home = nullptr;
    for (const Ref<QVPetModel>& model : QVPetStableModel::localPetStable()->pets()) {
        Ref<QVBuildingModel> house = QVTownModel::localTown()->buildingForId(model->homeBuildingId());
        pet = view.getPetIsoObjectForModel(*model);
        home = house ? view.getBuildingIsoObjectForModel(*house) : nullptr;
        if (pet && home)
            break;
    }
    ASSERT_TRUE(pet && home);
    struct Case {
        const char* name;
        CGPoint cell;
        bool inFront;
    };
    const CGRect footprint = home->gridBounds();
    ASSERT_GE(footprint.origin.x, 1);
    ASSERT_GE(footprint.origin.y, 1);
    const Case cases[] = {
        { "on the front cell", home->getBuildingFront(), true },
        { "past the front corner",
            CGPointMake(footprint.origin.x + footprint.size.width, footprint.origin.y + footprint.size.height), true },
        { "behind the back corner", CGPointMake(footprint.origin.x - 1, footprint.origin.y - 1), false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        pet->setWorldPosition(world().worldPointFromGridPoint(test.cell));
        std::vector<float> petDepths, homeDepths;
        collectDepths(*pet->node(), petDepths);
        collectDepths(*home->node(), homeDepths);
        ASSERT_TRUE(pet->rigModel() && pet->rigModel()->parent() == pet->node());
        for (float petDepth : petDepths) {
            for (float homeDepth : homeDepths) {
                if (test.inFront)
                    EXPECT_GT(petDepth, homeDepth);
                else
                    EXPECT_LT(petDepth, homeDepth);
            }
        }
    }
}
