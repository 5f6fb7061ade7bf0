// Town objects: facing, the selection look, the arrow among the accessories, the
// accessories' shapes, road joins by neighbours, houses' crowds, crowd spots, fronts and
// expansion plots.

#include "../TownTestSupport.h"

#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTownWorldServices.h"
#include "screens/town/QVIsoWorldServices.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVHousingIsoObject.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"
#include "screens/town/objects/QVTrainStationIsoObject.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/support/CCArray.h"
#include "view/world/objects/LGObjectAttachment.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace towntest;

namespace {

// Exercises town objects by driving them and reading back what shows from outside: node keys,
// drawing tags, colours, child counts and collision flags. Bare objects are made directly, while
// buildings go through the town's controller, either with build() or from a placed model, and come
// back as the object on the grid. A test that needs the world calls worldView() before world() or
// town. Extra definitions, frames and the world service are put in place before worldView(). Time
// moves only when a test runs the main run loop or calls update(), so each check follows one of
// those steps or a direct call.
class TownObjects : public TownTest { };

// Counts the world's refreshes of an object's place.
class CountingObject final : public QVIsoObject { };

// Gives 0 for a null node and for a node that has no child array, so callers need no check of
// their own.
uint32_t childCount(CCNode* node)
{
    return node && node->children() ? node->children()->count() : 0;
}

// The facings used are 5 and 6 (4 + 1, 4 + 2) and 9 and 10 (8 + 1, 8 + 2); just the last two hold
// bit eight, so just they mirror.
TEST_F(TownObjects, FacingMirrorsTheNodeOnlyWithBitEight)
{
    auto object = makeRef<QVIsoObject>();
    object->initWithNodeKey_isoWidth_isoHeight("hoplin", 1, 1);
    // A size other than 1 shows that mirroring keeps the magnitude: a setter writing plain 1 or -1
    // would lose the 0.75.
    object->node()->setScaleX(0.75f);
    struct Case {
        int32_t orientation;
        float scaleX;
    };
    // Only the sign changes; setting a mirrored facing twice keeps it mirrored.
    for (const Case& c : { Case { 9, -0.75f }, Case { 9, -0.75f }, Case { 5, 0.75f }, Case { 10, -0.75f },
             Case { 6, 0.75f }, Case { 5, 0.75f } }) {
        // One object goes through the cases in turn, so each starts from the scale the last one
        // left. The second 9 starts at -0.75, where merely flipping the sign would give 0.75.
        object->setOrientation(c.orientation);
        EXPECT_EQ(object->orientation(), c.orientation);
        EXPECT_FLOAT_EQ(object->node()->scaleX(), c.scaleX) << "orientation " << c.orientation;
    }
}

TEST_F(TownObjects, SelectionDrawsWithTheSelectedPresetAndRestoresTheFirstSavedTag)
{
    worldView();
    auto object = makeRef<QVIsoObject>();
    object->initWithNodeKey_isoWidth_isoHeight("hoplin", 1, 1);
    // Set before the first selection, so this is the tag the object saves and later returns to.
    object->node()->setDrawingTag(kQVDrawingTagRoad);
    world().addObject_atGridPoint(object, CGPointMake(3, 3));

    object->setSelected(true);
    EXPECT_EQ(object->node()->drawingTag(), kQVDrawingTagSelected);
    EXPECT_TRUE(object->highlighted());
    object->setSelected(false);
    EXPECT_EQ(object->node()->drawingTag(), kQVDrawingTagRoad);
    EXPECT_FALSE(object->highlighted());

    // A tag changed while deselected is not what the next cycle restores.
    object->node()->setDrawingTag(kQVDrawingTagExpansion);
    // The node carries the expansion tag when this cycle starts, yet deselecting gives the road
    // tag: the tag is saved at the first selection and not taken again.
    object->setSelected(true);
    object->setSelected(false);
    EXPECT_EQ(object->node()->drawingTag(), kQVDrawingTagRoad);
}

TEST_F(TownObjects, SelectingTwiceChangesNothingTheSecondTime)
{
    worldView();
    auto object = makeRef<QVIsoObject>();
    object->initWithNodeKey_isoWidth_isoHeight("hoplin", 1, 1);
    world().addObject_atGridPoint(object, CGPointMake(3, 3));
    object->setSelected(true);
    // A refresh of the place would repaint the depth: set one that a refresh overwrites.
    object->node()->setVertexZ(-12345);
    // The object is already selected, so this call must return without touching the node, and the
    // marker depth stays.
    object->setSelected(true);
    EXPECT_FLOAT_EQ(object->node()->vertexZ(), -12345);
    object->setSelected(false);
    // Deselecting is a real change and does refresh the place. That the marker goes here shows the
    // check above would have caught a refresh.
    EXPECT_NE(object->node()->vertexZ(), -12345);
}

TEST_F(TownObjects, RemovingAccessoriesKeepsTheArrowBouncing)
{
    worldView();
    auto object = makeRef<QVIsoObject>();
    object->initWithNodeKey_isoWidth_isoHeight("hoplin", 1, 1);
    world().addObject_atGridPoint(object, CGPointMake(3, 3));
    // The arrow hangs on the same accessory node as name plates and bubbles, so with the two added
    // below the node holds three children.
    object->attachArrow();
    ASSERT_TRUE(object->arrow());
    object->accessoryNode()->addChild(QVIsoAccessory::namePlateWithString("Pip"));
    object->accessoryNode()->addChild(
        QVIsoAccessory::genericBubbleWithImage_withParentNode("Emote_Bldg_Owner", nullptr));
    ASSERT_EQ(childCount(object->accessoryNode()), 3u);

    // Clears the plate and the bubble but must leave the arrow in place.
    object->removeAllAccessories();
    EXPECT_EQ(childCount(object->accessoryNode()), 1u);
    EXPECT_EQ(object->arrow()->parent(), object->accessoryNode());
    // In cocos2d a node removed with cleanup loses its running actions, so an arrow taken off and
    // put back could have the right parent and still stand frozen. Counting its actions catches
    // that.
    EXPECT_GT(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(object->arrow()), 0u);

    // Unlike removeAllAccessories(), this takes the arrow itself away, both from the object and
    // from the accessory node.
    object->hideArrow();
    EXPECT_FALSE(object->arrow());
    EXPECT_EQ(childCount(object->accessoryNode()), 0u);
}

TEST_F(TownObjects, AccessoryShapes)
{
    // Building markers 103 to 107 and nothing else.
    struct Marker {
        int32_t tag;
        const char* image;
    };
    // The rows just outside the range, 102 and 108, pin both ends of it.
    for (const Marker& m : { Marker { 103, "Emote_Bldg_Carrot" }, Marker { 104, "Emote_Bldg_SilverCoin" },
             Marker { 105, "Emote_Bldg_Balloons" }, Marker { 106, "Emote_Bldg_Owner" },
             Marker { 107, "Emote_Bldg_Train" }, Marker { 102, "" }, Marker { 108, "" }, Marker { 0, "" } }) {
        EXPECT_EQ(QVIsoAccessory::imageForBubbleTag(m.tag), m.image);
        Ref<CCNode> bubble = QVIsoAccessory::bubbleForTag_target_selector_parentNode(m.tag, {}, nullptr);
        // The two functions have to agree: a bubble is made exactly when the row names an image.
        EXPECT_EQ(static_cast<bool>(bubble), *m.image != 0) << m.tag;
        if (bubble)
            EXPECT_EQ(bubble->tag(), m.tag);
    }

    // The placement menu is as wide as its items together and 45 high.
    Ref<CCNode> menu = QVIsoAccessory::movementMenuForTarget_withImagesAndSelectors(
        { { "Icon_RotateButton", {} }, { "UI_EditMode_OK", {} } });
    EXPECT_EQ(menu->tag(), QVIsoAccessory::kMovementMenuTag);
    EXPECT_FLOAT_EQ(menu->contentSize().width, 48);
    EXPECT_FLOAT_EQ(menu->contentSize().height, 45);
    EXPECT_EQ(childCount(menu.get()), 2u);
    // With no entries the menu is 0 wide but still has one child, while two entries give two
    // children. The child count is therefore not a count of entries.
    Ref<CCNode> empty = QVIsoAccessory::movementMenuForTarget_withImagesAndSelectors({});
    EXPECT_FLOAT_EQ(empty->contentSize().width, 0);
    EXPECT_EQ(childCount(empty.get()), 1u);
}

// ---- Roads ---------------------------------------------------------------------------------

TEST_F(TownObjects, RoadsJoinTheirNeighbours)
{
    // The key's suffix is the join mask with bit 3 leftmost: neighbours at (9, 10) and (10, 11)
    // set bits 0 and 1, giving 0011. A lone neighbour shows the straight piece along its axis, so
    // 0001 becomes 0101 and 0010 becomes 1010. With no neighbour the piece is 0101.
    struct Case {
        std::vector<CGPoint> neighbours;
        const char* key;
    };
    // The road stands at (10, 10); bits 0 to 3 are (x-1, y), (x, y+1), (x+1, y), (x, y-1).
    const Case cases[] = {
        { {}, "road_dirt_0101" },
        { { { 9, 10 }, { 11, 10 } }, "road_dirt_0101" },
        { { { 10, 11 } }, "road_dirt_1010" },
        { { { 9, 10 } }, "road_dirt_0101" },
        { { { 10, 9 }, { 10, 11 } }, "road_dirt_1010" },
        { { { 9, 10 }, { 10, 11 } }, "road_dirt_0011" },
        { { { 10, 11 }, { 11, 10 } }, "road_dirt_0110" },
        { { { 11, 10 }, { 10, 9 } }, "road_dirt_1100" },
        { { { 10, 9 }, { 9, 10 } }, "road_dirt_1001" },
        { { { 9, 10 }, { 10, 11 }, { 11, 10 } }, "road_dirt_0111" },
        { { { 9, 10 }, { 10, 11 }, { 11, 10 }, { 10, 9 } }, "road_dirt_1111" },
        // A diagonal neighbour does not join.
        { { { 11, 11 } }, "road_dirt_0101" },
    };
    for (const Case& c : cases) {
        worldView();
        std::vector<Ref<QVBuildingIsoObject>> roads;
        for (const CGPoint& cell : c.neighbours)
            roads.push_back(build("RoadDef", "road_dirt", cell.x, cell.y));
        // Built after its neighbours, so all of them are already on the grid when it picks its
        // piece.
        Ref<QVBuildingIsoObject> road = build("RoadDef", "road_dirt", 10, 10);
        ASSERT_TRUE(road);
        EXPECT_EQ(road->nodeKey(), c.key) << c.neighbours.size() << " neighbours";
        // Each pass ends its own town, since the next one calls worldView() again and builds on
        // the same cells.
        town->controller->dispose();
        world().stopSimulation();
    }
}

TEST_F(TownObjects, ANewRoadRepaintsTheRoadsItJoins)
{
    worldView();
    Ref<QVBuildingIsoObject> west = build("RoadDef", "road_dirt", 9, 10);
    Ref<QVBuildingIsoObject> east = build("RoadDef", "road_dirt", 11, 10);
    // This cell touches the west and east roads only at a corner, so until the middle road comes
    // it has no neighbour to join.
    Ref<QVBuildingIsoObject> north = build("RoadDef", "road_dirt", 10, 11);
    build("RoadDef", "road_dirt", 10, 10);
    EXPECT_EQ(west->nodeKey(), "road_dirt_0101");
    // The new road lies at (x, y-1) of this one, bit 3 alone, which shows as 1010. Standing alone
    // it would be 0101, so this is the key that proves the repaint; west and east show 0101 either
    // way.
    EXPECT_EQ(north->nodeKey(), "road_dirt_1010");
    EXPECT_EQ(east->nodeKey(), "road_dirt_0101");
}

TEST_F(TownObjects, ABlockingRoadJoinsOnlyBlockingRoads)
{
    // The wall wears the dirt road's skin, so its keys begin with road_dirt as well and only the
    // flags tell the two kinds apart.
    loadDefinitions(R"([
      {"def_type": "RoadDef", "def_identifier": "road_wall", "building_skin": "roadskin_dirt", "is_blocking": true}])");
    worldView();
    build("RoadDef", "road_dirt", 9, 10);
    build("RoadDef", "road_wall", 10, 11);
    Ref<QVBuildingIsoObject> wall = build("RoadDef", "road_wall", 10, 10);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->collisionFlags(), kQVCollisionBlockingRoad);
    // A plain road lies at bit 0 and a blocking one at bit 1. Joining both would give 0011;
    // joining the blocking one alone gives 0010, shown as the straight 1010.
    EXPECT_EQ(wall->nodeKey(), "road_dirt_1010");
    // Its one neighbour is the plain road at (9, 10), on the x axis, so the straight piece is
    // 0101.
    Ref<QVBuildingIsoObject> plain = build("RoadDef", "road_dirt", 8, 10);
    EXPECT_EQ(plain->collisionFlags(), kQVCollisionRoad);
    EXPECT_EQ(plain->nodeKey(), "road_dirt_0101");
}

