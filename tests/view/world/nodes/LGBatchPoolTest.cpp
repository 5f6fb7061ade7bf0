// The batch pool on a real GL context: what it collects, how it sorts and cuts
// batches, the GL state each batch gets, how its lists and atlases grow and
// rebuild, and what the frame shows.

#include "view/world/nodes/LGBatchPool.h"

#include "../render/WorldDrawingSupport.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/nodes/LGTextureAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using worldtest::solidTexture;
using worldtest::worldSprite;

// Sprites made from the 4 by 4 textures each cover a 4 by 4 square of the 32 by 32 frame, so one
// at (4, 0) touches one at (0, 0) without overlapping it. The pixel checks read one pixel in from
// a sprite's corner: pixel (1, 1) belongs to a sprite at the origin, pixel (9, 1) to one at (8,
// 0).
class LGBatchPoolTest : public worldtest::WorldGLTest<32> {
protected:
    void SetUp() override
    {
        WorldGLTest::SetUp();
        m_red = solidTexture(4, 4, { 255, 0, 0, 255 });
        m_blue = solidTexture(4, 4, { 0, 0, 255, 255 });
    }
    // Draws one frame and returns the draw calls it made.
    uint64_t drawFrame(LGBatchPool& pool)
    {
        // The counter is static and keeps running over all pools and tests, so just the difference
        // across the visit tells what this frame cost.
        uint64_t before = LGTextureAtlas::drawCallCount();
        pool.visit();
        return LGTextureAtlas::drawCallCount() - before;
    }
    // Reads the node list as the last visit sorted it, so a frame has to be drawn first. The list
    // is not cut into batches here; it is the plain drawing order from back to front.
    std::vector<LGPolygonSprite*> drawnOrder(const LGBatchPool& pool)
    {
        std::vector<LGPolygonSprite*> order;
        for (uint32_t i = 0; i < pool.nodeCount(); ++i)
            order.push_back(pool.nodeList()[i].node);
        return order;
    }
    // Red and blue share no colour channel, so a single pixel tells which of the two textures was
    // drawn there: channel 0 for red, channel 2 for blue.
    Ref<CCTexture2D> m_red;
    Ref<CCTexture2D> m_blue;
};

TEST_F(LGBatchPoolTest, ASpriteOfAnotherTextureSplitsABatch)
{
    auto pool = LGBatchPool::pool();
    pool->setSortMode(1); // layer and depth: textures do not group
    // Depths 1 and 3 leave room for a sprite at depth 2 to be slipped in between later.
    auto a = worldSprite(m_red, { 0, 0 }, 1);
    auto b = worldSprite(m_red, { 4, 0 }, 3);
    pool->addChild(a);
    pool->addChild(b);
    EXPECT_EQ(drawFrame(*pool), 1u);
    EXPECT_EQ(pool->batchCount(), 1u);

    // In depth order the textures now run red, blue, red. A batch holds one texture, so each of
    // the two changes starts a new one: three batches and three draw calls, though there are just
    // two textures.
    auto between = worldSprite(m_blue, { 8, 0 }, 2);
    pool->addChild(between);
    EXPECT_EQ(drawFrame(*pool), 3u);
    EXPECT_EQ(pool->batchCount(), 3u);
    EXPECT_EQ(drawnOrder(*pool), (std::vector<LGPolygonSprite*> { a.get(), between.get(), b.get() }));

    // Mode 0 groups the red sprites again.
    pool->setSortMode(0);
    // The mode changed but no child did, so this also shows that a new sort mode takes effect on
    // the next visit without anything being added or removed.
    EXPECT_EQ(drawFrame(*pool), 2u);
    EXPECT_EQ(pool->batchCount(), 2u);
}

