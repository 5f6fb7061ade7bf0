/*
 * Checks the town's edit mode at two levels. The first two tests call static geometry helpers with
 * plain numbers: which window edges a touch is near, and which way a row of placements runs. The
 * rest work in a sample town, where most of them place buildings and drive an edit state through
 * selecting, dragging, tapping and turning. The object on the grid and its saved model can differ
 * while a building is held, so the drag tests read the model after the selection is cleared.
 */
#include "TownScreenTestSupport.h"

#include "screens/town/QVIsoViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/states/QVIsoStateEdit.h"

#include "base/core/LAnalytics.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/services/OutsideAnalytics.h"
#include "platform/ui/GestureRecognizer.h"
#include "support/BuildTree.h"
#include "support/SampleStrings.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/render/LGDrawingInfo.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The edges come back as a bit mask: 1 right, 2 left, 4 top, 8 bottom, so a corner is a sum. With
// the last argument true, opposite edges trade places: the top left corner is 2 + 4 = 6 normally
// and 1 + 8 = 9 when swapped.
TEST(Town_EditMode, EdgesNearTheWindowBorderAreReportedAndSwappedInLandscapeRight)
{
    const CGRect window = CGRectMake(0, 0, 480, 320);
    struct Case {
        const char* name;
        CGPoint point;
        uint32_t edges;
        uint32_t landscapeRightEdges;
    };
    // The margin is 50 wide and includes its border: x 50 and x 430 (480 - 50) count as edges, as
    // do y 50 and y 270 (320 - 50), while 51 is already clear.
    const Case cases[] = {
        { "the middle", { 240, 160 }, 0, 0 },
        { "the left", { 50, 160 }, 2, 1 },
        { "the right", { 430, 160 }, 1, 2 },
        { "the top", { 240, 50 }, 4, 8 },
        { "the bottom", { 240, 270 }, 8, 4 },
        { "the top left corner", { 10, 10 }, 6, 9 },
        { "the bottom right corner", { 470, 310 }, 9, 6 },
        { "just inside the margin", { 51, 51 }, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVIsoStateEdit::edgesForWindowPoint(c.point, window, false), c.edges) << c.name;
        EXPECT_EQ(QVIsoStateEdit::edgesForWindowPoint(c.point, window, true), c.landscapeRightEdges) << c.name;
    }
}

// The direction is a one-cell step from the last placement to the current one: (5, 5) after (4, 5)
// gives (1, 0). When both coordinates changed there is no row to follow, so (6, 6) after (5, 5)
// gives (0, 0).
TEST(Town_EditMode, AChainOfPlacementsContinuesAlongItsRow)
{
    struct Case {
        CGPoint current, last, direction;
    };
    const Case cases[] = {
        { { 5, 5 }, { 4, 5 }, { 1, 0 } }, { { 3, 5 }, { 4, 5 }, { -1, 0 } }, { { 5, 6 }, { 5, 5 }, { 0, 1 } },
        { { 5, 4 }, { 5, 5 }, { 0, -1 } }, { { 6, 6 }, { 5, 5 }, { 0, 0 } },
        { { 5, 5 }, { -1, -1 }, { 0, 0 } }, // the first of a chain: searched around the same point
    };
    for (const Case& c : cases) {
        CGPoint d = QVIsoStateNew::nextPlacementDir_lastPt(c.current, c.last);
        EXPECT_EQ(d.x, c.direction.x) << c.current.x << "," << c.current.y << " after " << c.last.x << "," << c.last.y;
        EXPECT_EQ(d.y, c.direction.y) << c.current.x << "," << c.current.y << " after " << c.last.x << "," << c.last.y;
    }
}

