// The collision databases: slots and their reuse, flag filters, depth order, the
// front-most matches kept when a query finds more than it may return, and the
// differences between the indexed grid and the linear scan.

#include "view/world/collision/LGImplicitGrid.h"
#include "view/world/collision/LGSimpleCollisionDB.h"

#include "platform/foundation/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// An object that is no more than a number. Its own bounds are empty, so the results depend on the
// bounds passed when it is added.
class Box : public LGCollisionObject {
public:
    explicit Box(int32_t id)
        : id(id)
    {
    }
    CGRect gridBounds() override { return CGRectZero; }
    CGRect worldBounds() override { return CGRectZero; }
    CGPoint hitTestScale() override { return ccp(1, 1); }
    std::span<const CGPoint> hitTestOutline() override { return {}; }
    const int32_t id;
};

// Ids equal the indexes, so an expected list of ids also tells which box in the vector was meant.
std::vector<Ref<Box>> makeBoxes(int32_t count)
{
    std::vector<Ref<Box>> boxes;
    for (int32_t i = 0; i < count; ++i)
        boxes.push_back(makeRef<Box>(i));
    return boxes;
}

// Keeps the order of the query's result, which many tests check. The cast holds because these
// tests enter nothing but Box objects.
std::vector<int32_t> ids(const LGCollisionDatabase::Objects& objects)
{
    std::vector<int32_t> result;
    for (const Ref<LGCollisionObject>& object : objects)
        result.push_back(static_cast<Box*>(object.get())->id);
    return result;
}

// Gives -1 for no match, a value makeBoxes does not hand out.
int32_t id(const Ref<LGCollisionObject>& object)
{
    return object ? static_cast<Box*>(object.get())->id : -1;
}

// The town's shape: cells of 100 x 50 points.
Ref<LGImplicitGrid> townGrid(uint32_t slots)
{
    // Eleven cells each way cover 1100 x 550 points. The slot count includes one that is never
    // filled, so a grid made for 3 holds 2 objects.
    return LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(CGSizeMake(11, 11), CGSizeMake(100, 50), slots);
}

// Point (150, 150) is its centre, which is where most queries ask.
const LGAABB kUnitSquareAt100 = LGAABBMake(100, 100, 200, 200);

} // namespace

TEST(World_ImplicitGrid, TheLastSlotIsNeverFilledAndAFullTableRaises)
{
    Ref<LGImplicitGrid> db = townGrid(3);
    std::vector<Ref<Box>> boxes = makeBoxes(3);
    db->addObject_bounds_depth_flags(*boxes[0], kUnitSquareAt100, 1, 0);
    db->addObject_bounds_depth_flags(*boxes[1], kUnitSquareAt100, 2, 0);
    // Caught by hand instead of with EXPECT_THROW, because the name and the reason are checked as
    // well.
    try {
        db->addObject_bounds_depth_flags(*boxes[2], kUnitSquareAt100, 3, 0);
        FAIL() << "a third object fitted into three slots";
    } catch (const platform::NamedException& e) {
        EXPECT_EQ(e.name(), "OutOfSlotsException");
        EXPECT_EQ(e.reason(), "Out of object slots.");
    }
    EXPECT_EQ(db->count(), 2u);
    // The refused object was not retained, and the two entered before it can still be found,
    // deeper one first.
    EXPECT_EQ(boxes[2]->retainCount(), 1u);
    EXPECT_EQ(ids(db->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), (std::vector<int32_t> { 1, 0 }));

    // With no slots at all, the very first add raises.
    Ref<LGImplicitGrid> empty = townGrid(0);
    EXPECT_THROW(empty->addObject_bounds_depth_flags(*boxes[0], kUnitSquareAt100, 1, 0), platform::NamedException);
}