TEST_F(LGBatchPoolTest, BatchStateFollowsTheDrawingInfoOnlyInSortModeZero)
{
    for (int32_t mode : { 0, 2 }) {
        auto pool = LGBatchPool::pool();
        pool->setSortMode(mode);
        // The factors differ from the usual GL_ONE source, so finding GL_SRC_ALPHA later proves
        // that they came from this pool and not from a default.
        pool->setBlendFunc({ GL_SRC_ALPHA, GL_ONE });
        auto first = worldSprite(m_red, { 0, 0 }, 1); // tag 7: alpha and depth tests, blending
        auto second = worldSprite(m_blue, { 4, 0 }, 2);
        pool->addChild(first);
        pool->addChild(second);
        // What GL itself reports while the block runs, not what any cache believes was set.
        struct Seen {
            bool depth, alpha;
            GLint blendSrc;
        };
        std::vector<Seen> seen;
        // The block runs once per batch, before that batch is drawn. Its first call sees whatever
        // state came before the batches, which is why only the second entry is checked below.
        pool->setBatchWillDrawBlock([&](const LGDrawingInfo&) {
            GLint src = 0;
            glGetIntegerv(GL_BLEND_SRC, &src);
            seen.push_back({ bool(glIsEnabled(GL_DEPTH_TEST)), bool(glIsEnabled(GL_ALPHA_TEST)), src });
        });
        drawFrame(*pool);
        // Two textures give two batches in either mode. It has to be an ASSERT, because seen[1] is
        // read next and would be out of bounds with fewer entries.
        ASSERT_EQ(seen.size(), 2u) << mode;
        // What the first batch left is what the second one's block sees.
        EXPECT_EQ(seen[1].depth, mode == 0) << mode;
        // In mode 2 both tests stay off although the sprites' tag asks for them; there the sorted
        // order alone decides what covers what.
        EXPECT_EQ(seen[1].alpha, mode == 0) << mode;
        EXPECT_EQ(seen[1].blendSrc, GL_SRC_ALPHA) << "presets take the pool's factors";
        clearFrame();
    }
}

TEST_F(LGBatchPoolTest, AChildAtItsParentsDepthDrawsJustInFront)
{
    auto pool = LGBatchPool::pool();
    auto parent = worldSprite(m_red, { 0, 0 }, 5);
    // Same position and same depth as the parent: with equal depths nothing would settle which of
    // the two is in front, so the pool has to put the child slightly higher.
    auto child = worldSprite(m_blue, { 0, 0 }, 5);
    parent->addChild(child);
    pool->addChild(parent);
    drawFrame(*pool);
    ASSERT_EQ(pool->nodeCount(), 2u);
    float parentDepth = 0, childDepth = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        // Entries are matched by node and not by place in the list, so the check does not depend
        // on how the two were sorted.
        const node_entry_t& entry = pool->nodeList()[i];
        (entry.node == parent.get() ? parentDepth : childDepth) = entry.depth;
    }
    // The parent keeps exactly its own depth. The child's has to stay below 6, or it would reach
    // into the next whole depth and cover sprites placed there.
    EXPECT_EQ(parentDepth, 5);
    EXPECT_GT(childDepth, 5);
    EXPECT_LT(childDepth, 6);
    // Under the depth test the child covers the parent.
    auto c = pixel(1, 1);
    // Both sprites cover the same sixteen pixels, so blue without any red means the child won
    // there.
    EXPECT_EQ(c[2], 255);
    EXPECT_EQ(c[0], 0);
}

TEST_F(LGBatchPoolTest, ListsAndBatchesGrowInsteadOfOverflowing)
{
    auto pool = LGBatchPool::pool();
    pool->setSortMode(1);
    // 300 sprites alternating between two textures in depth order: 300 batches.
    for (int i = 0; i < 300; ++i)
        pool->addChild(worldSprite(i % 2 ? m_blue : m_red, { float(i % 8) * 4, 0 }, float(i)));
    // All 300 children are in by now, yet the capacity is still the initial 200: the lists grow
    // while a frame is collected, not when children are added.
    EXPECT_EQ(pool->capacity(), 200u);
    EXPECT_EQ(drawFrame(*pool), 300u);
    EXPECT_EQ(pool->batchCount(), 300u);
    // One doubling, 200 to 400, is enough for 300 nodes. No two neighbours in depth order share a
    // texture, so the number of batches passes 200 as well and both lists are put to the test.
    EXPECT_EQ(pool->capacity(), 400u);
    EXPECT_EQ(pool->nodeCount(), 300u);
}