// ---- Houses, fronts, crowd spots, plots ----------------------------------------------------

TEST_F(TownObjects, AHouseStartsItsCrowdOnceInItsLastMinute)
{
    worldView();
    startTimer();
    Ref<QVBuildingModel> model = place("HousingDef", "house_slow", 10, 10);
    model->startConstructionTask();
    auto house = dynamicRefCast<QVHousingIsoObject>(town->controller->addBuildingToGrid(*model));
    ASSERT_TRUE(house);
    const double remaining = model->activeTask()->remainingTime();
    // The run below lasts remaining - 61 seconds, so the build has to be longer than that for the
    // first check to fall before the last minute.
    ASSERT_GT(remaining, 61);
    platform::RunLoop& loop = platform::RunLoop::main();
    // Stops one second short of the limit: a 100 s build would run 39 s here. The further second
    // below lands on 60, which already counts as the last minute.
    loop.runFor(remaining - 61);
    // The house looks at the time left in update(), so each step of the clock is followed by one.
    house->update(0.1f);
    EXPECT_EQ(brains->crowdsStarted, 0) << "61 s left";
    loop.runFor(1);
    house->update(0.1f);
    EXPECT_EQ(brains->crowdsStarted, 1) << "60 s left";
    loop.runFor(10);
    house->update(0.1f);
    // Completion can start a crowd too, as the next test shows. Here one has already been started,
    // so the count must stay at 1.
    house->initialConstructionComplete();
    EXPECT_EQ(brains->crowdsStarted, 1);
    // The crowd is ended by the pet's arrival to move in.
    house->petArrivedForMoveIn();
    EXPECT_EQ(brains->crowdsEnded, 1);
}

