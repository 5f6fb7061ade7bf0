// Grid, world and node coordinates: the isometric and square converters, the
// layer converter's node conversions, and the two box tests.

#include "view/world/grid/LGAABB.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/grid/LGLayerCoordinateConverter.h"
#include "view/world/grid/LGOrthoCoordinateConverter.h"

#include "platform/gl/GL.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorDisplayLink.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/nodes/CCNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each axis is compared on its own, so a failure shows which one is off, and `what` names the case
// because the reported line lies in this helper.
void expectPoint(CGPoint actual, CGPoint expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

// A 10 x 10 grid of 50 x 25 tiles. One step in x moves a cell 25 right and 12.5 down, one step in
// y 25 left and 12.5 down, so cell (x, y) lies at (250 + 25(x - y), 237.5 - 12.5(x + y)).
Ref<LGIsoCoordinateConverter> townConverter()
{
    return LGIsoCoordinateConverter::converterWithTileSize_dimensions(CGSizeMake(50, 25), CGSizeMake(10, 10));
}

} // namespace

TEST(World_IsoCoordinateConverter, ConversionTable)
{
    // Cell (4, 5) gives 250 - 25 = 225 and 237.5 - 112.5 = 125. Cell (10, 10) would give a height
    // of -12.5, which the converter raises to 0.
    struct Case {
        CGPoint cell, world;
    };
    // Cell (0, 0) is the top corner; x runs down to the right, y down to the left.
    const Case cases[] = {
        { { 0, 0 }, { 250, 237.5f } }, { { 1, 0 }, { 275, 225 } }, { { 0, 1 }, { 225, 225 } },
        { { 9, 0 }, { 475, 125 } }, { { 0, 9 }, { 25, 125 } }, { { 4, 5 }, { 225, 125 } },
        { { 9, 9 }, { 250, 12.5f } }, // the bottom corner
        { { 10, 10 }, { 250, 0 } }, // below the world's bottom edge: held at 0
    };
    Ref<LGIsoCoordinateConverter> iso = townConverter();
    for (const Case& c : cases)
        expectPoint(iso->worldPointFromGridPoint(c.cell), c.world, "world point");
    expectPoint(iso->gridPointFromWorldPoint({ 250, 237.5f }), { 0, 0 }, "cell of the top corner");
    // This point solves to the fractional cell (0, 0.2). The next one, (240, 230), solves to (0.1,
    // 0.5), and its half goes up to row 1.
    expectPoint(iso->gridPointFromWorldPoint({ 245, 235 }), { 0, 0 }, "near the top corner rounds to it");
    expectPoint(iso->absoluteGridPointFromWorldPoint({ 240, 230 }), { 0, 1 }, "a half rounds away from zero");
}

TEST(World_IsoCoordinateConverter, CellPointsRoundTripWithATileTwiceAsWideAsHigh)
{
    Ref<LGIsoCoordinateConverter> iso = townConverter();
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const CGPoint cell = ccp(float(x), float(y));
            const CGPoint world = iso->worldPointFromGridPoint(cell);
            if (world.y == 0)
                continue; // cells held at the bottom edge lose their row
            expectPoint(iso->gridPointFromWorldPoint(world), cell, "round trip");
            // Moving by (3, -2) shifts the fractional cell by only (0.14, 0.02), so it rounds back
            // to the same cell and the snap returns that cell's own world point.
            expectPoint(iso->worldPointClampToGrid(ccpAdd(world, ccp(3, -2))), world, "snap");
        }
    }
}

