// The flag grid: bits per cell, rectangles clipped at the far edges, every
// rectangle checked before a word is touched, and resizing that keeps cells in
// place.

#include "view/world/grid/LG2DFlagGrid.h"

#include "platform/foundation/Assert.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Copies the cells in storage order, row after row. Widening to size_t before multiplying keeps
// the product from overflowing int32_t.
std::vector<uint32_t> words(const LGC2DFlagGridTag& grid)
{
    return { grid.flags, grid.flags + size_t(grid.width) * size_t(grid.height) };
}

// Row strings of the grid where each cell shows whether `flag` is set.
std::vector<std::string> picture(const LGC2DFlagGridTag& grid, uint32_t flag)
{
    // Row 0 comes first. If `flag` holds several bits, one of them being set is enough for a '#'.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < grid.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < grid.width; ++x)
            row += (LG2DFlagGridGetFlags(&grid, x, y) & flag) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Gives the message of the failed check, or empty text if the call returns normally, so a missing
// assertion shows up as a mismatch. Exceptions of other types pass through.
std::string assertionMessage(const std::function<void()>& call)
{
    try {
        call();
    } catch (const platform::AssertionFailedException& e) {
        return e.failure().message;
    }
    return "";
}

} // namespace

TEST(World_FlagGrid, RangesOnAOneByOneGridTouchOnlyItsCell)
{
    for (auto [w, h] : { std::pair { 1, 1 }, { 5, 1 }, { 1, 7 }, { 40, 40 } }) {
        LG2DFlagGridPtr grid = LG2DFlagGridMake(1, 1);
        // 6 is the bits 2 and 4 together, so removing 2 further down leaves 4.
        LG2DFlagGridApplyFlagsRange(grid.get(), 0, 0, w, h, 6);
        EXPECT_EQ(LG2DFlagGridGetFlags(grid.get(), 0, 0), 6u) << w << " x " << h;
        EXPECT_TRUE(LG2DFlagGridTestFlagsRange(grid.get(), 0, 0, w, h, 6, 0));
        LG2DFlagGridRemoveFlagsRange(grid.get(), 0, 0, w, h, 2);
        EXPECT_EQ(LG2DFlagGridGetFlags(grid.get(), 0, 0), 4u);
    }
}

TEST(World_FlagGrid, RectangleReachingPastTheCornerIsClippedToTheGrid)
{
    LG2DFlagGridPtr grid = LG2DFlagGridMake(10, 10);
    // The rectangle would reach (11, 10), but only its first cell is in the grid. Counting over
    // all 100 words also catches a write that wrapped into another row.
    LG2DFlagGridApplyFlagsRange(grid.get(), 9, 9, 3, 2, 4);
    int32_t set = 0;
    for (uint32_t word : words(*grid))
        set += word == 4 ? 1 : 0;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(LG2DFlagGridGetFlags(grid.get(), 9, 9), 4u);
}

TEST(World_FlagGrid, HugeSizesDoNotOverflowTheClip)
{
    LG2DFlagGridPtr grid = LG2DFlagGridMake(10, 3);
    // 5 + INT32_MAX does not fit in int32_t, so the clip cannot rely on that 32-bit sum. The room
    // left in the row is 10 - 5 = 5 cells.
    LG2DFlagGridApplyFlagsRange(grid.get(), 5, 1, INT32_MAX, INT32_MAX, 1);
    EXPECT_EQ(picture(*grid, 1), (std::vector<std::string> { "..........", ".....#####", ".....#####" }));
    EXPECT_TRUE(LG2DFlagGridTestFlagsRange(grid.get(), 5, 1, INT32_MAX, 1, 1, 0));
    // Column 4 is not set, and one failing cell fails the whole range.
    EXPECT_FALSE(LG2DFlagGridTestFlagsRange(grid.get(), 4, 1, INT32_MAX, 1, 1, 0));
}

TEST(World_FlagGrid, FlagsAreBitsSoRemovingOneOverlapClearsIt)
{
    LG2DFlagGridPtr grid = LG2DFlagGridMake(6, 3);
    LG2DFlagGridApplyFlagsRange(grid.get(), 0, 0, 4, 2, 8);
    LG2DFlagGridApplyFlagsRange(grid.get(), 2, 1, 4, 2, 8);
    // Cells (2, 1) and (3, 1) lie in both rectangles. A bit keeps no count of how often it was
    // set, so removing the second rectangle clears them for the first as well.
    LG2DFlagGridRemoveFlagsRange(grid.get(), 2, 1, 4, 2, 8);
    EXPECT_EQ(picture(*grid, 8), (std::vector<std::string> { "####..", "##....", "......" }));
    EXPECT_FALSE(LG2DFlagGridTestFlags(grid.get(), 3, 1, 8, 0));
}

