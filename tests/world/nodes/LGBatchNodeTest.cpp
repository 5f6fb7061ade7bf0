// The polygon batch node: slots in drawing order, one draw call for the atlas,
// its GL switches, and the standard blend function back after another one.

#include "world/nodes/LGBatchNode.h"

#include "../render/WorldDrawingSupport.h"
#include "world/nodes/LGTextureAtlas.h"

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
    // Both switches are flipped from the state the last two lines put back, so an empty visit that
    // turned blending on or the alpha test off would fail the checks.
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
    // A capacity of 1 makes the atlas grow while the three sprites go in.
    auto node = LGBatchNode::batchNodeWithTexture_capacity(red, 1);
    auto a = worldSprite(red, { 0, 0 });
    auto b = worldSprite(red, { 4, 0 });
    auto c = worldSprite(red, { 8, 0 });
    // The z values arrive as 0, 2, 1: c first takes slot 1 and moves to 2 when b is inserted, so
    // slots must follow z and not the order of the calls.
    node->addChild_z(a, 0);
    node->addChild_z(c, 2);
    node->addChild_z(b, 1); // goes between a and c
    EXPECT_EQ(a->atlasIndex(), 0u);
    EXPECT_EQ(b->atlasIndex(), 1u);
    EXPECT_EQ(c->atlasIndex(), 2u);
    EXPECT_EQ(node->polygonAtlas()->totalPolygons(), 3u);
    EXPECT_GE(node->polygonAtlas()->capacity(), 3u) << "capacity doubles when full";

    // Differs from the blend function checked below, which can then be found only if the visit
    // sets it again.
    node->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
    uint64_t before = LGTextureAtlas::drawCallCount();
    node->visit();
    EXPECT_EQ(LGTextureAtlas::drawCallCount() - before, 1u);
    // The sprites are 4 wide and 4 apart, so these pixels sample each of them once.
    for (uint32_t x : { 1u, 5u, 9u })
        EXPECT_EQ(pixel(x, 1)[0], 255) << x;
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    // Removing the middle sprite closes the gap: c moves from slot 2 to 1.
    node->removeChild_cleanup(b, true);
    EXPECT_EQ(c->atlasIndex(), 1u);
    EXPECT_EQ(b->batchNode(), nullptr);
    EXPECT_EQ(node->polygonAtlas()->totalPolygons(), 2u);

    // A sprite's child draws right after it.
    auto d = worldSprite(red, { 0, 4 });
    // Though added to a and not to the node, d joins the same batch: it takes slot 1 behind its
    // parent in slot 0 and pushes c back to 2.
    a->addChild_z(d, 1);
    EXPECT_EQ(d->atlasIndex(), 1u);
    EXPECT_EQ(c->atlasIndex(), 2u);
    EXPECT_EQ(d->batchNode(), node.get());
}

} // namespace
