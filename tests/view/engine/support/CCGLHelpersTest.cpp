/*
 * Checks the matrices that gluLookAt and gluPerspective leave in OpenGL, reading them back from a
 * small headless context instead of drawing.
 */
#include "view/engine/support/CCGLHelpers.h"

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

struct Point3 {
    float x, y, z;
};

// OpenGL stores matrices by column, so the translation sits in m[12] to m[14]. The w row is
// ignored, which suits a view matrix but not a perspective one.
Point3 throughMatrix(GLenum which, Point3 p)
{
    float m[16];
    glGetFloatv(which, m);
    return { m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
        m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] };
}

class Engine_CCGLHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = testsupport::HeadlessGL::create(8, 8);
        ASSERT_TRUE(m_context);
    }
    Ref<platform::GLContext> m_context;
};

} // namespace

TEST_F(Engine_CCGLHelpers, LookAtPutsTheCentreInFrontOfTheEye)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(5, 0, 0, 0, 0, 0, 0, 1, 0); // from +x towards the origin, y up
    struct Case {
        Point3 world, eye;
    };
    // The eye looks down its negative z axis, so the origin, 5 units away, lands at z = -5.
    for (Case c : { Case { { 0, 0, 0 }, { 0, 0, -5 } }, Case { { 0, 0, 1 }, { -1, 0, -5 } },
             Case { { 0, 1, 0 }, { 0, 1, -5 } }, Case { { 5, 0, 0 }, { 0, 0, 0 } } }) {
        Point3 seen = throughMatrix(GL_MODELVIEW_MATRIX, c.world);
        EXPECT_NEAR(seen.x, c.eye.x, 1e-5f);
        EXPECT_NEAR(seen.y, c.eye.y, 1e-5f);
        EXPECT_NEAR(seen.z, c.eye.z, 1e-5f);
    }
}

TEST_F(Engine_CCGLHelpers, PerspectiveIsTheFrustumOfTheFieldOfView)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 2, 1, 10);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // The cotangent of 45 degrees is 1, halved across by the aspect of 2. With near 1 and far 10,
    // depth gives 11 / -9 and 20 / -9.
    const float expected[16] = { 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -11.0f / 9, -1, 0, 0, -20.0f / 9, 0 };
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-5f) << "element " << i;
    glLoadIdentity();
}
