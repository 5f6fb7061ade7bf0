// Picking the best hit among the objects under a point: outlines first (with
// mirrored nodes), then footprints; and the crossing-count polygon test.

#include "view/world/collision/LGWorldCollisionResult.h"
#include "view/world/collision/InsidePolygon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers the collision queries straight from public fields, so a test can change the scale or the
// outline of one object between two queries and see which of them decided the hit.
class Piece : public LGCollisionObject {
public:
    Piece(CGRect cells, CGRect bounds, CGPoint scale, std::vector<CGPoint> outline)
        : cells(cells)
        , bounds(bounds)
        , scale(scale)
        , outline(std::move(outline))
    {
    }
    CGRect gridBounds() override { return cells; }
    CGRect worldBounds() override { return bounds; }
    CGPoint hitTestScale() override { return scale; }
    // The span views the member vector and owns nothing, so it must not be kept once a test
    // assigns a new outline.
    std::span<const CGPoint> hitTestOutline() override { return outline; }

    CGRect cells, bounds;
    CGPoint scale;
    std::vector<CGPoint> outline;
};

// The last corner does not repeat the first; the edge from (0, 1) back to (0, 0) is implied.
const std::vector<CGPoint> kUnitSquare { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };

// A small square outline around (x, y) of the outline's space.
std::vector<CGPoint> squareAround(float x, float y)
{
    // Each side is 4 long, so the squares around x 10 and x 30 cover 8 to 12 and 28 to 32 and
    // never overlap.
    return { { x - 2, y - 2 }, { x + 2, y - 2 }, { x + 2, y + 2 }, { x - 2, y + 2 } };
}

} // namespace

TEST(World_InsidePolygon, CrossingCountTable)
{
    struct Case {
        CGPoint point;
        bool inside;
    };
    // The edge rows pin a half-open rule: y 0 is out and y 1 is in, so a point on the edge shared
    // by two stacked squares counts for only one of them.
    const Case cases[] = {
        { { 0.5f, 0.5f }, true },
        { { 1.5f, 0.5f }, false },
        { { 0.5f, 0 }, false }, // bottom edge
        { { 0.5f, 1 }, true }, // top edge
        { { -0.5f, 0.5f }, false },
        { { 0.5f, 1.5f }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsidePolygon(kUnitSquare.data(), 4, c.point), c.inside) << c.point.x << "," << c.point.y;

    const std::vector<CGPoint> triangle { { 0, 0 }, { 4, 0 }, { 0, 4 } };
    EXPECT_TRUE(InsidePolygon(triangle.data(), 3, ccp(1, 1)));
    // (3, 3) lies inside the triangle's 4 by 4 bounding box but beyond its slanted side, where x +
    // y is 4, so a box test alone would fail here.
    EXPECT_FALSE(InsidePolygon(triangle.data(), 3, ccp(3, 3)));
    // No corners means nothing to cross, and a null array gives false even with a count of 4.
    EXPECT_FALSE(InsidePolygon(kUnitSquare.data(), 0, ccp(0.5f, 0.5f)));
    EXPECT_FALSE(InsidePolygon(nullptr, 4, ccp(0.5f, 0.5f)));
}

TEST(World_WorldCollisionResult, AMirroredObjectTestsTheMirroredPoint)
{
    // World (110, 10) in bounds (100, 0, 40, 40) is local (10, 10), or (30, 10) mirrored.
    Ref<Piece> mirrored
        = makeRef<Piece>(CGRectMake(0, 0, 1, 1), CGRectMake(100, 0, 40, 40), ccp(-1, 1), squareAround(30, 10));
    // Cell (5, 5) is outside the piece's one-cell footprint at (0, 0), so a hit can come only from
    // the outline.
    auto hit = [](const Ref<Piece>& piece) {
        return LGWorldCollisionResult::resultWithPoint_gridPoint_objects(ccp(110, 10), ccp(5, 5), { piece })
            ->bestIntersectingObject();
    };
    EXPECT_EQ(hit(mirrored), mirrored);
    // Unmirrored, the local point is (10, 10), which misses the outline's 28 to 32.
    mirrored->scale = ccp(1, 1);
    EXPECT_EQ(hit(mirrored), nullptr);
    mirrored->outline = squareAround(10, 10);
    EXPECT_EQ(hit(mirrored), mirrored);
}

TEST(World_WorldCollisionResult, OutlinesComeFirstThenFootprints)
{
    const CGRect bounds = CGRectMake(0, 0, 40, 40);
    // All three pieces share the same bounds and scale, so they see the same local point and
    // differ only in outline and cells.
    Ref<Piece> front = makeRef<Piece>(CGRectMake(2, 2, 2, 2), bounds, ccp(1, 1), squareAround(30, 30));
    Ref<Piece> behind = makeRef<Piece>(CGRectMake(0, 0, 2, 2), bounds, ccp(1, 1), squareAround(10, 10));
    Ref<Piece> flat = makeRef<Piece>(CGRectMake(5, 5, 1, 1), bounds, ccp(1, 1), std::vector<CGPoint> {});

    auto result = [&](CGPoint world, CGPoint cell) {
        return LGWorldCollisionResult::resultWithPoint_gridPoint_objects(world, cell, { front, behind, flat });
    };
    // Cell (5, 5) is in flat's footprint, yet the outline hit wins.
    EXPECT_EQ(result(ccp(10, 10), ccp(5, 5))->bestIntersectingObject(), behind) << "outline behind the first";
    EXPECT_EQ(result(ccp(20, 20), ccp(5, 5))->bestIntersectingObject(), flat) << "no outline: footprint";
    EXPECT_EQ(result(ccp(20, 20), ccp(3, 3))->bestIntersectingObject(), front);
    EXPECT_EQ(result(ccp(20, 20), ccp(4, 4))->firstGridIntersectingObject(), nullptr) << "far edges excluded";
    EXPECT_EQ(result(ccp(20, 20), ccp(2, 2))->firstGridIntersectingObject(), front) << "origin included";
    // Cell (9, 9) and point (20, 20) hit no footprint and no outline, and still the first object
    // of the list is returned.
    EXPECT_EQ(result(ccp(20, 20), ccp(9, 9))->firstIntersectingObject(), front);
    EXPECT_EQ(result(ccp(20, 20), ccp(9, 9))->allIntersectingObjects().size(), 3u);

    Ref<LGWorldCollisionResult> empty
        = LGWorldCollisionResult::resultWithPoint_gridPoint_objects(ccp(1, 2), ccp(3, 4), {});
    EXPECT_EQ(empty->bestIntersectingObject(), nullptr);
    EXPECT_EQ(empty->firstIntersectingObject(), nullptr);
    EXPECT_EQ(empty->worldPoint(), ccp(1, 2));
    EXPECT_EQ(empty->gridPoint(), ccp(3, 4));
}
