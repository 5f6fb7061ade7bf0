// World sprites: colour through the colour transform, drawing tags and the frame
// data they take from their node key, texture coordinates of rotated and flipped
// frames, and shared shapes left alone when a sprite rescales its own.

#include "view/world/nodes/LGSprite.h"

#include "../render/WorldDrawingSupport.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGFrameData.h"

#include <gtest/gtest.h>

namespace {

using worldtest::solidTexture;
using worldtest::worldSprite;

// Builds world sprites from a plain white texture and checks the polygon each one hands to the
// renderer: its vertex colours, drawing info, shape and texture coordinates. Frames and frame data
// go into two shared caches under the same name, and a sprite finds both through its node key, so
// a test fills the caches before it makes the sprite. The fixture empties both caches around each
// test, since names such as "tree" return with different data. The last test goes through a batch
// pool instead, where flags on the nodes decide what is transformed and counted.
class LGSpriteTest : public worldtest::WorldGLTest<16> {
protected:
    void SetUp() override
    {
        WorldGLTest::SetUp();
        // The caches are process-wide, so entries left by an earlier test would answer for keys
        // that a test here expects to be absent, such as "nowhere".
        LGFrameDataCache::resetSharedCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        m_texture = solidTexture(64, 32, { 255, 255, 255, 255 });
    }
    void TearDown() override
    {
        // The caches are emptied before the base class tears down, so that the frames they hold on
        // the texture are not kept beyond the test.
        LGFrameDataCache::resetSharedCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        WorldGLTest::TearDown();
    }
    // The rectangle is in texture pixels, not points, and its size also serves as the frame's
    // original size with no offset, so the frame counts as untrimmed.
    void addFrame(const std::string& name, const CGRect& rectInPixels, bool rotated = false)
    {
        auto frame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            m_texture, rectInPixels, rotated, CGPointZero, rectInPixels.size);
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(frame, name);
    }
    void addFrameData(const char* json)
    {
        auto value = platform::parseJSON(json);
        // A fatal assertion leaves only this helper, not the test that called it. It does keep the
        // dereference below from touching a failed parse.
        ASSERT_TRUE(value);
        LGFrameDataCache::sharedCache()->addFramesFromFrameInfoArray(*value);
    }
    Ref<CCTexture2D> m_texture;
};

TEST_F(LGSpriteTest, OpacityPremultipliesTheVertexColour)
{
    auto sprite = worldSprite(m_texture, { 0, 0 });
    sprite->setOpacityModifyRGB(true);
    sprite->setColor({ 200, 100, 50 });
    sprite->setOpacity(128);
    // Each channel is scaled by opacity / 255: 200 * 128 / 255 is about 100.4 and is stored as
    // 100; in the same way 100 gives 50 and 50 gives 25. Alpha keeps the plain 128.
    for (const ccV3F_C4B_T2F& v : sprite->polygon().vertices) {
        EXPECT_EQ(v.colors.r, 100);
        EXPECT_EQ(v.colors.g, 50);
        EXPECT_EQ(v.colors.b, 25);
        EXPECT_EQ(v.colors.a, 128);
    }
    // The caller reads back what it set.
    EXPECT_EQ(sprite->colorTransform().colors.r, 200);
    // Turning the switch off must recompute the vertices at once from the colour as set, without
    // another setColor call. Had the scaled 100 been stored as the sprite's colour, 200 could not
    // come back.
    sprite->setOpacityModifyRGB(false);
    EXPECT_EQ(sprite->polygon().vertices[0].colors.r, 200);
}

TEST_F(LGSpriteTest, ContainersPassColourOnToTheirSprites)
{
    auto node = LGNode::node();
    auto inner = LGNode::node();
    auto sprite = worldSprite(m_texture, { 0, 0 });
    inner->addChild(sprite);
    node->addChild(inner);
    // The first four numbers are the colours and the last four the offsets, all different so that
    // a swapped channel shows. The call is made on the outer node, so the values have to pass
    // through the inner one to reach the sprite.
    node->setColorTransform(LGColorTransformMake(10, 20, 30, 255, 1, 2, 3, 4));
    EXPECT_EQ(sprite->polygon().vertices[0].colors.g, 20);
    EXPECT_EQ(sprite->colorTransform().colorOffsets.blue, 3);
    node->setOpacity(0);
    EXPECT_EQ(sprite->polygon().vertices[0].colors.a, 0);
}