TEST_F(TownObjects, AHouseFinishedEarlyGetsItsCrowdWhenItIsDone)
{
    worldView();
    Ref<QVBuildingModel> model = place("HousingDef", "house_slow", 10, 10);
    model->startConstructionTask();
    auto house = dynamicRefCast<QVHousingIsoObject>(town->controller->addBuildingToGrid(*model));
    ASSERT_TRUE(house);
    // No time has passed, so the last minute is still ahead and the update starts nothing.
    house->update(0.1f);
    EXPECT_EQ(brains->crowdsStarted, 0);
    // The last minute never came, so completion has to start the crowd itself.
    house->initialConstructionComplete();
    EXPECT_EQ(brains->crowdsStarted, 1);
    // A later update must not start a second crowd for the same house.
    house->update(0.1f);
    EXPECT_EQ(brains->crowdsStarted, 1);
}

// A building's pictures are framed around their own art, so a construction site and the
// finished house have anchors of their own: each stands on the anchor of its own frame (the
// first frame's anchor kept for the house set it off its cells).
TEST_F(TownObjects, ABuildingStandsOnTheAnchorOfThePictureItShows)
{
    // The two frames have the same size and anchorX and differ only in anchorY, 0.3 against 0.7,
    // so the y anchor tells whose anchor the node uses.
    LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(platform::Value::array({
        platform::Value::dictionary({ { "name", "constructionSite_2x2" }, { "anchorX", 0.5 }, { "anchorY", 0.3 },
            { "width", 100.0 }, { "height", 80.0 } }),
        platform::Value::dictionary(
            { { "name", "cottage" }, { "anchorX", 0.5 }, { "anchorY", 0.7 }, { "width", 100.0 }, { "height", 80.0 } }),
    }));
    worldView();
    startTimer();
    Ref<QVBuildingModel> model = place("HousingDef", "house_slow", 10, 10);
    model->startConstructionTask();
    Ref<QVBuildingIsoObject> house = town->controller->addBuildingToGrid(*model);
    ASSERT_TRUE(house && house->node());
    house->updateVisuals();
    // The picture is asserted first, because the anchor check means something only when the
    // expected frame is showing.
    ASSERT_EQ(house->nodeKey(), "constructionSite_2x2");
    EXPECT_FLOAT_EQ(house->node()->anchorPoint().y, 0.3f);

    // Runs one second past the end of the build, so that the task is over when the visuals are
    // chosen again.
    platform::RunLoop::main().runFor(model->activeTask()->remainingTime() + 1);
    house->updateVisuals();
    ASSERT_EQ(house->nodeKey(), "cottage");
    EXPECT_FLOAT_EQ(house->node()->anchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(house->node()->anchorPoint().y, 0.7f);
}

TEST_F(TownObjects, FrontsAndCrowdSpots)
{
    worldView();
    Ref<QVBuildingIsoObject> cottage = build("HousingDef", "house_cottage", 0, 0);
    ASSERT_TRUE(cottage);
    // The front is the footprint's far cell, origin + size - 1 on each axis: a 2 by 2 building at
    // (0, 0) gives (1, 1).
    EXPECT_EQ(cottage->getBuildingFront(), CGPointMake(1, 1));
    // Different x and y, so a front that mixed up the axes would not match.
    Ref<QVBuildingIsoObject> bakery = build("BusinessDef", "biz_bakery", 6, 7);
    const CGRect bounds = bakery->gridBounds();
    EXPECT_EQ(bakery->getBuildingFront(), CGPointMake(6 + bounds.size.width - 1, 7 + bounds.size.height - 1));

    // Spots step away from the corner's point, a quarter tile a step, to either side; a
    // spot is handed out once until all eight steps are taken. Spots stay on the grid.
    CGPoint anchor = world().worldPointFromGridPoint(CGPointZero);
    anchor.y += 12.5f;
    // Eight steps on two sides make at most 16 different spots. Asking 40 times goes well past
    // that, so the case where spots must be repeated is reached too.
    for (int i = 0; i < 40; ++i) {
        const size_t before = cottage->crowdSpots().size();
        const CGPoint spot = cottage->obtainCrowdSpot(true);
        const CGPoint cell = world().absoluteGridPointFromWorldPoint(spot);
        // The small allowance below 0 is for rounding in the conversion from grid to world and
        // back.
        EXPECT_GE(cell.x, -0.01f);
        EXPECT_GE(cell.y, -0.01f);
        // A call adds at most one spot to the list, so asking again after the steps are used up
        // cannot make it grow without limit.
        EXPECT_LE(cottage->crowdSpots().size(), before + 1);
    }
    const std::vector<CGPoint>& spots = cottage->crowdSpots();
    EXPECT_GE(spots.size(), 8u);
    EXPECT_LE(spots.size(), 16u);
    for (const CGPoint& spot : spots) {
        // Recovers the step number from the drop below the anchor, 6.25 a step, with 12.5 sideways
        // for each. A spot 18.75 below is step 3 and must lie 37.5 to the left or right.
        const float k = (anchor.y - spot.y) / 6.25f;
        EXPECT_NEAR(k, std::round(k), 1e-3f);
        EXPECT_NEAR(std::abs(anchor.x - spot.x), std::round(k) * 12.5f, 1e-3f);
    }
    cottage->clearCrowdSpots();
    EXPECT_TRUE(cottage->crowdSpots().empty());
}

TEST_F(TownObjects, ExpansionPlotsShowTheirSaleState)
{
    worldView();
    Ref<QVTownModel> townModel = QVTownModel::localTown();
    auto plots = townModel->getAllBuildingsOfClass<QVTownExpansion>();
    // Without this an empty town would skip the loop and pass with nothing checked.
    ASSERT_FALSE(plots.empty());
    for (const Ref<QVTownExpansion>& plot : plots) {
        auto object = dynamicRefCast<QVExpansionBuildingIsoObject>(town->controller->addBuildingToGrid(*plot));
        if (!object)
            continue;
        // A plot carries both flags, so it counts as a building and can still be told from one.
        EXPECT_EQ(object->collisionFlags(), kQVCollisionBuilding | kQVCollisionExpansion);
        EXPECT_EQ(object->node()->drawingTag(), kQVDrawingTagExpansion);
        const ccColor3B colour = object->node()->color();
        // A plot not yet visible is dimmed to 170, two thirds of full brightness.
        const uint8_t expected = plot->visibleExpansion() ? 255 : 170;
        EXPECT_EQ(colour.r, expected) << plot->buildingId();
        if (!plot->visibleExpansion()) {
            // Only hidden plots are checked, for having no sign; a visible plot without one would
            // pass here.
            for (const auto& attachment : object->attachments())
                EXPECT_NE(attachment->attachName(), "ForSale");
        }
    }
}

} // namespace

