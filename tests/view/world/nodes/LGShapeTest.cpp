// Shapes: rectangles, diamonds and shapes read from frame data, their rescaling
// and texture coordinates; damaged dictionaries make no shape instead of a
// broken one.

#include "view/world/nodes/LGShape.h"

#include "platform/foundation/Value.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::Value;

// The scale factor is global and some of these tests set it to 2, so it goes back to 1 for tests
// elsewhere.
class LGShapeTest : public ::testing::Test {
protected:
    void SetUp() override { g_ccContentScaleFactor = 1; }
    void TearDown() override { g_ccContentScaleFactor = 1; }
};

Value vertexList(std::initializer_list<std::pair<double, double>> points)
{
    std::vector<Value> items;
    for (auto [x, y] : points)
        items.push_back(Value::dictionary({ { "x", x }, { "y", y } }));
    return Value::array(std::move(items));
}

// There is no "indexCount", and the index list ends in two entries of 9, beyond the four vertices.
// A reader that took the whole list would get an invalid shape, so this data also shows where
// reading stops.
Value quadDictionary()
{
    return Value::dictionary(
        { { "vertexCount", 4 }, { "vertices", vertexList({ { 0, 10 }, { 0, 0 }, { 20, 10 }, { 20, 0 } }) },
            { "indices", Value::array({ 0, 1, 2, 3, 2, 1, 9, 9 }) } });
}

