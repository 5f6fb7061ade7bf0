/*
 * Checks three things: the camera's look-at, how a node's transform applies it around the anchor
 * point, and the orbit action that moves the eye. The camera cases call locate or transform and
 * then send known points through the current GL model-view matrix, so they compare where points
 * land rather than matrix entries. The orbit cases start the action on a node's camera and compare
 * the eye, or the spherical coordinates read from it, with values worked out in the test. Camera
 * setters and getters use points while the matrix uses pixels, linked by the global
 * g_ccContentScaleFactor.
 */
#include "view/engine/nodes/CCCamera.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "support/ActionTestSupport.h"
#include "support/EngineGLTest.h"
#include "view/engine/actions/CCOrbitCamera.h"
#include "view/engine/actions/CCReverseTime.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace {

struct Vec3 {
    float x, y, z;
};

// GL hands the matrix back column by column, so m[12], m[13] and m[14] are the translation and p
// is taken with w = 1. The fourth row is dropped, which is enough for look-ats and translations
// but would be wrong for a projection.
Vec3 throughModelView(Vec3 p)
{
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    return { m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
        m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] };
}

// The values are in points, while throughModelView gives pixels. The two can be compared directly
// only at scale factor 1.
Vec3 eyeOf(const CCCamera& camera)
{
    Vec3 v;
    camera.eyeX_eyeY_eyeZ(&v.x, &v.y, &v.z);
    return v;
}

Vec3 centerOf(const CCCamera& camera)
{
    Vec3 v;
    camera.centerX_centerY_centerZ(&v.x, &v.y, &v.z);
    return v;
}

Vec3 upOf(const CCCamera& camera)
{
    Vec3 v;
    camera.upX_upY_upZ(&v.x, &v.y, &v.z);
    return v;
}

// A tolerance of 0 asks for exact equality, which the cases use for values that should come back
// untouched.
void expectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// An active grid that is never drawn (the cases only transform).
class FixedGrid : public CCGridBase {
public:
    FixedGrid() { m_active = true; }
};

using Engine_CCCamera = EngineGLTest<8>;

} // namespace

TEST_F(Engine_CCCamera, NewCameraRestsAndLocatesNothing)
{
    // Comparing the bit pattern pins the exact float, 2^-23 or about 1.19e-7. The orbit cases
    // below use this tiny rest distance as their unit of radius.
    EXPECT_EQ(std::bit_cast<uint32_t>(CCCamera::getZEye()), 0x34000000u);
    Ref<CCCamera> camera = makeRef<CCCamera>();
    EXPECT_FALSE(camera->dirty());
    expectNear(eyeOf(*camera), { 0, 0, CCCamera::getZEye() }, 0, "eye");
    expectNear(centerOf(*camera), { 0, 0, 0 }, 0, "centre");
    expectNear(upOf(*camera), { 0, 1, 0 }, 0, "up");

    // The dirty mark is clear here, so locate must leave the matrix exactly as it was, although
    // the eye does not sit on the centre.
    camera->locate();
    expectNear(throughModelView({ 3, 4, 5 }), { 3, 4, 5 }, 0, "a camera at rest leaves the matrix alone");
}

TEST_F(Engine_CCCamera, StoresEyeAndCentreInPixelsAndGivesThemBackInPoints)
{
    g_ccContentScaleFactor = 2;
    Ref<CCCamera> camera = makeRef<CCCamera>();
    camera->setEyeX_eyeY_eyeZ(1, 2, 3);
    EXPECT_TRUE(camera->dirty());
    camera->setCenterX_centerY_centerZ(1, 2, -4);
    camera->setUpX_upY_upZ(0, 1, 0);
    expectNear(eyeOf(*camera), { 1, 2, 3 }, 0, "eye");
    expectNear(centerOf(*camera), { 1, 2, -4 }, 0, "centre");
    expectNear(upOf(*camera), { 0, 1, 0 }, 0, "up is a direction, never scaled");
    // The description prints the stored pixels, not the points passed in: at factor 2 the centre
    // (1, 2, -4) reads (2.00,4.00,-8.00).
    EXPECT_NE(camera->description().find(" | center = (2.00,4.00,-8.00)>"), std::string::npos) << camera->description();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The address that follows is left unchecked.
    EXPECT_EQ(camera->description().rfind("<CCCamera = ", 0), 0u) << camera->description();

    // The look-at works in pixels: the centre lies 2 x 7 pixels in front of the eye.
    camera->locate();
    expectNear(throughModelView({ 2, 4, -8 }), { 0, 0, -14 }, 1e-4f, "centre seen from the eye");
}