TEST(World_ImplicitGrid, ARemovedLowSlotIsTheNextOneFilled)
{
    Ref<LGImplicitGrid> db = townGrid(4);
    std::vector<Ref<Box>> boxes = makeBoxes(4);
    for (int32_t i = 0; i < 3; ++i)
        db->addObject_bounds_depth_flags(*boxes[i], kUnitSquareAt100, float(i), 0);
    db->removeObject(*boxes[0]);
    db->addObject_bounds_depth_flags(*boxes[3], kUnitSquareAt100, 9, 0);
    // Slots 1 and 2 are still taken, so the new box goes into the freed slot 0. The next free one
    // is then 3, the last slot, which stays empty.
    EXPECT_EQ(db->slotForObject(*boxes[3]), 0u);
    EXPECT_EQ(db->grid().nextFree(), 3u);
}

TEST(World_ImplicitGrid, HoldsEachObjectUntilRemovedOrCleared)
{
    Ref<LGImplicitGrid> db = townGrid(10);
    Ref<Box> box = makeRef<Box>(1);
    db->addObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 0);
    // One reference belongs to the test and one to the grid. Removing the object and clearing the
    // whole grid both give the grid's reference back.
    EXPECT_EQ(box->retainCount(), 2u);
    db->removeObject(*box);
    EXPECT_EQ(box->retainCount(), 1u);
    db->addObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 0);
    db->removeAllObjects();
    EXPECT_EQ(box->retainCount(), 1u);
    EXPECT_EQ(db->count(), 0u);
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0), nullptr);
}

TEST(World_ImplicitGrid, AddingAnEnteredObjectAgainUpdatesItsOneSlot)
{
    Ref<LGImplicitGrid> db = townGrid(10);
    Ref<Box> box = makeRef<Box>(1);
    db->addObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 0);
    // The second add acts as an update: the count stays 1 and the old place no longer answers.
    db->addObject_bounds_depth_flags(*box, LGAABBMake(500, 300, 600, 400), 1, 0);
    EXPECT_EQ(db->count(), 1u);
    EXPECT_EQ(db->aabbForObject(*box), LGAABBMake(500, 300, 600, 400));
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0), nullptr);
    db->removeObject(*box);
    // The query covers the whole grid, so it would find a second entry left behind in another
    // cell.
    EXPECT_TRUE(db->objectsInAABB_incFlags_excFlags(LGAABBMake(0, 0, 1100, 550), 0, 0).empty());
    // A single remove brings the count back to 1, which shows that the repeated add took no extra
    // reference.
    EXPECT_EQ(box->retainCount(), 1u);
}

TEST(World_ImplicitGrid, PointQueriesNeedTheInsideOfABox)
{
    Ref<LGImplicitGrid> db = townGrid(10);
    Ref<Box> box = makeRef<Box>(7);
    db->addObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 0);
    // The grid compares strictly: x = 100.5 is inside the box, whereas x = 100 and y = 200 lie on
    // its edges and do not match.
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(100.5f, 150), 0, 0)), 7);
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(100, 150), 0, 0), nullptr) << "left edge";
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(150, 200), 0, 0), nullptr) << "top edge";
    // Points with a negative coordinate are outside the grid and simply find nothing.
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(-1, 150), 0, 0), nullptr);
    EXPECT_TRUE(db->objectsAtPoint_incFlags_excFlags(ccp(150, -0.5f), 0, 0).empty());
    // For an object that was never entered the grid returns a default box.
    EXPECT_EQ(db->aabbForObject(*makeRef<Box>(8)), LGAABB {});
}