TEST(World_IsoCoordinateConverter, ClampedCellsStayInTheGridAndAbsoluteOnesNeedNot)
{
    Ref<LGIsoCoordinateConverter> iso = townConverter();
    // Here x + y is 5237.5 / 12.5 = 419 and x - y is 0, so both axes come to about 209.5. The
    // clamp pulls them to 9, the last of ten indices, while the absolute call below keeps the
    // large values.
    expectPoint(iso->gridPointFromWorldPoint({ 250, -5000 }), { 9, 9 }, "far below");
    expectPoint(iso->gridPointFromWorldPoint({ 250, 5000 }), { 0, 0 }, "far above");
    const CGPoint absolute = iso->absoluteGridPointFromWorldPoint({ 250, -5000 });
    EXPECT_GT(absolute.x, 9);
    EXPECT_GT(absolute.y, 9);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the range is checked for such extreme input. Comparisons with NaN are false, so a NaN
    // that leaks into the cell fails too.
    for (CGPoint p : { ccp(-1e9f, 3), ccp(1e9f, -1e9f), ccp(nan, 0), ccp(7, nan) }) {
        const CGPoint cell = iso->gridPointFromWorldPoint(p);
        EXPECT_TRUE(cell.x >= 0 && cell.x <= 9 && cell.y >= 0 && cell.y <= 9) << p.x << "," << p.y;
    }
    // The upper clamp has to follow the new dimensions, so the last index becomes 3, while the
    // tile size must survive the resize.
    iso->resizeWithDimensions(CGSizeMake(4, 4));
    expectPoint(iso->gridPointFromWorldPoint({ 100, -5000 }), { 3, 3 }, "after a resize");
    EXPECT_EQ(iso->tileSize(), CGSizeMake(50, 25));
}

TEST(World_OrthoCoordinateConverter, ConversionTable)
{
    Ref<LGOrthoCoordinateConverter> square
        = LGOrthoCoordinateConverter::converterWithTileSize_dimensions(CGSizeMake(10, 10), CGSizeMake(5, 5));
    // A cell's world point is its centre: 2 * 10 + 5 = 25 and 3 * 10 + 5 = 35.
    expectPoint(square->worldPointFromGridPoint({ 2, 3 }), { 25, 35 }, "cell centre");
    expectPoint(square->gridPointFromWorldPoint({ 29.9f, 30 }), { 2, 3 }, "floor");
    // -0.5 / 10 has to floor to -1. Truncation would give 0 and hide that the point lies outside
    // the grid.
    expectPoint(square->absoluteGridPointFromWorldPoint({ -0.5f, 61 }), { -1, 6 }, "absolute");
    expectPoint(square->gridPointFromWorldPoint({ -0.5f, 61 }), { 0, 4 }, "clamped");
    // 61 falls in column 6, is clamped to column 4 and comes back as 4 * 10 + 5 = 45.
    expectPoint(square->worldPointClampToGrid({ 61, 3 }), { 45, 5 }, "snapped into the grid");
}

TEST(World_LayerCoordinateConverter, NodePointsGoThroughTheContentLayer)
{
    // Layer and badge are siblings, so a conversion goes up through one transform and down through
    // the other. The scale of 2 exposes a scale that is skipped or applied twice.
    Ref<CCNode> scene = CCNode::node();
    Ref<CCNode> layer = CCNode::node();
    Ref<CCNode> badge = CCNode::node();
    scene->addChild(layer);
    scene->addChild(badge);
    layer->setPosition(ccp(100, 50));
    layer->setScale(2);
    badge->setPosition(ccp(10, 20));

    Ref<LGLayerCoordinateConverter> converter = LGLayerCoordinateConverter::converterWithContentLayer(layer.get());
    // World (5, 5) is (110, 60) on the screen, which is (100, 40) inside the badge.
    expectPoint(converter->pointInNode_forWorldPoint(badge.get(), ccp(5, 5)), { 100, 40 }, "into the node");
    expectPoint(converter->worldPointForPoint_inNode(ccp(100, 40), badge.get()), { 5, 5 }, "out of the node");
    const CGRect rect = converter->worldRectForRect_inNode(CGRectMake(100, 40, 20, 10), badge.get());
    EXPECT_EQ(rect, CGRectMake(5, 5, 10, 5));
    expectPoint(converter->screenPointForWorldPoint(ccp(3, 4)), converter->windowPointForWorldPoint(ccp(3, 4)),
        "screen is window");

    EXPECT_EQ(converter->contentLayer(), layer.get());
    // The converter must not keep the layer alive. The scene's reference and the local one both
    // have to go before contentLayer() can turn null, and later conversions then answer with zero
    // values.
    scene->removeChild_cleanup(layer, true);
    layer = nullptr;
    EXPECT_EQ(converter->contentLayer(), nullptr);
    expectPoint(converter->pointInNode_forWorldPoint(badge.get(), ccp(5, 5)), { 0, 0 }, "without a layer");
    EXPECT_EQ(converter->worldRectForRect_inNode(CGRectMake(1, 1, 1, 1), badge.get()), CGRectZero);
}