TEST(World_FlagGrid, IncludeMaskNeedsEveryBitAndExcludeMaskNone)
{
    struct Case {
        uint32_t word, inc, exc;
        bool passes;
    };
    // A word passes when (word & inc) == inc and (word & exc) == 0. Word 7 meets include mask 5
    // but shares bit 2 with the exclude mask, so it fails; two zero masks accept any word.
    const Case cases[] = {
        { 0, 0, 0, true },
        { 0xFFFFFFFF, 0, 0, true },
        { 1, 5, 0, false },
        { 4, 5, 0, false },
        { 5, 5, 0, true },
        { 7, 5, 2, false },
        { 5, 5, 2, true },
        { 8, 0, 8, false },
    };
    LG2DFlagGridPtr grid = LG2DFlagGridMake(2, 2);
    for (const Case& c : cases) {
        // Applying adds bits to a word, so what the previous case left has to be cleared first.
        LG2DFlagGridRemoveFlagsRange(grid.get(), 0, 0, 2, 2, 0xFFFFFFFF);
        LG2DFlagGridApplyFlagsRange(grid.get(), 1, 1, 1, 1, c.word);
        EXPECT_EQ(LG2DFlagGridTestFlags(grid.get(), 1, 1, c.inc, c.exc), c.passes)
            << c.word << " inc " << c.inc << " exc " << c.exc;
        EXPECT_EQ(LG2DFlagGridTestFlagsRange(grid.get(), 1, 1, 1, 1, c.inc, c.exc), c.passes);
    }
}

TEST(World_FlagGrid, BadRectanglesAssertAndTouchNothing)
{
    struct Case {
        int32_t x, y, w, h;
        const char* message;
    };
    // Starting outside the grid is an error, unlike reaching past the far edges, which is clipped.
    // The last case breaks the x and y rules at once and expects the x message, which fixes the
    // order of the checks.
    const Case cases[] = {
        { -1, 0, 2, 2, "x>=0" },
        { 0, -3, 2, 2, "y>=0" },
        { 0, 0, 0, 2, "width>0" },
        { 0, 0, 2, -1, "height>0" },
        { 4, 0, 1, 1, "x<grid->width" },
        { 0, 3, 1, 1, "y<grid->height" },
        { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, "x>=0" },
    };
    LG2DFlagGridPtr grid = LG2DFlagGridMake(4, 3);
    for (const Case& c : cases) {
        EXPECT_EQ(assertionMessage([&] { LG2DFlagGridApplyFlagsRange(grid.get(), c.x, c.y, c.w, c.h, 1); }), c.message);
        EXPECT_EQ(
            assertionMessage([&] { LG2DFlagGridRemoveFlagsRange(grid.get(), c.x, c.y, c.w, c.h, 1); }), c.message);
        EXPECT_EQ(
            assertionMessage([&] { LG2DFlagGridTestFlagsRange(grid.get(), c.x, c.y, c.w, c.h, 0, 0); }), c.message);
    }
    EXPECT_EQ(words(*grid), std::vector<uint32_t>(12, 0));
    EXPECT_EQ(assertionMessage([&] { LG2DFlagGridGetFlags(grid.get(), 4, 0); }), "x<grid->width");
    EXPECT_EQ(assertionMessage([&] { LG2DFlagGridTestFlags(grid.get(), 0, -1, 0, 0); }), "y>=0");
    EXPECT_EQ(assertionMessage([] { LG2DFlagGridCreate(0, 5); }), "width>0");
}

TEST(World_FlagGrid, ContainsPointIsTheGridsHalfOpenRange)
{
    LG2DFlagGridPtr grid = LG2DFlagGridMake(3, 2);
    EXPECT_TRUE(LG2DFlagGridContainsPoint(grid.get(), 0, 0));
    EXPECT_TRUE(LG2DFlagGridContainsPoint(grid.get(), 2, 1));
    // A point outside gives false here, whereas reading the flags of such a cell asserts.
    EXPECT_FALSE(LG2DFlagGridContainsPoint(grid.get(), 3, 1));
    EXPECT_FALSE(LG2DFlagGridContainsPoint(grid.get(), 2, 2));
    EXPECT_FALSE(LG2DFlagGridContainsPoint(grid.get(), -1, 0));
}

TEST(World_FlagGrid, ResizeKeepsEveryCellInPlaceAndClearsNewCells)
{
    LG2DFlagGridPtr grid = LG2DFlagGridMake(3, 2);
    // Row 0 gets 1, 2, 3 and row 1 gets 11, 12, 13, so each word tells which cell it came from and
    // none looks like a cleared one.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            LG2DFlagGridApplyFlagsRange(grid.get(), x, y, 1, 1, uint32_t(10 * y + x + 1));

    // Rows are stored without gaps, so a new width moves every row after the first: the 11 goes
    // from index 3 to index 4.
    LG2DFlagGridResize(grid.get(), 4, 3);
    EXPECT_EQ(words(*grid), (std::vector<uint32_t> { 1, 2, 3, 0, 11, 12, 13, 0, 0, 0, 0, 0 }));

    LG2DFlagGridResize(grid.get(), 2, 2);
    EXPECT_EQ(words(*grid), (std::vector<uint32_t> { 1, 2, 11, 12 }));

    // Cell (2, 0) once held 3, and index 2 held 11 just before this call. Neither may show up
    // again, because a new cell starts at 0.
    LG2DFlagGridResize(grid.get(), 3, 1);
    EXPECT_EQ(words(*grid), (std::vector<uint32_t> { 1, 2, 0 }));
    EXPECT_EQ(grid->width, 3);
    EXPECT_EQ(grid->height, 1);
}