TEST_F(Engine_CCCamera, MovedCameraStaysAppliedUntilRestoredOrCleaned)
{
    Ref<CCCamera> camera = makeRef<CCCamera>();
    camera->setEyeX_eyeY_eyeZ(0, 0, 5);
    camera->locate();
    EXPECT_TRUE(camera->dirty()) << "locate keeps the mark";
    expectNear(throughModelView({ 0, 0, 0 }), { 0, 0, -5 }, 1e-5f, "first look-at");

    camera->restore();
    EXPECT_FALSE(camera->dirty());
    expectNear(eyeOf(*camera), { 0, 0, CCCamera::getZEye() }, 0, "restored eye");
    // The first look-at is still in the matrix, because restore changes the camera and not GL.
    // Without this reset the next check would see the old shift of -5.
    glLoadIdentity();
    camera->locate();
    expectNear(throughModelView({ 1, 2, 3 }), { 1, 2, 3 }, 0, "restored camera");

    camera->setUpX_upY_upZ(0, 1, 0);
    // Clearing the mark by hand must be enough to switch the look-at off, whatever vectors the
    // camera holds.
    camera->setDirty(false);
    camera->locate();
    expectNear(throughModelView({ 1, 2, 3 }), { 1, 2, 3 }, 0, "cleaned camera");
}

TEST_F(Engine_CCCamera, NodeTransformLooksThroughItsMovedCameraAroundTheAnchor)
{
    // Node at (10, 20) points, 40 x 20 content, anchored in the middle. The
    // moved camera looks from +x at the origin, so (x, y, z) becomes (-z, y, x - eye).
    struct Case {
        const char* name;
        float scale;
        // These switches build up one step at a time, so a failing row shows which part of the
        // transform broke. An active grid must keep the node from applying its own camera, so that
        // row expects the same places as "no camera".
        bool requestCamera, moveCamera, grid, anchored;
        Vec3 origin, anchor; // where the node's origin and anchor point land (pixels)
    };
    // For "moved camera" the origin lies at (-20, -10, 0) from the anchor. Looking from x = 5
    // turns that into (0, -10, -25), and adding the anchor's place (10, 20, 0) gives (10, 10,
    // -25). At scale 2 the eye is 10 pixels out and the offset is (-40, -20, 0), which gives (20,
    // 20, -50).
    const Case cases[] = {
        { "no camera", 1, false, false, false, true, { -10, 10, 0 }, { 10, 20, 0 } },
        { "camera at rest", 1, true, false, false, true, { -10, 10, 0 }, { 10, 20, 0 } },
        { "moved camera", 1, true, true, false, true, { 10, 10, -25 }, { 10, 20, -5 } },
        { "moved camera, active grid", 1, true, true, true, true, { -10, 10, 0 }, { 10, 20, 0 } },
        { "moved camera, anchor at origin", 1, true, true, false, false, { 10, 20, -5 }, { 10, 20, -5 } },
        { "moved camera, scale 2", 2, true, true, false, true, { 20, 20, -50 }, { 20, 40, -10 } },
    };
    for (const Case& c : cases) {
        g_ccContentScaleFactor = c.scale;
        Ref<CCNode> node = CCNode::node();
        node->setPosition(ccp(10, 20));
        node->setContentSize(CGSizeMake(40, 20));
        node->setAnchorPoint(c.anchored ? ccp(0.5f, 0.5f) : ccp(0, 0));
        if (c.requestCamera) {
            EXPECT_EQ(node->camera(), node->camera()) << c.name << ": created once and kept";
        }
        if (c.moveCamera)
            node->camera()->setEyeX_eyeY_eyeZ(5, 0, 0);
        if (c.grid)
            node->setGrid(makeRef<FixedGrid>());

        // transform multiplies onto the current matrix, so each row has to start from identity or
        // it would inherit the previous one.
        glLoadIdentity();
        node->transform();
        // The matrix works in pixels, so the anchor is read in pixels too: (20, 10) at scale 1 and
        // (40, 20) at scale 2 for the centred anchor.
        CGPoint anchor = node->anchorPointInPixels();
        expectNear(throughModelView({ 0, 0, 0 }), c.origin, 1e-4f, std::string(c.name) + ": origin");
        expectNear(throughModelView({ anchor.x, anchor.y, 0 }), c.anchor, 1e-4f, std::string(c.name) + ": anchor");
    }
}

