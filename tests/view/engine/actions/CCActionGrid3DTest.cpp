/*
 * Checks mesh effects by comparing single grid vertices with values worked out from the effect's
 * formula. A test builds an effect, and startAt() starts it on the fixture's node, sets its
 * progress and hands back the node's mesh, so vertices can be read without running frames. Centres
 * are given in points while vertices are in pixels, so a centre doubles on its way into the mesh.
 */
#include "platform/foundation/Error.h"
#include "support/GridTestSupport.h"
#include "view/engine/actions/CCFlipX3D.h"
#include "view/engine/actions/CCFlipY3D.h"
#include "view/engine/actions/CCGrid3DAction.h"
#include "view/engine/actions/CCLens3D.h"
#include "view/engine/actions/CCLiquid.h"
#include "view/engine/actions/CCPageTurn3D.h"
#include "view/engine/actions/CCRipple3D.h"
#include "view/engine/actions/CCShaky3D.h"
#include "view/engine/actions/CCTwirl.h"
#include "view/engine/actions/CCWaves.h"
#include "view/engine/actions/CCWaves3D.h"

#include <cmath>

namespace {

// The director's window is 960 x 640 pixels at a content scale of 2; a grid of 96 x 64
// cells has 10-pixel steps.
class Engine_MeshEffects : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        node = CCNode::node();
    }
    void TearDown() override
    {
        // The node goes first, together with the grid attached to it, while the base fixture is
        // still set up.
        node = nullptr;
        GridTest::TearDown();
    }
    // The reference points into the grid attached to the node, so take a new one after starting
    // another effect. The cast is unchecked and fits only effects that use a CCGrid3D.
    CCGrid3D& startAt(CCGrid3DAction& action, float t)
    {
        action.startWithTarget(node.get());
        action.update(t);
        return *static_cast<CCGrid3D*>(node->grid());
    }
    Ref<CCNode> node;
};

} // namespace

TEST_F(Engine_MeshEffects, Waves3DLiftsEachVertexBySineOfItsPlace)
{
    Ref<CCWaves3D> waves = CCWaves3D::actionWithWaves_amplitude_grid_duration(2, 10, ccg(96, 64), 1);
    CCGrid3D& grid = startAt(*waves, 0);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(0, 0)).z, 0);
    // The sine runs over x + y: (100 + 60) * 0.01 = 1.6.
    EXPECT_NEAR(grid.vertex(ccg(10, 6)).z, 10 * sinf(1.6f), 1e-4f); // pixel (100, 60)
    EXPECT_FLOAT_EQ(grid.vertex(ccg(10, 6)).x, 100);
    waves->setAmplitudeRate(0.5f);
    waves->update(0);
    // The rate scales the amplitude to 10 * 0.5 = 5. The height is worked out anew from the
    // original vertex and not added to the previous one.
    EXPECT_NEAR(grid.vertex(ccg(10, 6)).z, 5 * sinf(1.6f), 1e-4f);
}

TEST_F(Engine_MeshEffects, Ripple3DMovesOnlyVerticesInsideItsRadius)
{
    // The centre is given in points: (50, 50) is pixel (100, 100).
    Ref<CCRipple3D> ripple
        = CCRipple3D::actionWithPosition_radius_waves_amplitude_grid_duration(ccp(50, 50), 100, 2, 20, ccg(96, 64), 1);
    CCGrid3D& grid = startAt(*ripple, 0);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(10, 0)).z, 0); // pixel (100, 0): distance exactly 100
    EXPECT_FLOAT_EQ(grid.vertex(ccg(30, 30)).z, 0);
    // The radius stays 100 pixels, unlike the centre, which is converted. With d = 50 the falloff
    // is (50 / 100)^2 = 0.25, so the height is sin(5) * 20 * 0.25, about -4.79.
    float d = 50; // pixel (100, 50)
    float expected = sinf((100 - d) * 0.1f) * 20 * powf((100 - d) / 100, 2);
    EXPECT_NEAR(grid.vertex(ccg(10, 5)).z, expected, 1e-4f);
}

