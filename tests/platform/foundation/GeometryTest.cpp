#include "platform/foundation/CGGeometry.h"

#include <gtest/gtest.h>

// Rectangles are half-open, whichever way round their size points, so that
// rectangles laid edge to edge never claim the same point.
TEST(Platform_Geometry, RectanglesContainTheirLowEdgesButNotTheirHighOnes)
{
    struct Case {
        CGRect rect;
        CGPoint point;
        bool inside;
    };
    const Case cases[] = {
        { CGRectMake(10, 20, 100, 40), { 10, 20 }, true }, // low corner
        { CGRectMake(10, 20, 100, 40), { 110, 30 }, false }, // right edge
        { CGRectMake(10, 20, 100, 40), { 50, 60 }, false }, // top edge
        { CGRectMake(10, 20, 100, 40), { 109.99f, 59.99f }, true },
        { CGRectMake(110, 20, -100, -40), { 10, -20 }, true }, // negative size: edges read from both ends
        { CGRectMake(110, 20, -100, -40), { 110, 0 }, false }, { CGRectMake(10, 20, 0, 0), { 10, 20 }, false }, // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGRectContainsPoint(c.rect, c.point), c.inside) << c.point.x << ", " << c.point.y;

    EXPECT_TRUE(CGRectIntersectsRect(CGRectMake(0, 0, 10, 10), CGRectMake(9, 9, 10, 10)));
    EXPECT_FALSE(CGRectIntersectsRect(CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 10, 10))); // sharing an edge only
}

TEST(Platform_Geometry, IntegralRectanglesGrowOutwardToWholeNumbers)
{
    struct Case {
        CGRect rect, integral;
    };
    const Case cases[] = {
        { CGRectMake(0.5f, 1.25f, 2, 2.5f), CGRectMake(0, 1, 3, 3) },
        { CGRectMake(-0.5f, -1.5f, 1, 1), CGRectMake(-1, -2, 2, 2) },
        { CGRectMake(3, 4, 5, 6), CGRectMake(3, 4, 5, 6) }, // already whole
        { CGRectMake(4.5f, 4.5f, -2, -1), CGRectMake(2, 3, 3, 2) }, // negative size comes back positive
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGRectIntegral(c.rect), c.integral) << c.rect.origin.x << ", " << c.rect.origin.y;
}