// Free editing with a drag driven as the pan gesture drives it.
class DraggingEditState : public QVIsoStateEditBuilding {
public:
    // Both points are world coordinates. The touch point is stored before each phase because the
    // calls that begin and handle the drag take no position of their own.
    void drag(CGPoint fromWorld, CGPoint toWorld)
    {
        updateLastWorldTouchPoint(fromWorld);
        beginDraggingObject();
        updateLastWorldTouchPoint(toWorld);
        handleDragObject();
        endDraggingObject();
        // Cleared by hand, as no gesture recognizer runs here, so that the same state can be
        // dragged again or tapped.
        flags().reset(kDraggingFlag);
    }
    void tapAt(CGPoint world)
    {
        // The new recognizer is given no position, so the tap's place has to be stored in the
        // state beforehand.
        updateLastWorldTouchPoint(world);
        auto tap = makeRef<platform::TapGestureRecognizer>();
        tapOrPress(*tap);
    }
};

class Town_EditModeInTown : public TownScreenTest {
protected:
    void SetUp() override
    {
        TownScreenTest::SetUp();
        auto loaded = LGameDefinition::loadDefinitionsFromFile(
            testsupport::sourceTreePath("content/definitions/buildings.json"));
        ASSERT_TRUE(loaded);
        // The whitelist names the one event these tests count, category CityMgmt with action Edit.
        ModelWorld::loadDefinitions(R"([{"def_type": "AnalyticsEventDef", "def_identifier": "event_whitelist",
            "event": [{"category": "CityMgmt", "action": "Edit"}]}])");
        // The analytics records are shared by the whole process; they are emptied here and again
        // in TearDown, so the counts in a test start from zero.
        LAnalytics::resetSharedAnalytics();
        platform::OutsideAnalytics::reset();
    }
    void TearDown() override
    {
        LAnalytics::resetSharedAnalytics();
        platform::OutsideAnalytics::reset();
        TownScreenTest::TearDown();
    }

    // A placed building of the definition at the cell, on the grid.
    Ref<QVBuildingIsoObject> place(const char* identifier, CGPoint cell)
    {
        // Decorations and houses are registered under different types, so the identifier is looked
        // up as a decoration first and as housing if that finds nothing.
        Ref<LGameDefinition> def = LGameDefinition::definition_withType(identifier, "TownDecorationDef");
        if (!def)
            def = LGameDefinition::definition_withType(identifier, "HousingDef");
        EXPECT_TRUE(def) << identifier;
        Ref<QVBuildingModel> model = QVBuildingModel::createForBuildingDef(Ref<LGameDefinitionProtocol>(def));
        // The cell is set on the model before it joins the town and the grid, since
        // addBuildingToGrid receives nothing but the model to place the object by.
        model->setGridLocation(cell.x, cell.y);
        QVTownModel::localTown()->addBuildingToCity(*model);
        return town->isoViewController()->addBuildingToGrid(*model);
    }

    // Counts the recorded events whose name is the category and action joined by a dot; each match
    // adds 1. The total runs from the start of the test, not from the previous call.
    static size_t editEvents()
    {
        size_t count = 0;
        for (const platform::OutsideAnalytics::Event& event : platform::OutsideAnalytics::recentEvents())
            count += event.name == "CityMgmt.Edit";
        return count;
    }

    CGPoint worldPoint(CGPoint cell) const { return town->isoViewController()->world()->worldPointFromGridPoint(cell); }
};

TEST_F(Town_EditModeInTown, OnlyARealMoveIsRecordedAndTheModelFollowsAValidDrop)
{
    Ref<QVBuildingIsoObject> tree = place("deco_tree", CGPointMake(5, 5));
    ASSERT_TRUE(tree);
    auto edit = makeRef<DraggingEditState>();
    town->switchToIsoState(edit);
    edit->setSelectedObject(tree.get());

    // Picking up and dropping on the same cell runs the whole drag sequence, yet must leave the
    // event count at 0.
    edit->drag(worldPoint({ 5, 5 }), worldPoint({ 5, 5 }));
    EXPECT_EQ(editEvents(), 0u) << "dropped where it was picked up";

    edit->drag(worldPoint({ 5, 5 }), worldPoint({ 8, 6 }));
    // The event is already there when the drag ends, before the selection is cleared; the total of
    // 1 also shows that the first drag added nothing.
    EXPECT_EQ(editEvents(), 1u);
    edit->setSelectedObject(nullptr);
    EXPECT_EQ(tree->building()->gridLocation().x, 8);
    EXPECT_EQ(tree->building()->gridLocation().y, 6);
}