// Orbiting

namespace {

class Engine_CCOrbitCamera : public ActionTest {
protected:
    void TearDown() override
    {
        // The factor is a global and one case below sets it to 2; left alone, it would carry over
        // into later tests.
        g_ccContentScaleFactor = 1;
        ActionTest::TearDown();
    }
};

} // namespace

TEST_F(Engine_CCOrbitCamera, EyeTravelsOverTheSphereAroundTheStartingCentre)
{
    Ref<CCNode> node = runningNode();
    // Radius 1e6 rest distances (about 0.119 points); zenith 0 -> 90, azimuth 0 -> 90 degrees over 1 s.
    Ref<CCOrbitCamera> orbit
        = CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
            1, 1e6f, 0, 0, 90, 0, 90);
    node->runAction(orbit);
    const float r = 1e6f * CCCamera::getZEye();
    const float pi = std::numbers::pi_v<float>;
    struct Step {
        ccTime dt;
        float zenith, azimuth; // radians
    };
    // The first step reports progress 0.
    for (Step s : { Step { 0.1f, 0, 0 }, Step { 0.5f, pi / 4, pi / 4 }, Step { 0.5f, pi / 2, pi / 2 } }) {
        // The 0.1 s of the first tick does not count towards the duration. The next 0.5 s
        // therefore lands exactly on half way, 45 degrees for both angles, and the last one on the
        // end.
        tick(s.dt);
        ASSERT_TRUE(node->camera()->dirty());
        Vec3 eye = eyeOf(*node->camera());
        // Zenith is measured from +z and azimuth from +x within the x-y plane. At zenith 0 the eye
        // is (0, 0, r) whatever the azimuth; at 90 and 90 degrees it is (0, r, 0).
        Vec3 expected = { r * std::sin(s.zenith) * std::cos(s.azimuth), r * std::sin(s.zenith) * std::sin(s.azimuth),
            r * std::cos(s.zenith) };
        expectNear(eye, expected, 1e-6f, "eye");
        EXPECT_NEAR(std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z), r, 1e-6f);
    }
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Engine_CCOrbitCamera, OrbitsAroundTheCentreTheCameraHadAtTheStart)
{
    g_ccContentScaleFactor = 2;
    Ref<CCNode> node = runningNode();
    // The centre has to be set before the action starts, since the orbit is laid around the centre
    // found at that moment.
    node->camera()->setCenterX_centerY_centerZ(1, 2, 3);
    Ref<CCOrbitCamera> orbit
        = CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
            1, 1e7f, 1e7f, 90, 0, 180, 0);
    node->runAction(orbit);
    tick(0.1f);
    // The radius ends at 2e7 x 2^-23, about 2.384 points, so the eye's x is 1 - 2.384 = -1.384.
    tick(1);
    // At the end: radius 2e7 rest distances along the azimuth 180 in the plane of the centre.
    expectNear(eyeOf(*node->camera()), { 1 - 2e7f * CCCamera::getZEye(), 2, 3 }, 1e-5f, "eye in points");
    expectNear(centerOf(*node->camera()), { 1, 2, 3 }, 0, "centre untouched");
}