TEST_F(LGSpriteTest, DrawingTagsAndDirectDrawingInfo)
{
    auto sprite = worldSprite(m_texture, { 0, 0 });
    EXPECT_EQ(sprite->drawingTag(), kLGDrawingTagDefault);
    // This is a copy of the table's entry, so the layer set on it does not reach other sprites
    // that use tag 3.
    LGDrawingInfo custom = LGDrawingInfoTable(3);
    custom.layer = 42;
    sprite->setDrawingInfo(custom);
    sprite->setDrawingTag(kLGDrawingTagDefault); // unchanged tag: the direct info stays
    EXPECT_EQ(sprite->drawingInfo().layer, 42);
    // A tag that differs from the current one loads its own table entry and replaces the direct
    // info, so layer 42 gives way to 250.
    sprite->setDrawingTag(11);
    EXPECT_EQ(sprite->drawingInfo().layer, 250);
}

// Frame data overrides only part of the drawing info. The tag supplies the layer and the blend
// switch, while the opaque, alpha test and depth test switches come from the key's "drawing"
// entry, where a switch that is not listed ends up off.
TEST_F(LGSpriteTest, NodeKeyTakesAnchorShapeAndSwitchesFromFrameData)
{
    addFrame("tree", CGRectMake(0, 0, 20, 10));
    addFrameData(R"([{"name": "tree", "anchorX": 0.5, "anchorY": 0.1, "width": 20, "height": 10,
        "drawing": {"opaque": 1},
        "shape": {"vertexCount": 3, "vertices": [{"x": 0, "y": 0}, {"x": 20, "y": 0}, {"x": 10, "y": 10}],
                  "indexCount": 3, "indices": [0, 1, 2]}}])");
    Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey("tree");
    sprite->setDrawingTag(4); // layer 10, blending, no tests
    // "bush" has neither frame nor frame data here. Going through it makes the second "tree" a
    // real change of key, so the data has to be applied again on top of the tag set in between.
    sprite->setNodeKey("bush");
    sprite->setNodeKey("tree");
    EXPECT_EQ(sprite->nodeKey(), "tree");
    EXPECT_EQ(sprite->anchorPoint(), (CGPoint { 0.5f, 0.1f }));
    ASSERT_TRUE(sprite->shape());
    EXPECT_EQ(sprite->shape()->vertexCount(), 3u);
    EXPECT_EQ(sprite->polygon().indices.size(), 3u);
    const LGDrawingInfo& info = sprite->drawingInfo();
    EXPECT_TRUE(info.opaque);
    EXPECT_FALSE(info.alphaTest);
    EXPECT_FALSE(info.depthTest);
    EXPECT_TRUE(info.blend) << "the tag's blend switch and layer stay";
    EXPECT_EQ(info.layer, 10);
}

// A sprite that changes key must not keep the outline of the previous one, or the new picture
// would be cut to the old triangle. Each key therefore starts from "tree" with its three vertices
// and must end with a four-vertex box.
TEST_F(LGSpriteTest, KeyWithoutAShapeDrawsItsWholeBox)
{
    addFrame("tree", CGRectMake(0, 0, 20, 10));
    addFrame("crate", CGRectMake(20, 0, 20, 10));
    addFrame("plain", CGRectMake(40, 0, 20, 10));
    addFrameData(R"([{"name": "tree", "width": 20, "height": 10,
        "shape": {"vertexCount": 3, "vertices": [{"x": 0, "y": 0}, {"x": 20, "y": 0}, {"x": 10, "y": 10}],
                  "indices": [0, 1, 2]}},
        {"name": "crate", "width": 20, "height": 10}])");
    // Frame data without a shape, a frame without frame data, a key with neither.
    for (const char* key : { "crate", "plain", "nowhere" }) {
        Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey("tree");
        ASSERT_EQ(sprite->shape()->vertexCount(), 3u);
        sprite->setNodeKey(key);
        ASSERT_TRUE(sprite->shape()) << key;
        ASSERT_EQ(sprite->shape()->vertexCount(), 4u) << key;
        const CGPoint* v = sprite->shape()->vertices();
        // Vertex 0 is the top left corner and vertex 3 the bottom right, with y pointing up. For
        // "nowhere" no frame supplies a size, and the box is still 20 x 10, as it was for the
        // tree.
        EXPECT_EQ(v[0], (CGPoint { 0, 10 })) << key;
        EXPECT_EQ(v[3], (CGPoint { 20, 0 })) << key;
        // The two triangles share the edge between vertices 1 and 2, the box's other diagonal.
        const std::vector<uint16_t> quad = { 0, 1, 2, 3, 2, 1 };
        EXPECT_EQ(sprite->polygon().indices, quad) << key;
        // Going back must find the triangle again, which shows that the box did not overwrite the
        // shape held in the cache for "tree".
        sprite->setNodeKey("tree");
        EXPECT_EQ(sprite->shape()->vertexCount(), 3u) << key;
    }
}

