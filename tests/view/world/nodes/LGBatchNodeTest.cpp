// The polygon batch node: slots in drawing order, one draw call for the atlas,
// its GL switches, and the standard blend function back after another one.

#include "view/world/nodes/LGBatchNode.h"

#include "../render/WorldDrawingSupport.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/nodes/LGTextureAtlas.h"

#include <gtest/gtest.h>

namespace {

using worldtest::solidTexture;
using worldtest::worldSprite;

class LGBatchNodeTest : public worldtest::WorldGLTest<16> { };

TEST_F(LGBatchNodeTest, EmptyNodeDrawsNothingAndLeavesGLAlone)
{
    auto texture = solidTexture(4, 4, { 255, 0, 0, 255 });
    auto node = LGBatchNode::batchNodeWithTexture_capacity(texture, 2);
    ASSERT_TRUE(node);
    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    uint64_t before = LGTextureAtlas::drawCallCount();
    node->visit();
    EXPECT_EQ(LGTextureAtlas::drawCallCount(), before);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
}

TEST_F(LGBatchNodeTest, SpritesTakeSlotsInOrderAndDrawInOneCall)
{
    auto red = solidTexture(4, 4, { 255, 0, 0, 255 });
    auto node = LGBatchNode::batchNodeWithTexture_capacity(red, 1);
    auto a = worldSprite(red, { 0, 0 });
    auto b = worldSprite(red, { 4, 0 });
    auto c = worldSprite(red, { 8, 0 });
    node->addChild_z(a, 0);
    node->addChild_z(c, 2);
    node->addChild_z(b, 1); // goes between a and c
    EXPECT_EQ(a->atlasIndex(), 0u);
    EXPECT_EQ(b->atlasIndex(), 1u);
    EXPECT_EQ(c->atlasIndex(), 2u);
    EXPECT_EQ(node->textureAtlas()->totalPolygons(), 3u);
    EXPECT_GE(node->textureAtlas()->capacity(), 3u) << "capacity doubles when full";

    node->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
    uint64_t before = LGTextureAtlas::drawCallCount();
    node->visit();
    EXPECT_EQ(LGTextureAtlas::drawCallCount() - before, 1u);
    for (uint32_t x : { 1u, 5u, 9u })
        EXPECT_EQ(pixel(x, 1)[0], 255) << x;
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    node->removeChild_cleanup(b, true);
    EXPECT_EQ(c->atlasIndex(), 1u);
    EXPECT_EQ(b->batchNode(), nullptr);
    EXPECT_EQ(node->textureAtlas()->totalPolygons(), 2u);

    // A sprite's child draws right after it.
    auto d = worldSprite(red, { 0, 4 });
    a->addChild_z(d, 1);
    EXPECT_EQ(d->atlasIndex(), 1u);
    EXPECT_EQ(c->atlasIndex(), 2u);
    EXPECT_EQ(d->batchNode(), node.get());
}

// A z change takes effect in the slots at the next visit, also between polygons of
// different vertex counts, and for a sprite's children.
TEST_F(LGBatchNodeTest, ZOrderChangesReorderTheSlotsAtTheNextVisit)
{
    auto white = solidTexture(8, 8, { 255, 255, 255, 255 });
    auto node = LGBatchNode::batchNodeWithTexture_capacity(white, 4);
    // A pentagon: five vertices where the rectangle has four.
    const CGPoint corners[] = { { 0, 0 }, { 8, 0 }, { 8, 6 }, { 4, 8 }, { 0, 6 } };
    const uint16_t fan[] = { 0, 1, 2, 0, 2, 3, 0, 3, 4 };
    auto pentagon = makeRef<LGShape>();
    pentagon->initWithPoints_indices_vertexCount_rect(corners, fan, 5, CGRectMake(0, 0, 8, 8));
    auto red = worldSprite(white, { 0, 0 }, 0, pentagon);
    auto green = worldSprite(white, { 0, 0 });
    red->setColor(ccc3(255, 0, 0));
    green->setColor(ccc3(0, 255, 0));
    node->addChild_z(red, 0);
    node->addChild_z(green, 1);
    ASSERT_NE(red->polygon().vertices.size(), green->polygon().vertices.size());
    node->visit();
    EXPECT_EQ(pixel(4, 4)[1], 255) << "green is drawn last";

    node->reorderChild_z(red, 2);
    EXPECT_EQ(red->atlasIndex(), 0u) << "not at once";
    clearFrame();
    node->visit();
    EXPECT_EQ(green->atlasIndex(), 0u);
    EXPECT_EQ(red->atlasIndex(), 1u);
    EXPECT_EQ(node->descendants()->objectAtIndex(1), red.get());
    // Each slot holds its own sprite's polygon: the two overlap on screen, so a slot
    // left with the other sprite's polygon would not show in a pixel.
    const LGTextureAtlas& atlas = *node->textureAtlas();
    auto slotColor = [&](uint32_t slot) { return atlas.vertices()[atlas.firstVertexOfPolygon(slot)].colors; };
    EXPECT_EQ(atlas.vertexCountOfPolygon(0), uint32_t(green->polygon().vertices.size()));
    EXPECT_EQ(atlas.vertexCountOfPolygon(1), uint32_t(red->polygon().vertices.size()));
    EXPECT_EQ(slotColor(0).g, 255);
    EXPECT_EQ(slotColor(0).r, 0);
    EXPECT_EQ(slotColor(1).r, 255);
    EXPECT_EQ(slotColor(1).g, 0);
    EXPECT_EQ(pixel(4, 4)[0], 255) << "red is drawn last";
    EXPECT_EQ(pixel(4, 4)[1], 0);

    // A child of negative z moves before its parent.
    auto blue = worldSprite(white, { 0, 0 });
    blue->setColor(ccc3(0, 0, 255));
    red->addChild_z(blue, 1);
    EXPECT_EQ(blue->atlasIndex(), 2u);
    red->reorderChild_z(blue, -1);
    clearFrame();
    node->visit();
    EXPECT_EQ(blue->atlasIndex(), 1u);
    EXPECT_EQ(red->atlasIndex(), 2u);
    EXPECT_EQ(pixel(4, 4)[0], 255) << "red over blue";
    EXPECT_EQ(slotColor(0).g, 255);
    EXPECT_EQ(slotColor(1).b, 255);
    EXPECT_EQ(slotColor(1).r, 0);
    EXPECT_EQ(slotColor(2).r, 255);
    EXPECT_EQ(atlas.vertexCountOfPolygon(2), uint32_t(red->polygon().vertices.size()));
    EXPECT_EQ(node->textureAtlas()->totalPolygons(), 3u);
}

TEST_F(LGBatchNodeTest, SpritesOfAnotherTextureAreRefused)
{
    auto red = solidTexture(4, 4, { 255, 0, 0, 255 });
    auto blue = solidTexture(4, 4, { 0, 0, 255, 255 });
    auto node = LGBatchNode::batchNodeWithTexture_capacity(red, 2);
    auto own = worldSprite(red, { 0, 0 });
    node->addChild_z(own, 0);
    EXPECT_THROW(node->addChild_z(worldSprite(blue, { 4, 0 }), 0), std::exception);
    EXPECT_THROW(own->addChild_z(worldSprite(blue, { 4, 0 }), 0), std::exception);
    EXPECT_EQ(node->textureAtlas()->totalPolygons(), 1u);
}

// The engine node's own atlas is the polygon atlas, so the engine's texture and atlas
// calls, made through the engine node, reach what draws.
TEST_F(LGBatchNodeTest, TheEngineNodeHoldsThePolygonAtlas)
{
    auto red = solidTexture(4, 4, { 255, 0, 0, 255 });
    auto green = solidTexture(4, 4, { 0, 255, 0, 255 });
    auto node = LGBatchNode::batchNodeWithTexture_capacity(red, 2);
    CCSpriteBatchNode& engineNode = *node;
    EXPECT_EQ(engineNode.textureAtlas(), static_cast<CCTextureAtlas*>(node->textureAtlas()));

    engineNode.setTexture(green);
    EXPECT_EQ(node->textureAtlas()->texture(), green.get());
    EXPECT_EQ(engineNode.texture(), green.get());
    node->addChild_z(worldSprite(green, { 0, 0 }), 0);
    node->visit();
    EXPECT_EQ(pixel(1, 1), (std::array<uint8_t, 4> { 0, 255, 0, 255 })) << "drawn with the new texture";
    EXPECT_THROW(node->addChild_z(worldSprite(red, { 4, 0 }), 0), std::exception) << "the old texture is gone";
}

} // namespace