TEST_F(LGShapeTest, RectangleAndDiamondAtTheScreenScale)
{
    g_ccContentScaleFactor = 2;
    // The origin (5, 5) goes into the bounding box but not into the vertices, which start at zero.
    // At scale 2 the 10 by 20 points become 20 by 40 pixels, and the box in pixels starts at (10,
    // 10).
    Ref<LGShape> rect = LGShape::rectangleWithBounds(CGRectMake(5, 5, 10, 20));
    ASSERT_EQ(rect->vertexCount(), 4u);
    // The order is top left, bottom left, top right, bottom right; the quad's indices below rely
    // on it.
    const CGPoint expected[4] = { { 0, 40 }, { 0, 0 }, { 20, 40 }, { 20, 0 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rect->vertices()[i], expected[i]) << i;
    EXPECT_EQ(rect->indexCount(), 6u);
    const uint16_t quad[6] = { 0, 1, 2, 3, 2, 1 };
    EXPECT_TRUE(std::equal(quad, quad + 6, rect->indices()));
    EXPECT_EQ(rect->boundingBoxInPixels(), CGRectMake(10, 10, 20, 40));

    Ref<LGShape> diamond = LGShape::isoTileWithBounds(CGRectMake(0, 0, 10, 20));
    // The corners sit at the middle of each side of the 20 by 40 pixel box, in the order top,
    // left, right, bottom, so the same six indices split the diamond along its horizontal middle.
    const CGPoint corners[4] = { { 10, 40 }, { 0, 20 }, { 20, 20 }, { 10, 0 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(diamond->vertices()[i], corners[i]) << i;
}

TEST_F(LGShapeTest, DictionaryReadsVerticesIndicesAndPadding)
{
    Value dictionary = quadDictionary();
    // The scale passed in applies to the vertices: the corner (20, 10) becomes (40, 20).
    Ref<LGShape> shape = LGShape::shapeWithDictionary_rect_scale(dictionary, CGRectMake(0, 0, 20, 10), 2);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->vertexCount(), 4u);
    EXPECT_EQ(shape->vertices()[2], (CGPoint { 40, 20 }));
    // No "indexCount": 3 x 4 - 6 = 6 indices, the extra entries are not read.
    EXPECT_EQ(shape->indexCount(), 6u);
    EXPECT_EQ(shape->indices()[5], 1);
    EXPECT_EQ(shape->texturePadding(), LGPadding {});
}

TEST_F(LGShapeTest, DictionaryWithoutIndicesIsDrawnAsAFan)
{
    // A convex pentagon with no "indices": triangles from its first vertex cover it all.
    Value dictionary = Value::dictionary(
        { { "vertexCount", 5 }, { "vertices", vertexList({ { 10, 10 }, { 20, 6 }, { 16, 0 }, { 4, 0 }, { 0, 6 } }) } });
    Ref<LGShape> shape = LGShape::shapeWithDictionary_rect_scale(dictionary, CGRectMake(0, 0, 20, 10), 1);
    ASSERT_TRUE(shape);
    // A fan over n vertices has n - 2 triangles, so five vertices need 3 x 3 = 9 indices.
    ASSERT_EQ(shape->indexCount(), 9u);
    const std::vector<uint16_t> fan = { 0, 1, 2, 0, 2, 3, 0, 3, 4 };
    EXPECT_EQ(std::vector<uint16_t>(shape->indices(), shape->indices() + 9), fan);

    // A larger index count than a triangulation needs: the rest names no vertex beyond the last.
    dictionary.set("indexCount", 15);
    shape = LGShape::shapeWithDictionary_rect_scale(dictionary, CGRectMake(0, 0, 20, 10), 1);
    ASSERT_TRUE(shape);
    // The count of 15 is kept, so six indices lie behind the fan. They are handed to GL as well
    // and have to name one of the five vertices.
    ASSERT_EQ(shape->indexCount(), 15u);
    for (uint32_t i = 0; i < 15; ++i)
        EXPECT_LT(shape->indices()[i], 5) << i;
}

TEST_F(LGShapeTest, DamagedDictionariesMakeNoShape)
{
    // A box with an area, so that each case using it can fail only through its own damaged
    // dictionary. The two cases without width or height do the reverse and pair an intact
    // dictionary with a flat box.
    const CGRect box = CGRectMake(0, 0, 20, 10);
    struct Case {
        const char* name;
        Value dictionary;
        CGRect rect;
    };
    Value noVertices = Value::dictionary({ { "vertexCount", 0 } });
    // The count and the number of vertices agree; only the null x of the first vertex is wrong.
    Value nullCoordinate = Value::dictionary({ { "vertexCount", 3 },
        { "vertices",
            Value::array({ Value::dictionary({ { "x", Value() }, { "y", 1 } }),
                Value::dictionary({ { "x", 1 }, { "y", 1 } }), Value::dictionary({ { "x", 2 }, { "y", 1 } }) }) } });
    Value tooFewVertices
        = Value::dictionary({ { "vertexCount", 5 }, { "vertices", vertexList({ { 0, 0 }, { 1, 1 } }) } });
    // 4e9 still fits an unsigned 32-bit number, so converting it does not reject it; the count has
    // to be held against the one vertex that is there.
    Value hugeCount = Value::dictionary({ { "vertexCount", 4e9 }, { "vertices", vertexList({ { 0, 0 } }) } });
    // Count and list agree here too, but a triangle needs three vertices.
    Value twoVertices = Value::dictionary({ { "vertexCount", 2 }, { "vertices", vertexList({ { 0, 0 }, { 1, 1 } }) } });
    // Starts from the intact quad and takes over its vertices, so the index 700 is the only fault.
    Value badIndex = quadDictionary();
    badIndex = Value::dictionary({ { "vertexCount", 4 }, { "vertices", badIndex["vertices"] },
        { "indices", Value::array({ 0, 1, 2, 3, 2, 700 }) } });
    const Case cases[] = {
        { "vertex count 0", noVertices, box },
        { "null coordinate", nullCoordinate, box },
        { "fewer vertices than the count", tooFewVertices, box },
        { "absurd vertex count", hugeCount, box },
        { "no triangle", twoVertices, box },
        { "index beyond the vertices", badIndex, box },
        { "frame without width", quadDictionary(), CGRectMake(0, 0, 0, 10) },
        { "frame without height", quadDictionary(), CGRectMake(0, 0, 20, 0) },
        { "not a dictionary", Value::array({ 1 }), box },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(LGShape::shapeWithDictionary_rect_scale(c.dictionary, c.rect, 1)) << c.name;
}

TEST_F(LGShapeTest, UpdateBoundingBoxRescalesOnlyOnANewSize)
{
    const CGPoint points[4] = { { 0, 50 }, { 0, 0 }, { 100, 50 }, { 100, 0 } };
    auto shape = makeRef<LGShape>();
    shape->initWithPoints_capacity_rect(points, 4, CGRectMake(0, 0, 100, 50));

    // Only a change of size triggers the update. The new origin (7, 7) is ignored along with the
    // rest.
    shape->updateBoundingBox(CGRectMake(7, 7, 100, 50));
    EXPECT_EQ(shape->boundingBox().origin, CGPointZero) << "same size: not even the origin moves";

    // Width and height scale separately, by 200 / 100 = 2 and 50 / 50 = 1, so the vertex (100, 50)
    // moves to (200, 50).
    shape->updateBoundingBox(CGRectMake(0, 0, 200, 50));
    EXPECT_EQ(shape->vertices()[0], (CGPoint { 0, 50 }));
    EXPECT_EQ(shape->vertices()[2], (CGPoint { 200, 50 }));
    EXPECT_EQ(shape->vertices()[3], (CGPoint { 200, 0 }));

    // A box without area gives no ratio: the vertices keep finite places.
    auto flat = makeRef<LGShape>();
    flat->initWithPoints_capacity_rect(points, 4, CGRectMake(0, 0, 0, 0));
    // Going from 0 to 10 would mean dividing by zero, and the infinite or NaN result would stay in
    // the vertices for good.
    flat->updateBoundingBox(CGRectMake(0, 0, 10, 10));
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(flat->vertices()[i].x) && std::isfinite(flat->vertices()[i].y)) << i;
}

TEST_F(LGShapeTest, TextureCoordinatesRunDownwardsAndHonourPadding)
{
    g_ccContentScaleFactor = 2;
    // At scale 2 these become (0, 0), (20, 10) and (40, 20) in a box of 40 by 20 pixels. Texture
    // rows count from the top, so y turns into 20 - y: 20 for the first point, 10 for the second,
    // 0 for the third.
    const CGPoint points[3] = { { 0, 0 }, { 10, 5 }, { 20, 10 } };
    auto shape = makeRef<LGShape>();
    shape->initWithPoints_capacity_rect(points, 3, CGRectMake(0, 0, 20, 10));
    // Vertices are in pixels: (20, 10) and a 20-pixel-high box.
    EXPECT_EQ(shape->textureCoordinates()[1], (CGPoint { 20, 10 }));
    EXPECT_EQ(shape->textureCoordinates()[0], (CGPoint { 0, 20 }));

    // Two points on each side are 4 pixels, so the coordinates run from 4 to 36 instead of 0 to
    // 40: the last point gives 40 x 0.8 + 4 = 36. The vertical padding is zero and y stays as it
    // was.
    shape->setTexturePadding({ 0, 2, 0, 2 });
    shape->updateTextureCoordinates();
    // x shrunk by 1 - 4 / 20 = 0.8 and shifted by 2 points = 4 pixels.
    EXPECT_FLOAT_EQ(shape->textureCoordinates()[2].x, 40 * 0.8f + 4);
    EXPECT_FLOAT_EQ(shape->textureCoordinates()[2].y, 0);
}

TEST_F(LGShapeTest, CopyIsIndependent)
{
    Ref<LGShape> shape = LGShape::rectangleWithBounds(CGRectMake(0, 0, 10, 10));
    Ref<LGShape> copy = shape->copy();
    // Resizing rewrites the vertices in place. If the copy shared them with the original, the
    // original's corner would move to (20, 20) too.
    copy->updateBoundingBox(CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(shape->vertices()[2], (CGPoint { 10, 10 }));
    EXPECT_EQ(copy->vertices()[2], (CGPoint { 20, 20 }));
}

} // namespace