TEST_F(LGBatchPoolTest, AtlasesAreRebuiltOnlyWhenTheCountChanges)
{
    auto pool = LGBatchPool::pool();
    // The vector holds its own references, so a sprite taken out of the pool stays alive and can
    // still be asked about its state.
    std::vector<Ref<LGSprite>> sprites;
    for (int i = 0; i < 3; ++i) {
        sprites.push_back(worldSprite(m_red, { float(i) * 4, 0 }, float(i)));
        pool->addChild(sprites.back());
    }
    drawFrame(*pool);
    // The same pointer is read after the later frames too, so the atlas object has to survive a
    // rebuild; only its contents are replaced.
    LGTextureAtlas* atlas = pool->atlasForTexture(m_red.get());
    EXPECT_EQ(atlas->totalPolygons(), 3u);
    // The middle sprite goes, which would leave a gap at index 1 if the atlas were not filled
    // anew.
    pool->removeChild_cleanup(sprites[1], true);
    drawFrame(*pool);
    EXPECT_EQ(atlas->totalPolygons(), 2u) << "a changed count empties the atlases";
    // The last sprite moved from index 2 down to 1, directly behind the first, so indices stay
    // gapless after the rebuild.
    EXPECT_EQ(sprites[2]->atlasIndex(), 1u);
    // Nothing changed before this frame. If the sprites were appended again instead of keeping
    // their places, the total would rise above 2.
    drawFrame(*pool);
    EXPECT_EQ(atlas->totalPolygons(), 2u);
    EXPECT_EQ(sprites[1]->batchNode(), nullptr);
}

TEST_F(LGBatchPoolTest, SortKeysKeepDepthOrderBeyondTheirRange)
{
    auto pool = LGBatchPool::pool();
    pool->setSortMode(2);
    // The range from -4096 to 61439 holds 65536 values, which is 16 bits. Depths outside it have
    // to stop at the ends: wrapped round, -70000 would become -70000 + 4096 + 65536 = -368 and
    // then 65168, and the farthest sprite would be drawn last, in front of the others.
    auto near = worldSprite(m_red, { 0, 0 }, 70000); // beyond 61439
    auto middle = worldSprite(m_red, { 0, 0 }, 100);
    auto far = worldSprite(m_red, { 0, 0 }, -70000); // below -4096
    // Added from near to far, the reverse of the expected order, so a sort that left the list
    // alone would fail.
    pool->addChild(near);
    pool->addChild(middle);
    pool->addChild(far);
    drawFrame(*pool);
    EXPECT_EQ(drawnOrder(*pool), (std::vector<LGPolygonSprite*> { far.get(), middle.get(), near.get() }));
}

TEST_F(LGBatchPoolTest, OpaqueSpritesComeFirstAndLayersOrderTheRest)
{
    auto pool = LGBatchPool::pool();
    pool->setSortMode(2);
    // Depths 1, 50 and 90 in the order of adding: sorting by depth alone would give selected,
    // road, plot, exactly the reverse of what is expected. Being opaque and the layer therefore
    // have to weigh more than depth.
    auto selected = worldSprite(m_red, { 0, 0 }, 1);
    selected->setDrawingTag(11); // layer 250: pool layer 2
    auto road = worldSprite(m_red, { 0, 0 }, 50);
    road->setDrawingTag(4); // layer 10: pool layer 0
    auto plot = worldSprite(m_red, { 0, 0 }, 90);
    plot->setDrawingTag(1); // opaque
    pool->addChild(selected);
    pool->addChild(road);
    pool->addChild(plot);
    drawFrame(*pool);
    EXPECT_EQ(drawnOrder(*pool), (std::vector<LGPolygonSprite*> { plot.get(), road.get(), selected.get() }));
}

// A name such as 256 is a valid texture although its low 8 bits are 0. Code that judged a texture
// by those bits alone would take it for no texture and leave the sprite out.
TEST_F(LGBatchPoolTest, TextureNamesWithAZeroLowByteAreStillDrawn)
{
    // Burn GL names until the next texture gets a name whose low 8 bits are 0.
    std::vector<GLuint> spare;
    for (;;) {
        GLuint name = 0;
        glGenTextures(1, &name);
        spare.push_back(name);
        // With names handed out in sequence, stopping at 255 makes the next texture 256.
        if ((name + 1) % 256 == 0)
            break;
        // A driver that hands out names in another pattern ends the test here instead of keeping
        // it in the loop for ever.
        ASSERT_LT(spare.size(), 1024u);
    }
    auto green = solidTexture(4, 4, { 0, 255, 0, 255 });
    // Only after the green texture has its name: freed earlier, the burnt names could be given out
    // again and the wanted one would not come up.
    glDeleteTextures(GLsizei(spare.size()), spare.data());
    // GL does not promise names in sequence. Without this check the test could pass with an
    // ordinary name and prove nothing.
    ASSERT_EQ(green->name() & 0xFF, 0u);

    auto pool = LGBatchPool::pool();
    pool->addChild(worldSprite(green, { 0, 0 }));
    EXPECT_EQ(drawFrame(*pool), 1u);
    EXPECT_EQ(pixel(1, 1)[1], 255);
}