TEST_F(Engine_MeshEffects, LiquidKeepsTheBorderAndWavesUseTheDisplacedX)
{
    // Four cells each way over 960 x 640 pixels make steps of 240 x 160.
    Ref<CCLiquid> liquid = CCLiquid::actionWithWaves_amplitude_grid_duration(1, 30, ccg(4, 4), 1);
    CCGrid3D& grid = startAt(*liquid, 0.3f);
    for (int32_t k = 0; k <= 4; ++k) {
        EXPECT_FLOAT_EQ(grid.vertex(ccg(0, k)).x, 0);
        EXPECT_FLOAT_EQ(grid.vertex(ccg(4, k)).x, 960);
        EXPECT_FLOAT_EQ(grid.vertex(ccg(k, 4)).y, 640);
    }
    EXPECT_NE(grid.vertex(ccg(2, 2)).x, 480);

    Ref<CCWaves> waves
        = CCWaves::actionWithWaves_amplitude_horizontal_vertical_grid_duration(1, 30, true, true, ccg(4, 4), 1);
    CCGrid3D& mesh = startAt(*waves, 0.3f);
    float w = 2 * 3.1415927f * 0.3f;
    // The order matters: x is shifted first, from the original y of 160, and y then uses that
    // shifted x of about 229.9 instead of 240.
    float x = 240 + sinf(w + 160 * 0.01f) * 30;
    EXPECT_NEAR(mesh.vertex(ccg(1, 1)).x, x, 1e-3f);
    EXPECT_NEAR(mesh.vertex(ccg(1, 1)).y, 160 + sinf(w + x * 0.01f) * 30, 1e-3f);
}

TEST_F(Engine_MeshEffects, LensIsComputedOnceUntilItMoves)
{
    Ref<CCLens3D> lens = CCLens3D::actionWithPosition_radius_grid_duration(ccp(-1, -1), 100, ccg(96, 64), 1);
    EXPECT_FLOAT_EQ(lens->positionInPixels().x, 0) << "(-1, -1) is the unset position";
    lens->setPosition(ccp(100, 100)); // pixel (200, 200)
    CCGrid3D& grid = startAt(*lens, 0);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(20, 20)).z, 0) << "the centre keeps its z";
    float near = grid.vertex(ccg(21, 20)).z; // 10 pixels off
    // At 10 pixels from the centre (100 - 10) / 100 = 0.9 is left of the radius. The height is
    // 0.9^0.7 * 100 * 0.7, about 65, where 0.7 is the lens effect used when none is set.
    EXPECT_NEAR(near, expf(logf(0.9f) * 0.7f) * 100 * 0.7f, 1e-3f);
    // Clearing the vertex by hand makes a second computation visible, since it would bring the
    // height back.
    grid.setVertex_vertex(ccg(21, 20), {});
    lens->update(0.5f);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(21, 20)).z, 0) << "not recomputed without a move";

    lens->setLensEffect(0.2f);
    Ref<CCLens3D> copy = ccCopyAction(*lens);
    // A copy does not take over the changed lens effect of 0.2; it has the initial 0.7.
    EXPECT_FLOAT_EQ(copy->lensEffect(), 0.7f);
}

TEST_F(Engine_MeshEffects, PageTurnStartsFlatLiftedAndEndsWithoutNaN)
{
    Ref<CCPageTurn3D> turn = CCPageTurn3D::actionWithSize_duration(ccg(16, 12), 1);
    CCGrid3D& grid = startAt(*turn, 0);
    ccVertex3F v = grid.vertex(ccg(8, 6));
    EXPECT_NEAR(v.x, 480, 1e-2f);
    EXPECT_NEAR(v.y, 320, 1e-2f);
    // Even at progress 0 the page lies slightly above the plane, while x and y are still those of
    // the flat grid.
    EXPECT_FLOAT_EQ(v.z, 0.5f);
    turn->update(1);
    for (int32_t i = 0; i <= 16; ++i)
        for (int32_t j = 0; j <= 12; ++j) {
            ccVertex3F p = grid.vertex(ccg(i, j));
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i << "," << j;
        }
}