TEST_F(TownObjects, TheAirportIsTheTrainStationWithItsTrainAndBubbleFromTheMissions)
{
    worldView(true);
    // Borrowed from the world's list of objects, so it may be used only while the world keeps the
    // station.
    QVTrainStationIsoObject* station = nullptr;
    size_t landmarks = 0;
    for (const Ref<LGObject>& object : world().objects()) {
        if (auto* found = dynamic_cast<QVTrainStationIsoObject*>(object.get()))
            station = found;
        // The station is a landmark as well and is counted here, which is why the total is three:
        // itself and the two plain ones.
        landmarks += dynamic_cast<QVLandmarkIsoObject*>(object.get()) ? 1 : 0;
    }
    ASSERT_TRUE(station) << "the airport landmark is the train station";
    EXPECT_EQ(landmarks, 3u) << "the post office and the check-in portal stay plain landmarks";
    EXPECT_EQ(station->node()->drawingTag(), QVTrainStationIsoObject::kDrawingTag);
    EXPECT_EQ(station->curState(), QVTrainStationIsoObject::StateNone);

    // No mission waits in a new game: the idle state, and no bubble.
    station->update(0);
    // An update with no time passed is enough to leave StateNone, since the state comes from the
    // missions and not from a wait.
    EXPECT_EQ(station->curState(), QVTrainStationIsoObject::StateNoMissionWaiting);
    station->updateTrainStationAccessory();
    EXPECT_FALSE(station->accessoryNode()->getChildByTag(QVTrainStationIsoObject::kBubbleTag));
    EXPECT_TRUE(station->attachments().empty()) << "the skin's own train is not attached";
}