TEST(World_ImplicitGrid, MoreMatchesThanTheLimitKeepTheFrontMost)
{
    // 200 boxes over one point, the deepest in the highest slots: a query that kept
    // the first 128 in slot order would miss every one of them.
    Ref<LGImplicitGrid> db = townGrid(1000);
    std::vector<Ref<Box>> boxes = makeBoxes(200);
    std::vector<float> depths;
    // The fixed seed gives the same depths on every run.
    std::mt19937 random(11);
    for (int32_t i = 0; i < 200; ++i) {
        // Slot i gets a depth between i and i + 49, so the ranges of neighbouring slots overlap
        // and equal depths can occur.
        depths.push_back(float(i) + float(random() % 50)); // rising with the slot, with ties
        db->addObject_bounds_depth_flags(*boxes[i], kUnitSquareAt100, depths.back(), 0);
    }
    std::vector<int32_t> expected(200);
    for (int32_t i = 0; i < 200; ++i)
        expected[i] = i;
    // Deepest first. The stable sort leaves equal depths in slot order, which is the order the
    // grid must also give them.
    std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) { return depths[a] > depths[b]; });
    expected.resize(128);

    EXPECT_EQ(ids(db->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), expected);
    // The queried area lies wholly inside the shared square, so it meets the same 200 boxes and
    // must be cut to the same 128.
    EXPECT_EQ(ids(db->objectsInAABB_incFlags_excFlags(LGAABBMake(120, 120, 130, 130), 0, 0)), expected);
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), expected.front());
}

TEST(World_ImplicitGrid, UpdatesMoveBoxesAndChangeFlagsInPlace)
{
    Ref<LGImplicitGrid> db = townGrid(10);
    Ref<Box> box = makeRef<Box>(3);
    db->addObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 4);
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 4, 0)), 3);
    // The flags are replaced, not merged: after changing 4 to 1, a query that requires 4 no longer
    // finds the box.
    db->updateObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 1);
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 4, 0), nullptr);
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 1, 0)), 3);

    // The move must clear the old cells as well as fill the new ones, so both places are queried.
    db->updateObject_bounds_depth_flags(*box, LGAABBMake(800, 400, 900, 500), 1, 1);
    EXPECT_EQ(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0), nullptr);
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(850, 450), 0, 0)), 3);
    db->updateObject_bounds_depth_flags(*makeRef<Box>(4), kUnitSquareAt100, 1, 1); // not entered: ignored
    EXPECT_EQ(db->count(), 1u);
}

// The extents are half-open cell ranges: x0 is the first column and x1 the one after the last. A
// box from x = 150 to 250 touches columns 1 and 2, giving 1 and 3; y from 60 to 99 stays in row 1,
// giving 1 and 2.
TEST(World_ImplicitGrid, GridExtentsAreClippedToTheGrid)
{
    struct Case {
        LGAABB box;
        uint32_t x0, x1, y0, y1;
    };
    // With cells 100.01 wide, x = 1000 still falls in column 9, as 1000 / 100.01 is just under 10.
    // A box wholly off the grid gets equal start and end values on an axis, which is an empty
    // range, and the huge coordinate must be clipped to 11 without overflowing.
    const Case cases[] = {
        { LGAABBMake(0, 0, 0, 0), 0, 1, 0, 1 },
        { LGAABBMake(150, 60, 250, 99), 1, 3, 1, 2 },
        { LGAABBMake(100, 50, 100, 50), 0, 1, 0, 1 }, // cells are 0.01 wider than their size
        { LGAABBMake(-500, -500, 50, 20), 0, 1, 0, 1 },
        { LGAABBMake(1000, 500, 5000, 5000), 9, 11, 9, 11 },
        { LGAABBMake(-5000, -5000, -4000, -4000), 0, 0, 0, 0 },
        { LGAABBMake(1e30f, 0, 1e30f, 10), 11, 11, 0, 1 },
    };
    Ref<LGImplicitGrid> db = townGrid(10);
    for (const Case& c : cases) {
        uint32_t x0, x1, y0, y1;
        db->grid().GetGridExtents(c.box, x0, x1, y0, y1);
        EXPECT_EQ((std::vector<uint32_t> { x0, x1, y0, y1 }), (std::vector<uint32_t> { c.x0, c.x1, c.y0, c.y1 }))
            << c.box.min.x << "," << c.box.min.y << " - " << c.box.max.x << "," << c.box.max.y;
    }
}

