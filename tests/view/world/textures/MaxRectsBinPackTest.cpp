// The rectangle packer and the allocator over it: known placements, a full bin,
// refusals that change nothing, removal, and a free list whose equal areas keep
// the order they were made in.

#include "view/world/textures/MaxRectsBinPack.h"
#include "view/world/textures/LTAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

namespace {

uint32_t packedSize(uint16_t width, uint16_t height)
{
    return LTSizeiPack(LTSizei { width, height });
}

} // namespace

TEST(World_MaxRectsBinPack, KnownPlacements)
{
    MaxRectsBinPack packer(1024, 1024, false);
    const RBPRect first = packer.Insert(7, 100, 60, MaxRectsBinPack::RectBestShortSideFit);
    EXPECT_EQ(std::tie(first.x, first.y, first.width, first.height, first.id, first.rotated),
        std::make_tuple(0, 0, 100, 60, 7u, false));
    EXPECT_EQ(packer.LargestFreeArea(), 987136u); // 1024 x 964

    MaxRectsBinPack whole(256, 128, false);
    EXPECT_EQ(whole.Insert(1, 256, 128, MaxRectsBinPack::RectBestAreaFit).height, 128);
    EXPECT_TRUE(whole.freeRectangles().empty());
    EXPECT_EQ(whole.LargestFreeArea(), 0u);

    const struct {
        bool allowRotations;
        int32_t expectedHeight;
        bool expectedRotated;
    } turning[] = { { true, 100, true }, { false, 0, false } };
    for (const auto& c : turning) {
        MaxRectsBinPack space(100, 60, c.allowRotations);
        const RBPRect placed = space.Insert(1, 60, 100, MaxRectsBinPack::RectBestShortSideFit);
        EXPECT_EQ(placed.height, c.expectedHeight == 0 ? 0 : 60) << c.allowRotations;
        EXPECT_EQ(placed.rotated, c.expectedRotated) << c.allowRotations;
    }
}

TEST(World_MaxRectsBinPack, FillsAThousandSquareWithTheMostRectanglesThatFit)
{
    // Without turning, no horizontal line meets more than 10 rectangles of width
    // 100 in 1024, so 1024 x 1024 holds at most 10 x 17 of them.
    for (auto heuristic :
        { MaxRectsBinPack::RectBestShortSideFit, MaxRectsBinPack::RectBestLongSideFit, MaxRectsBinPack::RectBestAreaFit,
            MaxRectsBinPack::RectBottomLeftRule, MaxRectsBinPack::RectContactPointRule }) {
        MaxRectsBinPack packer(1024, 1024, false);
        uint32_t placed = 0;
        while (packer.Insert(placed, 100, 60, heuristic).height != 0) {
            ++placed;
            ASSERT_LE(placed, 170u);
        }
        EXPECT_EQ(placed, 170u) << heuristic;
        // No two placed rectangles overlap.
        const auto& used = packer.usedRectangles();
        for (size_t i = 0; i < used.size(); ++i) {
            for (size_t j = i + 1; j < used.size(); ++j) {
                const bool apart = used[i].x + used[i].width <= used[j].x || used[j].x + used[j].width <= used[i].x
                    || used[i].y + used[i].height <= used[j].y || used[j].y + used[j].height <= used[i].y;
                ASSERT_TRUE(apart) << heuristic << ": " << i << " and " << j;
            }
        }
    }
}

TEST(World_MaxRectsBinPack, EqualAreasKeepTheOrderTheyWereMadeIn)
{
    // A 50 x 50 at the origin of 100 x 100 leaves two 100 x 50 free rectangles of
    // equal area: the one below (made first by the split), then the one to the right.
    MaxRectsBinPack packer(100, 100, false);
    packer.Insert(1, 50, 50, MaxRectsBinPack::RectBestShortSideFit);
    ASSERT_EQ(packer.freeRectangles().size(), 2u);
    EXPECT_EQ(std::tie(packer.freeRectangles()[0].x, packer.freeRectangles()[0].y), std::make_tuple(0, 50));
    EXPECT_EQ(std::tie(packer.freeRectangles()[1].x, packer.freeRectangles()[1].y), std::make_tuple(50, 0));
    // So the next equal candidate goes below the first, every time.
    const RBPRect next = packer.Insert(2, 50, 50, MaxRectsBinPack::RectBestShortSideFit);
    EXPECT_EQ(std::tie(next.x, next.y), std::make_tuple(0, 50));
    for (size_t i = 1; i < packer.freeRectangles().size(); ++i) {
        const RBPRect& a = packer.freeRectangles()[i - 1];
        const RBPRect& b = packer.freeRectangles()[i];
        EXPECT_GE(int64_t(a.width) * a.height, int64_t(b.width) * b.height);
    }
}

TEST(World_MaxRectsBinPack, RefusalsAndUnknownRemovalsChangeNothing)
{
    MaxRectsBinPack packer(64, 64, true);
    packer.Insert(1, 32, 32, MaxRectsBinPack::RectBestShortSideFit);
    const size_t freeBefore = packer.freeRectangles().size();
    const uint32_t largestBefore = packer.LargestFreeArea();

    EXPECT_EQ(packer.Insert(2, 65, 10, MaxRectsBinPack::RectBestShortSideFit).height, 0);
    EXPECT_EQ(packer.Insert(3, 0, 10, MaxRectsBinPack::RectBestShortSideFit).height, 0);
    EXPECT_EQ(packer.Insert(4, 10, 0, MaxRectsBinPack::RectBestShortSideFit).height, 0);
    packer.Remove(RBPRect { 0, 0, 32, 32, 99, false });
    EXPECT_EQ(packer.usedRectangles().size(), 1u);
    EXPECT_EQ(packer.freeRectangles().size(), freeBefore);
    EXPECT_EQ(packer.LargestFreeArea(), largestBefore);

    packer.Remove(RBPRect { 0, 0, 32, 32, 1, false });
    EXPECT_TRUE(packer.usedRectangles().empty());
    EXPECT_EQ(packer.Insert(5, 32, 32, MaxRectsBinPack::RectBestShortSideFit).height, 32);
}

TEST(World_LTAllocator, ReportsTheLargestFreeAreaAndKeepsItOnRefusal)
{
    std::unique_ptr<LTAllocator> allocator = LTAllocator::create(packedSize(1024, 1024), false);
    EXPECT_EQ(allocator->largestFreeArea(), 1024u * 1024u);

    LTAllocatorPlacement placement;
    EXPECT_EQ(allocator->insert(1, packedSize(100, 60), &placement), 987136u);
    EXPECT_EQ(std::tie(placement.x, placement.y, placement.width, placement.height, placement.rotated),
        std::make_tuple(uint16_t(0), uint16_t(0), uint16_t(100), uint16_t(60), uint8_t(0)));

    EXPECT_EQ(allocator->insert(2, packedSize(2000, 10), &placement), kLTAllocatorErrorNotEnoughSpace);
    EXPECT_EQ(allocator->largestFreeArea(), 987136u);

    // Freed space is not merged with its neighbours: the largest free rectangle
    // stays the one below the removed tile.
    EXPECT_EQ(allocator->remove(1, LTPoint2DiPack({ 0, 0 }), packedSize(100, 60)), 987136u);
    EXPECT_EQ(allocator->insert(3, packedSize(100, 60), &placement), 987136u);
    EXPECT_EQ(std::tie(placement.x, placement.y), std::make_tuple(uint16_t(0), uint16_t(0)));
}