// Clearing a plot reveals the plots its land touches, found through the town's world, so
// plots of another size count too: the corner is split into four plots of half the size,
// and both that border the cleared plot's lower edge come into view.
TEST_F(TownObjects, ClearingAPlotRevealsTheSmallerPlotsAlongItsEdge)
{
    // The four quarters tile x and y from 20 to 29. The first two start at y 20 and lie side by
    // side on the lower edge, x 20 to 24 and 25 to 29; the other two lie behind them.
    loadDefinitions(R"([
      {"def_type": "SkinDef", "def_identifier": "skin_expansion_small", "sprite_key": "expansion_small",
       "iso_width": 5, "iso_height": 5},
      {"def_type": "TownExpansionDef", "def_identifier": "exp_q1", "building_skin": "skin_expansion_small",
       "start_x": 20, "start_y": 20, "size": 5},
      {"def_type": "TownExpansionDef", "def_identifier": "exp_q2", "building_skin": "skin_expansion_small",
       "start_x": 25, "start_y": 20, "size": 5},
      {"def_type": "TownExpansionDef", "def_identifier": "exp_q3", "building_skin": "skin_expansion_small",
       "start_x": 20, "start_y": 25, "size": 5},
      {"def_type": "TownExpansionDef", "def_identifier": "exp_q4", "building_skin": "skin_expansion_small",
       "start_x": 25, "start_y": 25, "size": 5}])");
    // Plot pictures of the sample's size: the land of a 10-cell plot and its trees stand
    // 500 x 480 points; a 5-cell plot's are half that.
    for (auto [name, scale] : { std::pair { "expansion", 1.0f }, std::pair { "expansion_small", 0.5f } })
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
            CCSpriteFrame::frameWithTexture_rect(m_texture, CGRectMake(0, 0, 500 * scale, 480 * scale)), name);
    // The model finds neighbouring plots through this service, so it has to be set before any plot
    // is cleared.
    platform::Services::set<QVTownWorldServices>(makeRef<QVIsoWorldServices>());
    worldView();
    Ref<QVTownModel> townModel = QVTownModel::localTown();
    std::map<std::string, Ref<QVTownExpansion>> plots;
    for (const Ref<QVTownExpansion>& plot : townModel->getAllBuildingsOfClass<QVTownExpansion>())
        plots[plot->buildingDefReference()->definitionIdentifier()] = plot;
    // Indexing the map with a missing name would insert an empty reference, which the lines below
    // would then follow.
    ASSERT_TRUE(plots.contains("exp_corner") && plots.contains("exp_east_2"));
    // The corner plot gives up its land first, as the quarters take the same cells.
    townModel->removeBuildingFromCity(*plots["exp_corner"]);
    for (const char* quarter : { "exp_q1", "exp_q2", "exp_q3", "exp_q4" }) {
        plots[quarter] = QVTownExpansion::initWithExpansionID(quarter);
        // Hidden at the start, so being visible later can only come from the clearing.
        plots[quarter]->setVisibleExpansion(false);
        townModel->addBuildingToCity(*plots[quarter]);
    }
    // Neighbours are looked up among the world's objects, so every plot that may be found has to
    // stand on the grid and not just in the model.
    for (const char* name :
        { "exp_east_1", "exp_east_2", "exp_south_1", "exp_south_2", "exp_q1", "exp_q2", "exp_q3", "exp_q4" })
        ASSERT_TRUE(town->controller->addBuildingToGrid(*plots[name])) << name;

    townModel->expansionCompleted(*plots["exp_east_2"]);
    EXPECT_TRUE(plots["exp_q1"]->visibleExpansion());
    EXPECT_TRUE(plots["exp_q2"]->visibleExpansion()) << "half the size, along the same edge";

    // Without a town on screen there is no world to ask: nothing is revealed.
    platform::Services::remove<QVTownWorldServices>();
    // Hidden again because the clearing above revealed it. It shares an edge with exp_q2, so with
    // a world to ask it would be a neighbour to reveal.
    plots["exp_q1"]->setVisibleExpansion(false);
    townModel->markNeighboringExpansionsAsVisibleForExpansion(*plots["exp_q2"]);
    EXPECT_FALSE(plots["exp_q1"]->visibleExpansion());
}