TEST(World_ImplicitGrid, ObjectsOutsideTheGridAreEnteredButNotFoundInside)
{
    Ref<LGImplicitGrid> db = townGrid(10);
    Ref<Box> far = makeRef<Box>(1);
    // The box takes a slot and is counted, although it covers none of the grid's cells.
    db->addObject_bounds_depth_flags(*far, LGAABBMake(5000, 5000, 5100, 5100), 1, 0);
    EXPECT_EQ(db->count(), 1u);
    EXPECT_TRUE(db->objectsInAABB_incFlags_excFlags(LGAABBMake(0, 0, 1100, 550), 0, 0).empty());
}

TEST(World_ImplicitGrid, ABoxCutByAShrunkGridIsFoundAgainWhenItGrows)
{
    Ref<LGImplicitGrid> db = townGrid(10);
    Ref<Box> box = makeRef<Box>(5);
    db->addObject_bounds_depth_flags(*box, LGAABBMake(150, 75, 850, 125), 1, 0);
    // Three cells each way cover 300 x 150 points, so most of the box, which reaches x = 850, is
    // cut off.
    db->resizeWithDimensions(CGSizeMake(3, 3));
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(160, 100), 0, 0)), 5);
    db->resizeWithDimensions(CGSizeMake(11, 11));
    // Column 8 did not exist in the small grid, so growing has to work from the full stored bounds
    // and not from the cells that were left.
    EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(800, 100), 0, 0)), 5);
}

TEST(World_CollisionDatabases, FlagMasksFilterBothDatabases)
{
    struct Case {
        uint32_t inc, exc;
        std::vector<int32_t> found; // ids in slot order
    };
    // These are the four combinations of bits 1 and 4, indexed by box id.
    const uint32_t flags[] = { 0, 1, 4, 5 };
    // Every included bit must be present: 5 finds only box 3, not the boxes that have just 1 or
    // just 4. An object with the excluded bit drops out even if it matches the included one, as
    // box 3 does for 4 without 1. Zero in both masks filters nothing.
    const Case cases[] = {
        { 0, 0, { 0, 1, 2, 3 } },
        { 4, 0, { 2, 3 } },
        { 0, 1, { 0, 2 } },
        { 4, 1, { 2 } },
        { 5, 0, { 3 } },
        { 8, 0, {} },
    };
    std::vector<Ref<Box>> boxes = makeBoxes(4);
    Ref<LGImplicitGrid> grid = townGrid(10);
    Ref<LGSimpleCollisionDB> scan = LGSimpleCollisionDB::databaseWithMaxObjectCount(10);
    for (int32_t i = 0; i < 4; ++i) {
        // Equal depths: the grid then lists in slot order as well.
        grid->addObject_bounds_depth_flags(*boxes[i], kUnitSquareAt100, 1, flags[i]);
        scan->addObject_bounds_depth_flags(*boxes[i], kUnitSquareAt100, 1, flags[i]);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(ids(grid->objectsAtPoint_incFlags_excFlags(ccp(150, 150), c.inc, c.exc)), c.found);
        EXPECT_EQ(ids(scan->objectsAtPoint_incFlags_excFlags(ccp(150, 150), c.inc, c.exc)), c.found);
        EXPECT_EQ(ids(scan->objectsInAABB_incFlags_excFlags(LGAABBMake(0, 0, 500, 500), c.inc, c.exc)), c.found);
    }
}

