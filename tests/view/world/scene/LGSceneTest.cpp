/*
 * Checks how a scene shows its world: object nodes in the batch pool, the GL state around the
 * layers, highlights, debug outlines, the hud, scrolling and the visible frame. Objects are added
 * to the world and then looked up through the scene's render layer, which owns the path from
 * object to node. Drawing is tested by reading GL state from inside a draw call, or by moving a
 * point to the middle of the 64 x 64 surface and reading pixels there. The expected positions come
 * from the world's own grid conversion, with 50 x 25 units to a cell.
 */
#include "../objects/WorldObjectSupport.h"

#include "view/engine/support/CCArray.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/scene/LGScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace worldtest;

namespace {

// Notes the GL depth and alpha state it is drawn under.
class StateProbeNode : public CCNode {
public:
    // Each draw overwrites the last reading, so a test has to check the fields before the next
    // visit. The counter tells a real reading of false from a probe that was never drawn.
    void draw() override
    {
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        alphaTest = glIsEnabled(GL_ALPHA_TEST);
        depthFunc = func;
        ++draws;
    }
    bool depthTest = false;
    bool alphaTest = false;
    GLint depthFunc = 0;
    int draws = 0;
};

// Adds a shared texture and drawing helpers to the simulation fixture. The texture is made after
// the base SetUp because it needs GL.
class World_Scene : public WorldSimulationTest {
protected:
    void SetUp() override
    {
        WorldSimulationTest::SetUp();
        m_texture = solidTexture(40, 40, ccc4(200, 50, 50, 255));
    }

    Ref<LGObject> addObject(LGWorld& w, CGRect cells)
    {
        Ref<LGObject> object = makeObject(m_texture, cells, 0);
        // The object takes its footprint size from cells and is placed by the same origin, so the
        // two cannot disagree.
        w.addObject_atGridPoint(object, cells.origin);
        return object;
    }

    // Whether any pixel within one of (x, y) is lit.
    static bool litNear(int32_t x, int32_t y)
    {
        // Looking at nine pixels allows for a thin line landing one pixel off. The casts are
        // unsigned, so x and y must be at least 1. Alpha is ignored, so the background has to be
        // black.
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const auto rgba = pixel(uint32_t(x + dx), uint32_t(y + dy));
                if (rgba[0] > 0 || rgba[1] > 0 || rgba[2] > 0)
                    return true;
            }
        }
        return false;
    }

    // Moves world point `at` to the middle of the 64 x 64 surface.
    static void centreOn(CGPoint at)
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // A point at 100, 75 gives a shift of -68, -43 and lands on 32, 32. The matrix is left in
        // place for the draw that follows.
        glTranslatef(32 - at.x, 32 - at.y, 0);
    }

    Ref<CCTexture2D> m_texture;
};

} // namespace

TEST_F(World_Scene, ReloadingTwiceShowsEachObjectOnceAndAddingKeepsAPlacedAccessory)
{
    Ref<LGWorld> w = world();
    Ref<LGObject> a = addObject(*w, CGRectMake(1, 1, 1, 1));
    Ref<LGObject> b = addObject(*w, CGRectMake(4, 2, 2, 2));
    LGRenderWorldLayer& layer = *w->scene()->renderLayer();
    LGBatchPool* pool = layer.objectBatchNode();
    ASSERT_NE(pool, nullptr);
    layer.reloadData();
    // The second reload must replace the first one's nodes. Adding to them would leave more than
    // two children.
    layer.reloadData();
    EXPECT_EQ(pool->children()->count(), 2u);
    EXPECT_EQ(a->node()->parent(), pool);
    EXPECT_EQ(b->node()->position(), w->worldPointFromGridPoint(CGPointMake(4, 2)));

    auto accessory = makeRef<LGNode>();
    auto elsewhere = CCNode::node();
    // The accessory gets a parent outside the pool. Removing the object still detaches it, but
    // adding the object again must leave an accessory that already has a parent where it is.
    elsewhere->addChild(accessory);
    a->setAccessoryNode(accessory);
    layer.removeObject(*a);
    EXPECT_EQ(accessory->parent(), nullptr);
    elsewhere->addChild(accessory);
    layer.addObject(*a);
    EXPECT_EQ(accessory->parent(), elsewhere.get());
    EXPECT_EQ(a->node()->parent(), pool);

    layer.setSortMode(2);
    layer.setCullingEnabled(false);
    EXPECT_EQ(pool->sortMode(), 2);
    EXPECT_FALSE(pool->cullingEnabled());
    // The cast cuts off the fraction, so a depth of 1.239 sorts at 123.
    EXPECT_EQ(LGRenderWorldLayer::zOrderForObject(*a), int32_t(a->depth() * 100));
}

