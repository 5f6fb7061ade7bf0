/*
 * Checks a progress timer at three levels: the vertices it builds for a percentage, the pixels
 * those vertices produce, and the actions that change the percentage over time. Most tests use a
 * 16 x 16 white texture, so vertex positions read directly as pixels and half of the width is 8.
 * The usual path is to create a timer, choose its type, set a percentage and then inspect the
 * vertex data. The drawing test also sets up its own projection, blending and client arrays before
 * visiting the timer.
 */
#include "view/engine/sprites/CCProgressTimer.h"

#include "platform/foundation/FileUtil.h"
#include "platform/gl/GL.h"
#include "platform/graphics/Image.h"
#include "support/SpriteTestSupport.h"
#include "view/engine/actions/CCProgressFromTo.h"
#include "view/engine/actions/CCProgressTo.h"
#include "view/engine/textures/CCTextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

class Engine_CCProgressTimer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void TearDown() override { CCTextureCache::purgeSharedTextureCache(); }

    // A 16 x 16 white texture that fills its allocation (maxS = maxT = 1).
    static Ref<CCProgressTimer> whiteTimer(int32_t type)
    {
        Ref<CCProgressTimer> timer
            = CCProgressTimer::progressWithTexture(textureWithPixels(16, 16, std::vector<uint32_t>(256, 0xFFFFFFFF)));
        timer->setType(type);
        return timer;
    }
    struct Corner {
        float x, y, s, t;
    };
    static std::vector<Corner> corners(const CCProgressTimer& timer)
    {
        std::vector<Corner> out;
        for (const CCProgressTimerVertex& v : timer.vertexData())
            out.push_back({ v.vertices.x, v.vertices.y, v.texCoords.u, v.texCoords.v });
        return out;
    }
};

static void expectCorners(const std::vector<std::array<float, 2>>& expected, const CCProgressTimer& timer)
{
    // The size check guards the indexing below. A fatal assertion leaves only this helper, so the
    // calling test carries on with its next line.
    ASSERT_EQ(timer.vertexData().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(timer.vertexData()[i].vertices.x, expected[i][0], 1e-3) << "vertex " << i;
        EXPECT_NEAR(timer.vertexData()[i].vertices.y, expected[i][1], 1e-3) << "vertex " << i;
    }
}

TEST_F(Engine_CCProgressTimer, NewTimerHasNothingToDrawUntilItsPercentageMoves)
{
    Ref<CCProgressTimer> timer = whiteTimer(kCCProgressTimerTypeRadialCW);
    EXPECT_EQ(timer->type(), kCCProgressTimerTypeRadialCW);
    EXPECT_EQ(timer->anchorPoint().x, 0.5f);
    EXPECT_EQ(timer->contentSize().width, 16);
    // Setting zero on a fresh timer builds no vertices. Values outside 0 to 100 are clamped: 150
    // reads back as 100 and -5 as 0.
    timer->setPercentage(0);
    EXPECT_TRUE(timer->vertexData().empty());
    timer->setPercentage(150);
    EXPECT_EQ(timer->percentage(), 100);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->percentage(), 0);
}

TEST_F(Engine_CCProgressTimer, RadialSweepsPassTheCornersOnTheirWay)
{
    // Positions in pixels, y up: centre (8, 8), top middle (8, 16).
    Ref<CCProgressTimer> clockwise = whiteTimer(kCCProgressTimerTypeRadialCW);
    // The first vertex is the centre and the second the top middle, where the sweep starts. A
    // quarter turn ends at the right middle (16, 8) and has to include the corner (16, 16),
    // otherwise the shape would be cut off diagonally.
    clockwise->setPercentage(25);
    expectCorners({ { 8, 8 }, { 8, 16 }, { 16, 16 }, { 16, 8 } }, *clockwise);
    // A full turn takes seven vertices: centre, start, four corners, and the start point again to
    // close the shape.
    clockwise->setPercentage(100);
    expectCorners({ { 8, 8 }, { 8, 16 }, { 16, 16 }, { 16, 0 }, { 0, 0 }, { 0, 16 }, { 8, 16 } }, *clockwise);

    Ref<CCProgressTimer> counter = whiteTimer(kCCProgressTimerTypeRadialCCW);
    // The same quarter mirrored about x = 8, so the sweep passes the top left corner instead.
    counter->setPercentage(25);
    expectCorners({ { 8, 8 }, { 8, 16 }, { 0, 16 }, { 0, 8 } }, *counter);
    // Texture y grows downwards while vertex y grows upwards, so 1 is the bottom edge here.
    EXPECT_EQ(counter->boundaryTexCoord(1).y, 1); // bottom left
    EXPECT_EQ(counter->boundaryTexCoord(4).x, 0);
}