TEST(World_CollisionDatabases, TheDeeperObjectWinsAPoint)
{
    std::vector<Ref<Box>> boxes = makeBoxes(2);
    Ref<LGImplicitGrid> grid = townGrid(10);
    Ref<LGSimpleCollisionDB> scan = LGSimpleCollisionDB::databaseWithMaxObjectCount(10);
    // Both databases are filled and asked through their common interface, so they must agree on
    // the front-most object.
    for (LGCollisionDatabase* db : std::initializer_list<LGCollisionDatabase*> { grid.get(), scan.get() }) {
        db->addObject_bounds_depth_flags(*boxes[0], kUnitSquareAt100, 10, 0);
        db->addObject_bounds_depth_flags(*boxes[1], LGAABBMake(120, 120, 300, 300), 20, 0);
        EXPECT_EQ(id(db->objectAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), 1);
    }
    // Lists differ where single answers agree: the grid sorts by depth, while the linear scan
    // returns objects in slot order.
    EXPECT_EQ(ids(grid->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), (std::vector<int32_t> { 1, 0 }));
    EXPECT_EQ(ids(scan->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), (std::vector<int32_t> { 0, 1 }));
}

TEST(World_SimpleCollisionDB, EdgesCountAndEqualDepthsKeepTheFirst)
{
    Ref<LGSimpleCollisionDB> scan = LGSimpleCollisionDB::databaseWithMaxObjectCount(4);
    std::vector<Ref<Box>> boxes = makeBoxes(3);
    scan->addObject_bounds_depth_flags(*boxes[0], kUnitSquareAt100, 5, 0);
    scan->addObject_bounds_depth_flags(*boxes[1], kUnitSquareAt100, 5, 0);
    // Unlike the grid, the scan counts a point on the edge as a hit. Between equal depths the
    // lower slot wins.
    EXPECT_EQ(id(scan->objectAtPoint_incFlags_excFlags(ccp(100, 150), 0, 0)), 0) << "left edge, first of equals";
    EXPECT_EQ(scan->handleForObject(*boxes[1]), 1u);
    // An object that was never entered gets the invalid handle, since 0 is a real slot.
    EXPECT_EQ(scan->handleForObject(*boxes[2]), LGSimpleCollisionDB::kInvalidHandle);
    // The caller must therefore keep an object alive for as long as it is entered here.
    EXPECT_EQ(boxes[0]->retainCount(), 1u) << "holds no reference";
}

TEST(World_SimpleCollisionDB, SlotsFillFromTheFrontAndAFullTableStoresNothing)
{
    Ref<LGSimpleCollisionDB> scan = LGSimpleCollisionDB::databaseWithMaxObjectCount(2);
    std::vector<Ref<Box>> boxes = makeBoxes(3);
    // Both slots can be used, unlike in the grid, and the third add is dropped without an
    // exception.
    for (const Ref<Box>& box : boxes)
        scan->addObject_bounds_depth_flags(*box, kUnitSquareAt100, 1, 0);
    EXPECT_EQ(ids(scan->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0)), (std::vector<int32_t> { 0, 1 }));
    scan->removeObject(*boxes[0]);
    // Slot 1 is still taken, so the last index does not move; the next object fills the gap at 0.
    EXPECT_EQ(scan->lastObjectIndex(), 1u);
    scan->addObject_bounds_depth_flags(*boxes[2], kUnitSquareAt100, 1, 0);
    EXPECT_EQ(scan->handleForObject(*boxes[2]), 0u);
    scan->addObject_bounds_depth_flags(*boxes[2], LGAABBMake(0, 0, 10, 10), 1, 0); // entered: updated
    // Box 2 has moved to the small area around (5, 5), while box 1 is still at the square and does
    // not match.
    EXPECT_EQ(ids(scan->objectsAtPoint_incFlags_excFlags(ccp(5, 5), 0, 0)), (std::vector<int32_t> { 2 }));
    scan->removeAllObjects();
    EXPECT_EQ(scan->lastObjectIndex(), 0u);
    EXPECT_TRUE(scan->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0).empty());

    Ref<LGSimpleCollisionDB> none = LGSimpleCollisionDB::databaseWithMaxObjectCount(0);
    // A table without slots accepts the call and stores nothing, where the grid would raise.
    none->addObject_bounds_depth_flags(*boxes[0], kUnitSquareAt100, 1, 0);
    EXPECT_TRUE(none->objectsAtPoint_incFlags_excFlags(ccp(150, 150), 0, 0).empty());
}
