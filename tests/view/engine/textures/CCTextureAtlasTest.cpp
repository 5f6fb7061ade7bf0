/*
 * Checks that a quad atlas keeps its quads in order through inserts, moves, removals and resizes,
 * refuses edits that are out of range, and sends changed quads to the GPU when they are drawn. The
 * order cases tag quads with a number and read the numbers back from the atlas, so they need no
 * pixels. The drawing cases render coloured quads into a 16 x 8 canvas and compare single pixels.
 * The fixture owns that canvas and purges the shared texture cache after each case.
 */
#include "view/engine/textures/CCTextureAtlas.h"

#include "platform/graphics/Image.h"
#include "view/engine/nodes/CCAtlasNode.h"
#include "view/engine/textures/CCTextureCache.h"

#include "support/CanvasTestSupport.h"
#include "support/SpriteTestSupport.h"
#include "support/TextureTestSupport.h"

#include <vector>

namespace {

// A quad told apart by its number (in the top-left vertex's x).
ccV3F_C4B_T2F_Quad numbered(float n)
{
    // Value-initialised, so the fields other than the tag are zero.
    ccV3F_C4B_T2F_Quad quad {};
    quad.tl.vertices.x = n;
    return quad;
}

// Walks only the first totalQuads() entries, so spare capacity stays out of the result and a
// comparison checks the count as well as the order.
std::vector<float> numbers(const CCTextureAtlas& atlas)
{
    std::vector<float> out;
    for (uint32_t i = 0; i < atlas.totalQuads(); ++i)
        out.push_back(atlas.quadsForReading()[i].tl.vertices.x);
    return out;
}

// Each quad goes in at the current end, which gives the numbers 0 to count - 1 in order. The count
// must not exceed the capacity, because inserting into a full atlas throws.
Ref<CCTextureAtlas> atlasOf(uint32_t capacity, uint32_t count)
{
    Ref<CCTextureAtlas> atlas = CCTextureAtlas::textureAtlasWithTexture_capacity(textureWithPixels(2, 2), capacity);
    for (uint32_t i = 0; i < count; ++i)
        atlas->insertQuad_atIndex(numbered(float(i)), i);
    return atlas;
}

// A quad over pixels x0..x1 of the full height, in one colour.
ccV3F_C4B_T2F_Quad solid(float x0, float x1, float height, ccColor4B color)
{
    ccV3F_C4B_T2F_Quad quad {};
    quad.tl = { { x0, height, 0 }, color, { 0, 0 } };
    quad.bl = { { x0, 0, 0 }, color, { 0, 1 } };
    quad.tr = { { x1, height, 0 }, color, { 1, 0 } };
    quad.br = { { x1, 0, 0 }, color, { 1, 1 } };
    return quad;
}

class Engine_CCTextureAtlas : public ::testing::Test {
protected:
    // Runs before the canvas member is destroyed, so the cache is purged while the canvas still
    // exists.
    void TearDown() override { CCTextureCache::purgeSharedTextureCache(); }
    TestCanvas canvas { 16, 8 };
};

} // namespace

TEST_F(Engine_CCTextureAtlas, EditingKeepsQuadsInOrder)
{
    Ref<CCTextureAtlas> atlas = atlasOf(10, 5);
    ccV3F_C4B_T2F_Quad added[] = { numbered(10), numbered(11) };
    atlas->insertQuads_atIndex_amount(added, 1, 2);
    EXPECT_EQ(numbers(*atlas), (std::vector<float> { 0, 10, 11, 1, 2, 3, 4 }));

    Ref<CCTextureAtlas> moved = atlasOf(10, 6);
    moved->insertQuadsFromIndex_amount_atIndex(3, 2, 1);
    EXPECT_EQ(numbers(*moved), (std::vector<float> { 0, 3, 4, 1, 2, 5 }));
    // The destination counts places after the block has been lifted out: taking 3, 4 from 0, 3, 4,
    // 1, 2, 5 leaves 0, 1, 2, 5, and index 3 there restores the original order.
    moved->insertQuadsFromIndex_amount_atIndex(1, 2, 3);
    EXPECT_EQ(numbers(*moved), (std::vector<float> { 0, 1, 2, 3, 4, 5 }));
    moved->insertQuadFromIndex_atIndex(0, 5);
    EXPECT_EQ(numbers(*moved), (std::vector<float> { 1, 2, 3, 4, 5, 0 }));
    moved->removeQuadsAtIndex_amount(1, 3);
    EXPECT_EQ(numbers(*moved), (std::vector<float> { 1, 5, 0 }));

    Ref<CCTextureAtlas> sparse = atlasOf(10, 4);
    // Writing beyond the last used quad raises the total to index + 1, here from 4 to 10.
    sparse->updateQuad_atIndex(numbered(9), 9);
    EXPECT_EQ(sparse->totalQuads(), 10u);

    Ref<CCTextureAtlas> shrunk = atlasOf(10, 6);
    ASSERT_TRUE(shrunk->resizeCapacity(4));
    EXPECT_EQ(shrunk->capacity(), 4u);
    EXPECT_EQ(numbers(*shrunk), (std::vector<float> { 0, 1, 2, 3 }));
    // Element 23 is the last of the six indices of quad 3. Its value is 13 because that quad's
    // four vertices start at 4 * 3 = 12.
    EXPECT_EQ(shrunk->indices()[6 * 3 + 5], 13) << "indices recomputed for the new capacity";
}