TEST_F(Engine_CCOrbitCamera, ReverseOrbitEndsWhereTheOrbitBegan)
{
    Ref<CCNode> node = runningNode();
    Ref<CCOrbitCamera> orbit
        = CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
            1, 1e6f, 0, 90, 90, 0, 0);
    // The orbit runs from zenith 90 to 180 degrees, so its reverse runs from 180 back to 90 and
    // must finish on the +x axis.
    Ref<CCFiniteTimeAction> back = orbit->reverse();
    ASSERT_TRUE(back);
    node->runAction(back);
    tick(0.1f);
    tick(1);
    const float r = 1e6f * CCCamera::getZEye();
    expectNear(eyeOf(*node->camera()), { r, 0, 0 }, 1e-6f, "the orbit's start: zenith 90, azimuth 0");
    EXPECT_EQ(orbit->target(), nullptr) << "the reverse plays a copy, the original stays unstarted";
}

TEST_F(Engine_CCOrbitCamera, SphericalCoordinatesOfTheEyeAroundTheCentre)
{
    const float pi = std::numbers::pi_v<float>;
    const float eps = CCCamera::getZEye();
    struct Case {
        const char* name;
        Vec3 eye, center;
        float radius, zenith, azimuth;
    };
    // Radii are counted in rest distances, so an eye 2 * eps away has radius 2. With the eye on
    // the centre there is no direction to measure, and the expected answer is the fixed triple 1,
    // pi / 2, 0. The rows with negative x check that the azimuth lands in the correct quadrant:
    // (-eps, eps) is 3 * pi / 4, not pi / 4.
    const Case cases[] = {
        { "eye on the centre", { 1, 1, 1 }, { 1, 1, 1 }, 1, pi / 2, 0 },
        { "camera at rest", { 0, 0, eps }, { 0, 0, 0 }, 1, 0, 0 },
        { "along +y", { 0, 2 * eps, 0 }, { 0, 0, 0 }, 2, pi / 2, pi / 2 },
        { "behind on -x", { -3 * eps, 0, 0 }, { 0, 0, 0 }, 3, pi / 2, pi },
        { "-x, +y", { -eps, eps, 0 }, { 0, 0, 0 }, std::sqrt(2.0f), pi / 2, 3 * pi / 4 },
        { "below, +x", { eps, 0, -eps }, { 0, 0, 0 }, std::sqrt(2.0f), 3 * pi / 4, 0 },
    };
    for (const Case& c : cases) {
        Ref<CCNode> node = runningNode();
        node->camera()->setCenterX_centerY_centerZ(c.center.x, c.center.y, c.center.z);
        node->camera()->setEyeX_eyeY_eyeZ(c.eye.x, c.eye.y, c.eye.z);
        Ref<CCOrbitCamera> orbit
            = CCOrbitCamera::actionWithDuration_radius_deltaRadius_angleZ_deltaAngleZ_angleX_deltaAngleX(
                1, 1, 0, 0, 0, 0, 0);
        // Starting the action by hand gives it a target whose camera it can read, without any tick
        // moving the eye first.
        orbit->startWithTarget(node.get());
        float radius, zenith, azimuth;
        orbit->sphericalRadius_zenith_azimuth(&radius, &zenith, &azimuth);
        EXPECT_NEAR(radius, c.radius, 1e-4f) << c.name;
        EXPECT_NEAR(zenith, c.zenith, 1e-5f) << c.name;
        EXPECT_NEAR(azimuth, c.azimuth, 1e-5f) << c.name;
    }
}