TEST_F(LGBatchPoolTest, CulledAndHiddenSpritesAreAbsent)
{
    auto pool = LGBatchPool::pool();
    pool->setCullingEnabled(true);
    auto shown = worldSprite(m_red, { 0, 0 });
    auto culled = worldSprite(m_blue, { 8, 0 });
    auto hidden = worldSprite(m_blue, { 16, 0 });
    auto inHiddenNode = worldSprite(m_blue, { 24, 0 });
    // A plain container is hidden here, not the sprite in it: the sprite's own visible flag stays
    // set, and it must still not be drawn.
    auto node = LGNode::node();
    node->addChild(inHiddenNode);
    node->setVisible(false);
    // Of the culling bits only kLGCullingEnabled is left set, which means culled. The full mask,
    // set further down, means culling is enabled and the node is on screen.
    culled->setFlag_mask_recursive(kLGCullingEnabled, kLGCullingMask, true);
    culled->addChild(worldSprite(m_blue, { 8, 8 })); // at (16, 8); takes the culling bits
    hidden->setVisible(false);
    for (auto& child : std::initializer_list<Ref<CCNode>> { shown, culled, hidden, node })
        pool->addChild(child);
    drawFrame(*pool);
    EXPECT_EQ(pixel(1, 1)[0], 255);
    // One pixel inside each of the three blue sprites on the bottom row, which start at x = 8, 16
    // and 24.
    for (uint32_t x : { 9u, 17u, 25u })
        EXPECT_EQ(pixel(x, 1)[2], 0) << x;
    EXPECT_EQ(pixel(17, 9)[2], 0);
    // An unlit pixel alone would not show that the culled sprite was left out of the list; it
    // could have been collected and drawn to no effect.
    for (uint32_t i = 0; i < pool->nodeCount(); ++i)
        EXPECT_NE(pool->nodeList()[i].node, culled.get());

    // On screen again: drawn.
    culled->setFlag_mask_recursive(kLGCullingMask, kLGCullingMask, true);
    clearFrame();
    drawFrame(*pool);
    // The flags were changed recursively, so the child at (16, 8) comes back together with its
    // parent.
    EXPECT_EQ(pixel(9, 1)[2], 255);
    EXPECT_EQ(pixel(17, 9)[2], 255);
}

TEST_F(LGBatchPoolTest, EngineDrawingBeforeTheWorldLeavesNoStaleState)
{
    auto pool = LGBatchPool::pool();
    // The texture is fully opaque white; the half comes from the opacity of 128 set below, which
    // with setOpacityModifyRGB also scales the colour to about 128.
    auto half = solidTexture(4, 4, { 255, 255, 255, 255 });
    auto sprite = worldSprite(half, { 0, 0 });
    sprite->setOpacityModifyRGB(true);
    sprite->setOpacity(128);
    pool->addChild(sprite);
    drawFrame(*pool); // the cache once saw blending on

    clearFrame();
    // The engine draws and changes state directly: a self-drawn sprite, then blending off.
    auto engineSprite = CCSprite::spriteWithTexture(m_blue);
    // With its anchor at zero the blue sprite lies exactly under the pool's sprite, so the
    // blending can be read at pixel (1, 1).
    engineSprite->setAnchorPoint(CGPointZero);
    engineSprite->setBlendFunc({ GL_SRC_ALPHA, GL_ONE });
    engineSprite->visit();
    glDisable(GL_BLEND);
    // With GL_NEVER the alpha test rejects every fragment. If the pool left it on, its sprite
    // would not show at all.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NEVER, 0);

    drawFrame(*pool);
    // Blending really was on: white at half opacity over blue.
    auto c = pixel(1, 1);
    // Premultiplied white at half opacity over blue gives red 128 + 0 and blue 128 + 255 x 127 /
    // 255 = 255. Without blending, blue would be 128 as well.
    EXPECT_NEAR(c[0], 128, 2);
    EXPECT_NEAR(c[2], 255, 2);
    // And the engine gets its standard state back.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    EXPECT_EQ(src, GL_ONE);

    // The engine draws on after the world: still textured (blue, not its white vertex colour).
    glDisable(GL_DEPTH_TEST);
    engineSprite->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA });
    // Moved to a part of the frame where nothing has been drawn since the clear, so the pixel
    // shows this sprite alone.
    engineSprite->setPosition({ 8, 8 });
    engineSprite->visit();
    c = pixel(9, 9);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[2], 255);
}