TEST_F(Engine_CCTextureAtlas, OutOfRangeEditsAreProgrammingErrors)
{
    Ref<CCTextureAtlas> atlas = atlasOf(4, 4);
    EXPECT_THROW(atlas->insertQuad_atIndex(numbered(0), 0), std::exception) << "full";
    EXPECT_THROW(atlas->updateQuad_atIndex(numbered(0), 4), std::exception);
    EXPECT_THROW(atlas->removeQuadAtIndex(4), std::exception);
    // Starts on a valid quad but ends at 3 + 2 = 5, past the 4 in use. The move below fails the
    // same way at its destination.
    EXPECT_THROW(atlas->removeQuadsAtIndex_amount(3, 2), std::exception);
    EXPECT_THROW(atlas->insertQuadsFromIndex_amount_atIndex(0, 2, 3), std::exception);
}

TEST_F(Engine_CCTextureAtlas, DrawingPartOfTheAtlasKeepsTheRestMarkedForUpload)
{
    Ref<CCTexture2D> white = textureWithPixels(2, 2, { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF });
    Ref<CCTextureAtlas> atlas = CCTextureAtlas::textureAtlasWithTexture_capacity(white, 2);
    atlas->updateQuad_atIndex(solid(0, 8, 8, { 0, 0, 255, 255 }), 0);
    atlas->updateQuad_atIndex(solid(8, 16, 8, { 0, 0, 255, 255 }), 1);
    atlas->drawQuads(); // both uploaded in blue
    EXPECT_FALSE(atlas->dirty());

    atlas->updateQuad_atIndex(solid(0, 8, 8, { 255, 0, 0, 255 }), 0);
    atlas->updateQuad_atIndex(solid(8, 16, 8, { 0, 255, 0, 255 }), 1);
    canvas.clear();
    atlas->drawNumberOfQuads_fromIndex(1, 0); // uploads quad 0 only
    EXPECT_TRUE(atlas->dirty()) << "quad 1 changed and was not uploaded";
    atlas->drawNumberOfQuads_fromIndex(1, 1);
    EXPECT_FALSE(atlas->dirty());

    std::vector<uint8_t> pixels = canvas.pixels();
    // Four bytes per pixel and 16 pixels per row: both samples lie in row 4, at columns 2 and 12,
    // each well inside its own quad.
    size_t left = (4 * 16 + 2) * 4, right = (4 * 16 + 12) * 4;
    EXPECT_EQ(
        std::vector<uint8_t>(pixels.begin() + left, pixels.begin() + left + 3), (std::vector<uint8_t> { 255, 0, 0 }));
    EXPECT_EQ(
        std::vector<uint8_t>(pixels.begin() + right, pixels.begin() + right + 3), (std::vector<uint8_t> { 0, 255, 0 }))
        << "the second quad shows its new colour, not the one uploaded before";
}

TEST_F(Engine_CCTextureAtlas, AtlasNodeDrawsItsQuadsInOneColour)
{
    std::vector<uint8_t> white(16 * 8 * 4, 255);
    platform::Image image(16, 8, white);
    auto png = image.pngData();
    ASSERT_TRUE(png);
    std::string path = std::string(std::getenv("QUILLVALE_HOME")) + "/cells.png";
    writeTestFile(path, *png);
    Ref<CCAtlasNode> node = CCAtlasNode::atlasWithTileFile_tileWidth_tileHeight_itemsToRender(path, 8, 8, 2);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->itemsPerRow(), 2u);
    EXPECT_EQ(node->itemsPerColumn(), 1u);
    EXPECT_THROW(node->updateAtlasValues(), platform::NamedException) << "the base shows nothing of its own";

    node->setOpacityModifyRGB(true);
    node->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA }); // premultiplied: the colour is drawn as it is
    node->setColor(ccc3(255, 255, 255));
    node->setOpacity(128);
    EXPECT_EQ(node->color(), ccc3(255, 255, 255)) << "the colour as set";
    // The quad's own colour is zero throughout, so the grey expected below has to come from the
    // node: 255 * 128 / 255 = 128.
    node->textureAtlas()->updateQuad_atIndex(solid(0, 16, 8, { 0, 0, 0, 0 }), 0);
    canvas.clear();
    node->visit();
    std::vector<uint8_t> pixels = canvas.pixels();
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * 20, pixels.begin() + 4 * 20 + 3),
        (std::vector<uint8_t> { 128, 128, 128 }))
        << "drawn with the opacity multiplied into the colour";
}