TEST(World_AABB, EdgesAreInsideButSharedEdgesDoNotIntersect)
{
    // The four numbers are the minimum and maximum corners, not an origin and a size.
    const LGAABB box = LGAABBMake(0, 0, 10, 10);
    EXPECT_TRUE(CGPointIsInsideAABB(ccp(0, 5), box));
    EXPECT_TRUE(CGPointIsInsideAABB(ccp(10, 10), box));
    EXPECT_FALSE(CGPointIsInsideAABB(ccp(10.01f, 5), box));
    EXPECT_TRUE(LGAABBIntersects(box, LGAABBMake(9, 9, 20, 20)));
    // Overlap needs strict inequality: this box's right edge, 10, is not greater than the other's
    // left edge, 10. The zero-size box at (5, 5) still passes because 0 < 5 < 10.
    EXPECT_FALSE(LGAABBIntersects(box, LGAABBMake(10, 0, 20, 10)));
    EXPECT_FALSE(LGAABBIntersects(box, LGAABBMake(0, -5, 10, 0)));
    EXPECT_TRUE(LGAABBIntersects(box, LGAABBMake(5, 5, 5, 5))) << "a point strictly inside";
    EXPECT_FALSE(LGAABBIntersects(box, LGAABBMake(0, 5, 0, 5))) << "a point on the edge";
}

TEST(World_LayerCoordinateConverter, WindowPointsGoThroughTheDirectorsGLView)
{
    Ref<CCNode> layer = CCNode::node();
    layer->setPosition(ccp(100, 50));
    Ref<LGLayerCoordinateConverter> converter = LGLayerCoordinateConverter::converterWithContentLayer(layer.get());
    // The zero answer below means something only if no director exists yet, so the test stops here
    // if an earlier one left its director behind.
    ASSERT_EQ(CCDirector::currentDirector(), nullptr);
    expectPoint(converter->worldPointForWindowPoint(ccp(10, 20)), { 0, 0 }, "without a director");
    EXPECT_EQ(CCDirector::currentDirector(), nullptr) << "a conversion never makes a director";

    {
        // The local references end with this block, but the conversions after it still need both
        // objects, so the shared slot must keep the director alive and the director its view.
        Ref<CCDirectorDisplayLink> director = makeRef<CCDirectorDisplayLink>();
        CCDirector::setSharedDirector(director);
        director->setDeviceOrientation(kCCDeviceOrientationLandscapeLeft);
        expectPoint(converter->windowPointForWorldPoint(ccp(10, 20)), { 0, 0 }, "without a GL view");
        auto view = EAGLView::makeView(
            CGRectMake(0, 0, 320, 480), kEAGLColorFormatRGBA8, GL_DEPTH_COMPONENT16_OES, false, false, 0);
        ASSERT_TRUE(view) << view.error().description();
        director->setOpenGLView(*view);
    }
    // Landscape on a portrait window: window (10, 20) is GL (20, 10), world (-80, -40).
    expectPoint(converter->worldPointForWindowPoint(ccp(10, 20)), { -80, -40 }, "window to world");
    expectPoint(converter->windowPointForWorldPoint(ccp(-80, -40)), { 10, 20 }, "world to window");
    expectPoint(converter->worldPointForScreenPoint(ccp(30, 200)), converter->worldPointForWindowPoint(ccp(30, 200)),
        "screen is window");
    // A view's points pass through its window: (5, 13) in a view at (5, 7) is window (10, 20).
    Ref<platform::Window> window = platform::Window::windowWithFrame(CGRectMake(0, 0, 320, 480));
    Ref<platform::View> panel = platform::View::viewWithFrame(CGRectMake(5, 7, 100, 100));
    window->addSubview(*panel);
    expectPoint(converter->worldPointForPoint_inView(ccp(5, 13), panel.get()), { -80, -40 }, "view to world");
    expectPoint(converter->pointInView_forWorldPoint(panel.get(), ccp(-80, -40)), { 5, 13 }, "world to view");
    expectPoint(converter->worldPointForPoint_inView(ccp(5, 13), nullptr), { 0, 0 }, "no view");

    // end() has to come first, because it is reached through the slot that the next line empties.
    // An empty slot is also what this test requires at its start.
    CCDirector::currentDirector()->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
}