TEST_F(Engine_CCProgressTimer, BarsGrowFromTheirEdge)
{
    struct BarCase {
        int32_t type;
        float left, right, bottom, top; // pixels covered at 50 %
    };
    const BarCase cases[] = {
        { kCCProgressTimerTypeHorizontalBarLR, 0, 8, 0, 16 },
        { kCCProgressTimerTypeHorizontalBarRL, 8, 16, 0, 16 },
        { kCCProgressTimerTypeVerticalBarBT, 0, 16, 0, 8 },
        { kCCProgressTimerTypeVerticalBarTB, 0, 16, 8, 16 },
    };
    for (const BarCase& bar : cases) {
        Ref<CCProgressTimer> timer = whiteTimer(bar.type);
        timer->setPercentage(50);
        ASSERT_EQ(timer->vertexData().size(), 4u);
        // The starting values lie outside the 0 to 16 range, so the first vertex replaces them.
        // Comparing extents rather than single vertices keeps the test independent of vertex
        // order.
        float left = 99, right = -99, bottom = 99, top = -99;
        for (const CCProgressTimerVertex& v : timer->vertexData()) {
            left = std::min(left, v.vertices.x), right = std::max(right, v.vertices.x);
            bottom = std::min(bottom, v.vertices.y), top = std::max(top, v.vertices.y);
        }
        EXPECT_EQ(left, bar.left) << "type " << bar.type;
        EXPECT_EQ(right, bar.right) << "type " << bar.type;
        EXPECT_EQ(bottom, bar.bottom) << "type " << bar.type;
        EXPECT_EQ(top, bar.top) << "type " << bar.type;
    }
}

TEST_F(Engine_CCProgressTimer, PremultipliedTextureColoursByOpacity)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("QUILLVALE_HOME")) / "progress-white.png";
    // 4 x 4 pixels of four bytes each make 64, and index 63 is the last pixel's alpha.
    std::vector<uint8_t> pixels(64, 255);
    pixels[63] = 0; // some transparency, so the image loads premultiplied
    auto png = platform::Image(4, 4, std::move(pixels)).pngData();
    ASSERT_TRUE(png);
    ASSERT_TRUE(platform::writeFileAtomically(path, std::span<const uint8_t>(*png)));
    Ref<CCProgressTimer> timer = CCProgressTimer::progressWithFile(path.string());
    ASSERT_TRUE(timer);
    ASSERT_TRUE(timer->sprite()->texture()->hasPremultipliedAlpha());
    // Opacity is set before the type and percentage, so the vertices read below are built with it
    // in place. With premultiplied alpha, white at opacity 128 becomes 255 * 128 / 255 = 128 in
    // the colour channels as well as in alpha.
    timer->sprite()->setOpacity(128);
    timer->setType(kCCProgressTimerTypeHorizontalBarLR);
    timer->setPercentage(30);
    const ccColor4B colour = timer->vertexData().at(0).colors;
    EXPECT_EQ(colour.r, 128);
    EXPECT_EQ(colour.g, 128);
    EXPECT_EQ(colour.a, 128);
}

TEST_F(Engine_CCProgressTimer, DrawsTheLeftHalfAtFiftyPercent)
{
    // Viewport and projection both span 16 units, so one unit is one pixel and the vertex
    // positions can be checked against pixel coordinates.
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 16, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    Ref<CCProgressTimer> timer = whiteTimer(kCCProgressTimerTypeHorizontalBarLR);
    // The anchor is the middle of the timer, so placing it at (8, 8) makes it cover 0 to 16 on
    // both axes.
    timer->setPosition(ccp(8, 8));
    timer->setPercentage(50);
    // Opaque black differs from the white texture, so pixels the bar leaves alone can be told
    // apart.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    timer->visit();
    auto image = SpriteGL::context()->readPixels();
    ASSERT_TRUE(image);
    // At 50 percent the bar covers x from 0 to 8. The samples at 3 and 12 sit well inside each
    // half, away from the edge.
    EXPECT_EQ(image->pixelAt(3, 8), (platform::GLPixel { 255, 255, 255, 255 }));
    EXPECT_EQ(image->pixelAt(12, 8), (platform::GLPixel { 0, 0, 0, 255 }));
}

TEST_F(Engine_CCProgressTimer, ProgressActionsRunThePercentage)
{
    Ref<CCProgressTimer> timer = whiteTimer(kCCProgressTimerTypeRadialCW);
    timer->setPercentage(100);
    Ref<CCProgressTo> to = CCProgressTo::actionWithDuration_percent(2, 60);
    to->startWithTarget(timer.get());
    // The argument is the fraction of the action completed, not seconds. Starting from 0 gives 60
    // * 0.5 = 30, whereas starting from 100 would have given 80.
    to->update(0.5f);
    EXPECT_FLOAT_EQ(timer->percentage(), 30); // a full timer starts again from empty

    // The copy keeps the target of 60 but takes its start from the timer when it is started: 40 +
    // (60 - 40) * 0.5 = 50. Reusing the first run's start of 0 would give 30.
    timer->setPercentage(40);
    Ref<CCProgressTo> again = staticRefCast<CCProgressTo>(to->copyWithZone());
    again->startWithTarget(timer.get());
    again->update(0.5f);
    EXPECT_FLOAT_EQ(timer->percentage(), 50);

    Ref<CCProgressFromTo> down = CCProgressFromTo::actionWithDuration_from_to(3, 100, 0);
    // Reversing swaps the two ends and keeps the duration. Both ends belong to the action, so the
    // timer's current 50 is ignored and a quarter of the way gives 100 * 0.25 = 25.
    Ref<CCProgressFromTo> up = staticRefCast<CCProgressFromTo>(down->reverse());
    EXPECT_EQ(up->duration(), 3);
    EXPECT_EQ(up->from(), 0);
    EXPECT_EQ(up->to(), 100);
    up->startWithTarget(timer.get());
    up->update(0.25f);
    EXPECT_FLOAT_EQ(timer->percentage(), 25);
    // A plain node has no percentage to drive, so starting on one throws instead of accepting the
    // target.
    EXPECT_THROW(up->startWithTarget(CCNode::node().get()), std::exception);
}