TEST_F(World_Scene, TheLayerDrawsItsOverLayersWithoutDepthTestAndAlphaTestsOnlyInSortModeZero)
{
    Ref<LGWorld> w = world();
    LGRenderWorldLayer& layer = *w->scene()->renderLayer();
    auto under = makeRef<StateProbeNode>();
    auto over = makeRef<StateProbeNode>();
    layer.accessoryLayer()->addChild(under);
    layer.overLayer()->addChild(over);
    struct Case {
        int32_t sortMode;
        bool alphaTest;
    };
    // The accessory layer keeps the depth test in all three modes, and just its alpha test follows
    // the sort mode.
    for (const Case& c : { Case { 0, true }, Case { 1, false }, Case { 2, false } }) {
        SCOPED_TRACE(c.sortMode);
        layer.setSortMode(c.sortMode);
        layer.visit();
        EXPECT_TRUE(under->depthTest);
        EXPECT_EQ(under->alphaTest, c.alphaTest);
        EXPECT_FALSE(over->depthTest);
        EXPECT_EQ(over->depthFunc, GL_ALWAYS);
        // After the visit the depth function must be back at GL_LEQUAL with both tests off, or the
        // over layer's GL_ALWAYS would leak into later drawing.
        GLint func = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        EXPECT_EQ(func, GL_LEQUAL);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    }
    // False is also the probe's starting value for depthTest, so the three draws show that the
    // checks above read real visits.
    EXPECT_EQ(over->draws, 3);
}

TEST_F(World_Scene, HighlightsOutlineTheFootprintAndAreKeptOrDroppedAsEachRemovalSays)
{
    Ref<LGWorld> w = world();
    Ref<LGObject> object = addObject(*w, CGRectMake(2, 3, 2, 3));
    LGScene& scene = *w->scene();
    LGHighlightLayer& highlights = *scene.renderLayer()->highlightLayer();
    const float lw = highlights.lineWidth();
    const std::vector<CGPoint> points = highlights.highlightPointsForObject(*object);
    ASSERT_EQ(points.size(), 4u);
    // The footprint starts at cell 2, 3 and spans 2 x 3, so its corner cells are at x 2 and 3 and
    // y 3 and 5. Each corner moves outward by half a cell plus half the line width, which with a
    // width of 2 would be 26 across or 13.5 down.
    const CGPoint top = w->worldPointFromGridPoint(CGPointMake(3, 5));
    const CGPoint right = w->worldPointFromGridPoint(CGPointMake(3, 3));
    const CGPoint bottom = w->worldPointFromGridPoint(CGPointMake(2, 3));
    const CGPoint left = w->worldPointFromGridPoint(CGPointMake(2, 5));
    EXPECT_EQ(points[0], CGPointMake(top.x, top.y - (12.5f + lw / 2)));
    EXPECT_EQ(points[1], CGPointMake(right.x + 25 + lw / 2, right.y));
    EXPECT_EQ(points[2], CGPointMake(bottom.x, bottom.y + 12.5f + lw / 2));
    EXPECT_EQ(points[3], CGPointMake(left.x - (25 + lw / 2), left.y));

    // A footprint with no width has no outline, so the list is empty instead of holding four
    // collapsed points.
    Ref<LGObject> flat = makeObject(m_texture, CGRectMake(6, 6, 0, 2), 0);
    EXPECT_TRUE(highlights.highlightPointsForObject(*flat).empty());

    scene.highlightObject(*object);
    // The same object is listed a second time because entries are not merged. Removal through the
    // scene keeps both entries, while removal through the render layer drops both.
    scene.highlightObjects({ object });
    EXPECT_EQ(highlights.objects().size(), 2u);
    scene.removeObject(*object);
    EXPECT_EQ(highlights.objects().size(), 2u);
    scene.addObject(*object);
    scene.renderLayer()->removeObject(*object);
    EXPECT_TRUE(highlights.objects().empty());
}