TEST_F(LGBatchPoolTest, RetexturingMovesASpriteToTheNewAtlas)
{
    auto pool = LGBatchPool::pool();
    auto sprite = worldSprite(m_red, { 0, 0 });
    pool->addChild(sprite);
    drawFrame(*pool);
    sprite->setTexture(m_blue);
    // The sprite changes atlas within setTexture, before the next frame is drawn.
    EXPECT_EQ(sprite->textureAtlas(), pool->atlasForTexture(m_blue.get()));
    EXPECT_EQ(sprite->textureId(), m_blue->name());
    clearFrame();
    drawFrame(*pool);
    EXPECT_EQ(pixel(1, 1)[2], 255);
    // The red atlas stays in the pool although no sprite uses it any more.
    EXPECT_EQ(pool->atlasCount(), 2u);
}

TEST_F(LGBatchPoolTest, SpritesDrawInThePoolsOwnSpace)
{
    auto layer = CCNode::node();
    auto pool = LGBatchPool::pool();
    pool->setPosition({ 8, 8 });
    layer->addChild(pool);
    auto node = LGNode::node();
    node->setPosition({ 4, 0 });
    node->addChild(worldSprite(m_red, { 0, 0 }));
    pool->addChild(node);
    layer->setPosition({ 2, 2 });
    layer->visit();
    // The offsets add up to (2 + 8 + 4, 2 + 8 + 0) = (14, 10), so the sprite covers x 14 to 17 and
    // y 10 to 13. Pixel 13 is just left of it; without the node's own offset the sprite would
    // cover 10 to 13 and light it.
    EXPECT_EQ(pixel(15, 11)[0], 255);
    EXPECT_EQ(pixel(13, 11)[0], 0);
    EXPECT_EQ(pixel(1, 1)[0], 0);
    // Moving the pool moves what it draws, with nothing of it marked.
    clearFrame();
    pool->setPosition({ 0, 0 });
    layer->visit();
    // With the pool at zero the corner is (2 + 4, 2) = (6, 2), so pixel (7, 3) is inside.
    EXPECT_EQ(pixel(7, 3)[0], 255);
    EXPECT_EQ(pixel(15, 11)[0], 0);
}

TEST_F(LGBatchPoolTest, SpritesOutlivingTheirPoolForgetIt)
{
    auto sprite = worldSprite(m_red, { 0, 0 });
    auto child = worldSprite(m_blue, { 0, 0 });
    // Joined before the pool comes in, so the child gets and loses its pool only through its
    // parent.
    sprite->addChild(child);
    {
        auto pool = LGBatchPool::pool();
        pool->addChild(sprite);
        drawFrame(*pool);
        EXPECT_EQ(child->batchNode(), pool.get());
        pool->removeSpritesWithCleanup(true);
        EXPECT_EQ(sprite->batchNode(), nullptr);
        EXPECT_EQ(child->batchNode(), nullptr);
        EXPECT_EQ(sprite->atlasIndex(), kLGAtlasIndexNone);
    }
    {
        // The same sprites go into a second pool, which works only if the first one left no atlas
        // index or pool link behind.
        auto pool = LGBatchPool::pool();
        pool->addChild(sprite);
        drawFrame(*pool);
    } // the pool goes while the sprites stay
    EXPECT_EQ(child->batchNode(), nullptr);
    // Still usable: retexturing and adding children no longer reach a pool.
    sprite->setTexture(m_blue);
    sprite->addChild(worldSprite(m_red, { 0, 0 }));
    EXPECT_EQ(sprite->textureId(), m_blue->name());
}

// Position, rotation and scale apply to the pool, while the box is in frame pixels and does not
// turn or move with it.
struct ScissorCase {
    const char* name;
    CGPoint position;
    float rotation;
    float scale;
    int32_t box[4]; // the scissor box: x, y, width, height
};