TEST_F(Engine_MeshEffects, FlipX3DTurnsTheEdgesOverAndNeedsOneCell)
{
    Ref<CCFlipX3D> flip = CCFlipX3D::actionWithDuration(1);
    CCGrid3D& grid = startAt(*flip, 0.5f);
    // Halfway through the turn the edges have moved in by 960 * (1 - cos(pi / 4)), about 281
    // pixels. One edge comes forward and the other goes back by a quarter of the width, 960 / 4 =
    // 240.
    float diffX = 960 - 960 * cosf(3.1415927f / 4);
    EXPECT_NEAR(grid.vertex(ccg(0, 0)).x, diffX, 1e-2f);
    EXPECT_NEAR(grid.vertex(ccg(1, 1)).x, 960 - diffX, 1e-2f);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(0, 1)).z, 240);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(1, 0)).z, -240);

    try {
        makeRef<CCFlipY3D>()->initWithSize_duration(ccg(2, 1), 1);
        ADD_FAILURE() << "no exception";
    } catch (const platform::NamedException& e) {
        // The vertical flip reports a wrong size under the name FlipX3D too.
        EXPECT_EQ(e.name(), "FlipX3D");
        EXPECT_EQ(e.reason(), "Grid size must be (1,1)");
    }
}

TEST_F(Engine_MeshEffects, ShakyWithoutARangeLeavesTheMeshFlat)
{
    Ref<CCShaky3D> shaky = CCShaky3D::actionWithRange_shakeZ_grid_duration(0, true, ccg(4, 4), 1);
    CCGrid3D& grid = startAt(*shaky, 0.5f);
    EXPECT_FLOAT_EQ(grid.vertex(ccg(1, 1)).x, 240);
    Ref<CCShaky3D> shaking = CCShaky3D::actionWithRange_shakeZ_grid_duration(3, false, ccg(4, 4), 1);
    CCGrid3D& shaken = startAt(*shaking, 0.5f);
    for (int32_t k = 0; k <= 4; ++k) {
        float dx = shaken.vertex(ccg(k, 2)).x - float(k) * 240;
        // Offsets are whole pixels from -range up to range - 1, so a range of 3 gives -3 to 2 and
        // never 3.
        EXPECT_TRUE(dx >= -3 && dx <= 2 && dx == std::floor(dx)) << dx;
        EXPECT_FLOAT_EQ(shaken.vertex(ccg(k, 2)).z, 0);
    }
}

TEST_F(Engine_MeshEffects, TwirlTurnsAroundItsCentreByTheCellDistance)
{
    Ref<CCTwirl> twirl = CCTwirl::actionWithPosition_twirls_amplitude_grid_duration(ccp(240, 160), 1, 1, ccg(4, 4), 1);
    CCGrid3D& grid = startAt(*twirl, 0.25f);
    // Vertex (0, 0) lies two cells from the centre each way, hence sqrt(4 + 4). The cosine is
    // taken at pi and gives -1, so the angle is about -0.283 and the vertex lands near (108.4,
    // -121.2).
    float a = sqrtf(8) * cosf(3.1415927f / 2 + 0.25f * 3.1415927f * 2) * 0.1f; // vertex (0, 0)
    ccVertex3F v = grid.vertex(ccg(0, 0));
    EXPECT_NEAR(v.x, 480 + sinf(a) * -320 + cosf(a) * -480, 1e-2f);
    EXPECT_NEAR(v.y, 320 + cosf(a) * -320 - sinf(a) * -480, 1e-2f);
    // The centre (240, 160) in points is pixel (480, 320), which is vertex (2, 2). Its distance is
    // 0, so it is not turned.
    ccVertex3F centre = grid.vertex(ccg(2, 2));
    EXPECT_FLOAT_EQ(centre.x, 480);
}