TEST_F(LGSpriteTest, RescalingASharedShapeLeavesTheCachedOneAlone)
{
    // The frame is twice the 20 x 10 size given in the frame data, so the shape has to be scaled
    // by 2 to cover it.
    addFrame("big", CGRectMake(0, 0, 40, 20));
    addFrameData(R"([{"name": "big", "width": 20, "height": 10,
        "shape": {"vertexCount": 3, "vertices": [{"x": 0, "y": 0}, {"x": 20, "y": 0}, {"x": 10, "y": 10}],
                  "indices": [0, 1, 2]}}])");
    Ref<LGSprite> first = LGSprite::spriteWithNodeKey("big");
    Ref<LGSprite> second = LGSprite::spriteWithNodeKey("big");
    LGShape* cached = LGFrameDataCache::sharedCache()->frameDataForKey("big")->shape();
    // Read after both sprites exist: a rescale done in place would already have turned these 20 x
    // 10 bounds into 40 x 20.
    EXPECT_EQ(cached->boundingBox().size, (CGSize { 20, 10 }));
    EXPECT_EQ(cached->vertices()[1], (CGPoint { 20, 0 }));
    // Each sprite shows the 40 x 20 frame over its own rescaled copy.
    EXPECT_NE(first->shape(), cached);
    EXPECT_NE(first->shape(), second->shape());
    EXPECT_EQ(first->shape()->vertices()[1], (CGPoint { 40, 0 }));
}

TEST_F(LGSpriteTest, AShapeReadAtOneScreenScaleIsDrawnAtTheScaleInUse)
{
    // The game reads its frame data before the textures choose the screen's scale: a
    // shape takes the pixels of the scale its sprite is drawn at, whatever it was read at.
    struct Case {
        float readAt, drawnAt;
    };
    for (const Case c : { Case { 1, 2 }, Case { 2, 1 }, Case { 2, 2 } }) {
        // Each case reads "tri" anew. Without the reset, a shape read at the previous case's scale
        // could answer for this one.
        LGFrameDataCache::resetSharedCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        // The scale in force while the JSON is read fixes the cached shape's pixels: the corner at
        // x = 20 is stored as 20 at scale 1 and as 40 at scale 2.
        g_ccContentScaleFactor = c.readAt;
        addFrameData(R"([{"name": "tri", "width": 20, "height": 10,
            "shape": {"vertexCount": 3, "vertices": [{"x": 0, "y": 0}, {"x": 20, "y": 0}, {"x": 10, "y": 10}],
                      "indices": [0, 1, 2]}}])");
        g_ccContentScaleFactor = c.drawnAt;
        const float d = c.drawnAt;
        // The frame's pixels follow the drawing scale. At 2 it covers 40 x 20 from (8, 4), ending
        // at (48, 24), still inside the 64 x 32 texture.
        addFrame("tri", CGRectMake(8, 4, 20 * d, 10 * d));
        Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey("tri");
        const std::string label = std::to_string(int(c.readAt)) + " -> " + std::to_string(int(d));
        ASSERT_EQ(sprite->shape()->vertexCount(), 3u) << label;
        const CGPoint* v = sprite->shape()->vertices();
        EXPECT_EQ(v[1], (CGPoint { 20 * d, 0 })) << label;
        EXPECT_EQ(v[2], (CGPoint { 10 * d, 10 * d })) << label;
        // The texels under the triangle: its right corner at the frame's bottom right, its
        // top at the middle of the frame's top (the texture's rows run downwards).
        const std::vector<ccV3F_C4B_T2F>& drawn = sprite->polygon().vertices;
        // At a drawing scale of 2 the right corner lands on u = 48 / 64 = 0.75 and v = 24 / 32 =
        // 0.75, and the top on u = 28 / 64 = 0.4375 and v = 0.125.
        EXPECT_FLOAT_EQ(drawn[1].texCoords.u, (8 + 20 * d) / 64) << label;
        EXPECT_FLOAT_EQ(drawn[1].texCoords.v, (4 + 10 * d) / 32) << label;
        EXPECT_FLOAT_EQ(drawn[2].texCoords.u, (8 + 10 * d) / 64) << label;
        EXPECT_FLOAT_EQ(drawn[2].texCoords.v, 4 / 32.f) << label;
        // The frame data's own shape stays as it was read.
        LGShape* cached = LGFrameDataCache::sharedCache()->frameDataForKey("tri")->shape();
        EXPECT_EQ(cached->vertices()[1], (CGPoint { 20 * c.readAt, 0 })) << label;
    }
}