class LGBatchPoolScissorTable : public LGBatchPoolTest, public ::testing::WithParamInterface<ScissorCase> { };

// Cut by a scissor box (a frame drawn in parts draws each part so), the pool draws only the
// polygons that reach the box: inside it the same pixels as the pool drawn without the
// scissor, for a pool moved, turned or scaled; a box no polygon reaches draws none.
TEST_P(LGBatchPoolScissorTable, ACutDrawingLeavesOutOnlyWhatFallsOutsideTheBox)
{
    const ScissorCase& c = GetParam();
    auto layer = CCNode::node();
    auto pool = LGBatchPool::pool();
    pool->setPosition(c.position);
    pool->setRotation(c.rotation);
    pool->setScale(c.scale);
    layer->addChild(pool);
    // A grid of 6 by 6 sprites, 5 apart and 4 wide, so one-pixel gaps remain and the unscaled grid
    // spans 29 pixels. Texture and depth repeat with different periods, which mixes the batches.
    for (int i = 0; i < 36; ++i) {
        auto node = LGNode::node();
        node->setPosition({ float(i % 6) * 5, float(i / 6) * 5 });
        node->addChild(worldSprite(i % 3 ? m_red : m_blue, { 0, 0 }, float(i % 4)));
        pool->addChild(node);
    }
    auto frame = [] {
        std::vector<uint8_t> rgba(32 * 32 * 4);
        glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    layer->visit();
    // The reference picture, drawn without a scissor by the same pool with the same transform.
    const std::vector<uint8_t> whole = frame();
    // Has to come before the scissor test is enabled, since glClear is limited to the scissor box
    // too and would leave the old picture outside it.
    clearFrame();
    glEnable(GL_SCISSOR_TEST);
    glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
    const uint64_t before = LGTextureAtlas::drawCallCount();
    layer->visit();
    const uint64_t calls = LGTextureAtlas::drawCallCount() - before;
    // Switched off so that it does not cut what is drawn later; glReadPixels itself ignores the
    // scissor.
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint8_t> cut = frame();
    size_t differing = 0, shownInBox = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The box excludes its far edges: { 0, 0, 9, 7 } takes x 0 to 8 and y 0 to 6.
            const bool inside = x >= c.box[0] && x < c.box[0] + c.box[2] && y >= c.box[1] && y < c.box[1] + c.box[3];
            const size_t at = size_t(y * 32 + x) * 4;
            // Only the three colour channels are compared. Outside the box each has to be 0, as
            // the clear left it.
            for (size_t k = 0; k < 3; ++k)
                differing += cut[at + k] != (inside ? whole[at + k] : 0);
            // Red and blue suffice, as neither texture has any green. The count comes from the
            // reference picture, so it tells whether something should have been drawn in the box
            // at all.
            shownInBox += inside && (whole[at] || whole[at + 2]);
        }
    }
    EXPECT_EQ(differing, 0u) << c.name;
    // Pixels alone cannot show whether polygons were left out, because GL cuts them at the box
    // anyway; the draw calls can.
    if (shownInBox == 0)
        EXPECT_EQ(calls, 0u) << c.name << ": nothing reaches the box";
    else
        EXPECT_GT(calls, 0u) << c.name;
}

// In the first case the pool at (2, 2) puts its second column at x 7 to 10, which the box cuts
// after x = 8. In the last one the grid starts at (10, 10) and the box ends at 3, so no draw call
// may be made.
INSTANTIATE_TEST_SUITE_P(LGBatchPool, LGBatchPoolScissorTable,
    ::testing::Values(ScissorCase { "a corner", { 2, 2 }, 0, 1, { 0, 0, 9, 7 } },
        ScissorCase { "cutting through sprites", { 1, 1 }, 0, 1, { 6, 3, 5, 11 } },
        ScissorCase { "a turned pool", { 14, 2 }, 30, 1, { 10, 8, 12, 9 } },
        ScissorCase { "a scaled pool reaching past the frame", { 0, 0 }, 0, 2.5f, { 20, 20, 12, 12 } },
        ScissorCase { "a turned and scaled pool", { 16, 4 }, -40, 1.5f, { 3, 12, 10, 14 } },
        ScissorCase { "a box nothing reaches", { 10, 10 }, 0, 1, { 0, 0, 4, 4 } }),
    [](const ::testing::TestParamInfo<ScissorCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "a
        // corner" becomes "a_corner".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