TEST_F(Town_EditModeInTown, ADropWhereTheBuildingDoesNotFitReturnsItWhenLetGo)
{
    Ref<QVBuildingIsoObject> tree = place("deco_tree", CGPointMake(5, 5));
    Ref<QVBuildingIsoObject> other = place("deco_tree", CGPointMake(9, 9));
    ASSERT_TRUE(tree && other);
    auto edit = makeRef<DraggingEditState>();
    town->switchToIsoState(edit);
    edit->setSelectedObject(tree.get());
    // Cell (9, 9) is taken by the other tree. The object may hover there during editing, and the
    // fit is settled when the selection is cleared, which puts object and model back at (5, 5).
    edit->drag(worldPoint({ 5, 5 }), worldPoint({ 9, 9 }));
    EXPECT_EQ(tree->gridLocation().x, 9) << "the drag is not refused while it lasts";
    edit->setSelectedObject(nullptr);
    EXPECT_EQ(tree->gridLocation().x, 5);
    EXPECT_EQ(tree->gridLocation().y, 5);
    EXPECT_EQ(tree->building()->gridLocation().x, 5);
}

// A building dragged off the grid waits on its edge; a tap off the grid beside it touches no
// cell (its grid point pulled onto that edge is not the building) and lets it go.
TEST_F(Town_EditModeInTown, ATapOffTheGridAfterADragOffItClearsTheSelection)
{
    Ref<QVBuildingIsoObject> tree = place("deco_tree", CGPointMake(5, 5));
    ASSERT_TRUE(tree);
    auto edit = makeRef<DraggingEditState>();
    town->switchToIsoState(edit);
    edit->setSelectedObject(tree.get());
    edit->drag(worldPoint({ 5, 5 }), worldPoint({ -6, 5 }));
    EXPECT_EQ(tree->gridLocation().x, 0) << "pulled onto the grid's edge";
    // The tree now stands at (0, 5). Pulled onto the grid, a tap at (-3, 5) would also land on (0,
    // 5) and seem to hit it, so the state has to notice that the tap itself lies outside.
    edit->tapAt(worldPoint({ -3, 5 }));
    EXPECT_EQ(edit->selectedObject(), nullptr);
    EXPECT_EQ(tree->building()->gridLocation().x, 0) << "it fits where it was let go";
}

// The world draws its sprites by the factors of their drawing info: the selection's glow
// (added light, so that a green tree shows it on green grass) must reach it there, and
// letting go must give the tree back its usual drawing.
TEST_F(Town_EditModeInTown, TheSelectionGlowsOverTheGrassAndLettingGoRestoresItsDrawing)
{
    Ref<QVBuildingIsoObject> tree = place("deco_tree", CGPointMake(5, 5));
    Ref<QVBuildingIsoObject> other = place("deco_tree", CGPointMake(9, 9));
    ASSERT_TRUE(tree && other && tree->node() && other->node());
    // A copy, not a reference, because selecting the tree changes the node's own drawing info.
    // Both trees share one definition, so this copy also serves to check the other tree at the
    // end.
    const LGDrawingInfo before = tree->node()->drawingInfo();
    auto edit = makeRef<DraggingEditState>();
    town->switchToIsoState(edit);
    // The second pass selects the other tree without clearing first, so the first tree is let go
    // by the change of selection alone.
    for (QVBuildingIsoObject* selected : { tree.get(), other.get() }) {
        edit->setSelectedObject(selected);
        const LGDrawingInfo& info = selected->node()->drawingInfo();
        EXPECT_EQ(info.layer, 250) << "drawn above everything else";
        EXPECT_EQ(info.blendSrc, uint32_t(GL_SRC_ALPHA));
        EXPECT_EQ(info.blendDst, uint32_t(GL_ONE)) << "the selection adds its light to what lies under it";
        EXPECT_EQ(selected->node()->opacity(), 192);
    }
    EXPECT_TRUE(tree->node()->drawingInfo() == before) << "the first tree, let go by selecting the other";
    edit->setSelectedObject(nullptr);
    EXPECT_TRUE(other->node()->drawingInfo() == before);
    EXPECT_EQ(other->node()->opacity(), 255);
}