TEST_F(LGSpriteTest, MissingFrameIsLoggedAndTheSpriteStillMade)
{
    Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey("nowhere");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->nodeKey(), "nowhere");
    // Texture id 0 means that no texture is bound to the sprite, though it keeps the key it was
    // asked for.
    EXPECT_EQ(sprite->textureId(), 0u);
}

TEST_F(LGSpriteTest, TextureCoordinatesOfRotatedAndFlippedFrames)
{
    // Frame at (8, 4) of a 64 x 32 texture, 16 x 8 pixels.
    const CGRect rect = CGRectMake(8, 4, 16, 8);
    struct Case {
        const char* name;
        bool rotated, flipX, flipY;
        float s, t; // of the top-left vertex, shape texture coordinate (0, 0)
    };
    // A rotated frame lies on its side in the texture, so its 16 x 8 pixels take up 8 columns and
    // 16 rows. The picture's top left corner is then the region's top right one, at u = (8 + 8) /
    // 64 = 0.25. Flipping both axes moves the corner to the opposite end of the frame, (24, 12) in
    // pixels.
    const Case cases[] = {
        { "plain", false, false, false, 8 / 64.f, 4 / 32.f },
        { "flipped on one axis maps as plain", false, true, false, 8 / 64.f, 4 / 32.f },
        { "flipped on both axes", false, true, true, (8 + 16) / 64.f, (4 + 8) / 32.f },
        { "rotated", true, false, false, (8 + 8) / 64.f, 4 / 32.f },
    };
    for (const Case& c : cases) {
        auto frame = CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            m_texture, rect, c.rotated, CGPointZero, rect.size);
        // The flips belong to the frame, not to the sprite, and are set before the sprite takes
        // the frame over.
        frame->setFlipX(c.flipX);
        frame->setFlipY(c.flipY);
        auto sprite = worldSprite(m_texture, { 0, 0 });
        sprite->setDisplayFrame(*frame);
        // Vertex 0 of a rectangle shape is its top-left corner: texture coordinate (0, 0).
        const ccTex2F& tex = sprite->polygon().vertices[0].texCoords;
        EXPECT_FLOAT_EQ(tex.u, c.s) << c.name;
        EXPECT_FLOAT_EQ(tex.v, c.t) << c.name;
    }
}

TEST_F(LGSpriteTest, CulledSpritesAndTheirChildrenAreNotTransformed)
{
    auto pool = LGBatchPool::pool();
    auto parent = worldSprite(m_texture, { 0, 0 });
    auto child = worldSprite(m_texture, { 1, 1 });
    parent->addChild(child);
    pool->addChild(parent);
    pool->visit();
    EXPECT_EQ(pool->nodeCount(), 2u);

    parent->setFlag_mask_recursive(kLGCullingEnabled, kLGCullingMask, true);
    // Moving a culled sprite only marks it dirty. The visit skips it and leaves the mark, and its
    // transform keeps the 0 from the first visit.
    parent->setPosition({ 5, 5 });
    pool->visit();
    EXPECT_EQ(pool->nodeCount(), 0u);
    EXPECT_EQ(parent->globalTransform().tx, 0) << "not transformed while culled";
    EXPECT_TRUE(parent->dirty());

    // Once the nodes are no longer culled, the mark that survived makes the next visit apply the
    // move, so tx becomes 5 and the child is counted again.
    parent->setFlag_mask_recursive(kLGCullingMask, kLGCullingMask, true);
    pool->visit();
    EXPECT_EQ(pool->nodeCount(), 2u);
    EXPECT_EQ(parent->globalTransform().tx, 5);
    EXPECT_FALSE(parent->dirty());
}

} // namespace