TEST_F(World_Scene, HighlightsAreDrawnBeforeTheTopLayersAlsoAfterTheContainerIsReplaced)
{
    Ref<LGWorld> w = world();
    Ref<LGObject> object = addObject(*w, CGRectMake(2, 2, 1, 1));
    object->setHighlightColor(ccc4(0, 255, 0, 255));
    LGRenderWorldLayer& layer = *w->scene()->renderLayer();
    w->scene()->highlightObject(*object);
    const std::vector<CGPoint> points = layer.highlightLayer()->highlightPointsForObject(*object);
    const CGPoint mid = CGPointMake((points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2);

    // Calls the pool's hook directly for one drawing layer and reports whether the highlight's
    // edge appeared. The frame is cleared first so that an earlier call's line is not counted.
    auto drawHook = [&](LGBatchPool& pool, uint8_t drawingLayer) -> bool {
        clearFrame();
        centreOn(mid);
        if (!pool.batchWillDrawBlock())
            return false;
        LGDrawingInfo info;
        info.layer = drawingLayer;
        pool.batchWillDrawBlock()(info);
        return litNear(32, 32);
    };
    // 249 draws nothing and 250 does, which fixes the layer where highlights start. The new pool
    // below is first called with 255, so drawing does not depend on 250 having come before.
    EXPECT_FALSE(drawHook(*layer.objectBatchNode(), 249));
    EXPECT_TRUE(drawHook(*layer.objectBatchNode(), 250));

    // Keeps the old pool alive past the replacement, so its lost parent and cleared hook can be
    // checked.
    Ref<LGBatchPool> oldPool(layer.objectBatchNode());
    layer.setObjectNodeContainer(makeRef<LGObjectNodeContainer>());
    LGBatchPool& newPool = *layer.objectBatchNode();
    EXPECT_NE(&newPool, oldPool.get());
    EXPECT_EQ(oldPool->parent(), nullptr);
    EXPECT_FALSE(oldPool->batchWillDrawBlock());
    EXPECT_EQ(object->node()->parent(), &newPool);
    EXPECT_EQ(newPool.contentSize(), layer.contentSize());
    EXPECT_TRUE(drawHook(newPool, 255));
}

TEST_F(World_Scene, TheDebugLayerDrawsOutlinesOfAnyLength)
{
    Ref<LGWorld> w = world();
    Ref<LGObject> object = addObject(*w, CGRectMake(3, 3, 1, 1));
    // A 40-sided ring of radius 20 around (20, 20) of the node's frame.
    std::vector<CGPoint> ring(40);
    for (size_t i = 0; i < ring.size(); ++i) {
        const double angle = 2 * std::numbers::pi * double(i) / double(ring.size());
        // Vertex 35 is at 315 degrees, about 34.1, 5.9 in the node's frame. The expected world
        // point adds the origin of the object's bounds.
        ring[i] = CGPointMake(float(20 + 20 * std::cos(angle)), float(20 + 20 * std::sin(angle)));
    }
    auto outline = makeRef<LGShape>();
    outline->initWithPoints_capacity_rect(ring.data(), uint32_t(ring.size()), CGRectMake(0, 0, 40, 40));
    object->setOutline(outline);

    LGRenderWorldLayer& layer = *w->scene()->renderLayer();
    layer.showOutlinesForObjectsPassingTest({});
    // The toggle below makes the render layer let go of this layer, and the test still reads its
    // parent afterwards.
    Ref<LGDebugOutlineLayer> held(layer.debugCollisionLayer());
    LGDebugOutlineLayer& debug = *held;
    EXPECT_EQ(debug.parent(), &layer);
    EXPECT_EQ(debug.zOrder(), 10000);
    const std::vector<CGPoint> points = LGDebugOutlineLayer::outlinePointsForObject(*object);
    ASSERT_EQ(points.size(), 40u);
    const CGPoint origin = object->worldBounds().origin;
    EXPECT_EQ(points[35], CGPointMake(ring[35].x + origin.x, ring[35].y + origin.y));

    // The edge from vertex 35 to 36 lies past the first 32 vertices.
    const CGPoint mid = CGPointMake((points[35].x + points[36].x) / 2, (points[35].y + points[36].y) / 2);
    centreOn(mid);
    debug.draw();
    EXPECT_TRUE(litNear(32, 32));

    layer.toggleCollisionLayer();
    EXPECT_EQ(layer.debugCollisionLayer(), nullptr);
    EXPECT_EQ(debug.parent(), nullptr);
}

TEST_F(World_Scene, TheSceneHoldsOneHudAndKeepsTheCentreCellThroughAResize)
{
    Ref<LGWorld> w = world();
    LGScene& scene = *w->scene();
    scene.setViewFrame(CGRectMake(0, 0, 200, 120));
    scene.setContentSize(CGSizeMake(200, 120));
    EXPECT_EQ(scene.scrollLayer()->viewSize(), CGSizeMake(200, 120));
    EXPECT_EQ(scene.renderLayer()->parent(), scene.scrollLayer()->containerNode());

    auto hud = CCLayer::node();
    scene.setHudLayer(hud);
    // Setting the same hud again must neither add it twice nor remove it, so the scene stays at
    // two children.
    scene.setHudLayer(hud);
    EXPECT_EQ(scene.children()->count(), 2u);
    EXPECT_EQ(hud->zOrder(), 1000);
    scene.setHudLayer(CCLayer::node());
    EXPECT_EQ(hud->parent(), nullptr);

    scene.scrollToCenterAtGridPoint(CGPointMake(5, 4));
    // Converts the middle of the 200 x 120 view to a cell anew on each call, so the call after the
    // resize uses the new layout.
    auto centreCell
        = [&] { return w->gridPointFromWorldPoint(w->worldPointForPoint_inNode(CGPointMake(100, 60), &scene)); };
    EXPECT_EQ(centreCell(), CGPointMake(5, 4));
    // 20 x 20 cells make a content size of 1000 x 500. The scroll position has to be adjusted with
    // it, or another cell would end up in the middle.
    w->setDimensions(CGSizeMake(20, 20));
    EXPECT_EQ(scene.renderLayer()->contentSize(), CGSizeMake(1000, 500));
    EXPECT_EQ(scene.scrollLayer()->contentViewSize(), CGSizeMake(1000, 500));
    EXPECT_EQ(centreCell(), CGPointMake(5, 4));
}

TEST_F(World_Scene, TheSceneAsksForVisibilityOnlyWhenTheViewMoved)
{
    Ref<LGWorld> w = world();
    LGScene& scene = *w->scene();
    scene.setViewFrame(CGRectMake(0, 0, 64, 64));
    scene.scrollToCenterAtGridPoint(CGPointMake(5, 5));
    scene.visit();
    // Kept as a copy, so the later visits can be compared with it.
    const CGRect first = w->visibleDrawingFrame();
    EXPECT_FALSE(CGRectIsNull(first));

    // A new padding shows only when the frames are worked out again.
    w->setDrawingFramePadding(CGSizeMake(2, 2));
    scene.visit();
    EXPECT_EQ(w->visibleDrawingFrame(), first);
    // Moving the centre by one cell is enough for the frame to be worked out again, now with the
    // padding that the previous visit left out.
    scene.scrollToCenterAtGridPoint(CGPointMake(5, 6));
    scene.visit();
    EXPECT_NE(w->visibleDrawingFrame(), first);
    EXPECT_EQ(scene.sceneOrigin(), scene.renderLayer()->convertToNodeSpace(CGPointZero));
}