// Facing 9 turns to 5 and 5 back to 9, while a facing outside the pair, such as 6, goes to 9. The
// model's orientation is read with the tree still selected, so a turn is saved at once and does
// not wait for the building to be let go.
TEST_F(Town_EditModeInTown, TurningGoesBetweenTheTwoFacingsAndIsSaved)
{
    Ref<QVBuildingIsoObject> tree = place("deco_tree", CGPointMake(5, 5));
    auto edit = makeRef<DraggingEditState>();
    town->switchToIsoState(edit);
    edit->setSelectedObject(tree.get());
    tree->setOrientation(9);
    edit->flipBuilding();
    EXPECT_EQ(tree->orientation(), 5);
    EXPECT_EQ(tree->building()->gridOrientation(), 5);
    edit->flipBuilding();
    EXPECT_EQ(tree->orientation(), 9);
    tree->setOrientation(6);
    edit->flipBuilding();
    EXPECT_EQ(tree->orientation(), 9) << "any other facing turns to 9";
}

// A bought pet's house is bought on the tick: the hint names it and its price first.
TEST_F(Town_EditModeInTown, ABoughtPetsHouseIsPricedBeforeItIsPaid)
{
    ASSERT_TRUE(LGameDefinition::loadDefinitionsFromFile(testsupport::sourceTreePath("content/definitions/pets.json")));
    LStringTable::setSharedStrings(LStringTable::initWithStrings(testsupport::sampleStrings()));
    LStore::registerStoreClasses();
    // The smallest store that can price the house: a default currency, the category the item
    // names, and the item itself at 100.
    LStore::initSingletonWithData(platform::parseJSON(R"([
        {"class": "currency", "identifier": "soft_currency", "is_default": 1},
        {"class": "category", "identifier": "housing"},
        {"class": "item", "identifier": "house_cottage", "category_name": "housing",
         "price": {"value": 100, "currency": "soft_currency"}}])")
                                      .value());
    Ref<LStoreItem> cottage
        = dynamicRefCast<LStoreItem>(LStore::sharedStore()->storeObjectForIdentifier("house_cottage"));
    ASSERT_TRUE(cottage);
    Ref<QVPetDef> mo = dynamicRefCast<QVPetDef>(LGameDefinition::definition_withType("pet_mo", "PetDef"));
    ASSERT_TRUE(mo);
    // The state is never made the town's current one; its text is built from the store item and
    // the pet definition it was created with.
    auto moveIn = makeRef<QVIsoStateMoveInPet>(*cottage, mo);
    const std::string hint = moveIn->descriptionText();
    EXPECT_NE(hint.find("Mo"), std::string::npos) << hint;
    EXPECT_NE(hint.find("Cottage"), std::string::npos) << hint;
    EXPECT_NE(hint.find("100 coins"), std::string::npos) << hint;
    // The store and the strings are shared by the process and would outlast this test, so both are
    // put back to empty.
    LStore::purgeSharedStore();
    LStringTable::setSharedStrings(nullptr);
}

TEST_F(Town_EditModeInTown, EditModeHidesTheHUDAndTakesTheBuildingsOnlyWhileTheyMayMove)
{
    Ref<QVBuildingIsoObject> tree = place("deco_tree", CGPointMake(5, 5));
    town->switchToEditState();
    EXPECT_TRUE(town->toolBarContainer()->isHidden());
    EXPECT_FALSE(town->getIsoModalMenuState());
    // The cast proves which state the switch installed. The pointer is used just while that state
    // is current, before the return to the default state.
    auto* edit = dynamic_cast<QVIsoStateEdit*>(town->currentState());
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->canSelectObject(*tree));
    town->switchToDefaultState();
    EXPECT_FALSE(town->toolBarContainer()->isHidden());
    EXPECT_TRUE(town->getIsoModalMenuState()) << "the modal setting comes back";
}

} // namespace
