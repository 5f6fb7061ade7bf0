// The GL state cache on a real context: inside a tracking pass a call that
// matches the record is skipped (shown by changing GL behind the cache's back),
// every pass starts from nothing known, outside a pass every call reaches GL,
// and the end of a pass leaves the engine's standard state.

#include "view/world/render/GLStateCache.h"

#include "platform/gl/GL.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

class GLStateCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(4, 4); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override { GLStateCache::shared().forgetState(); }
    void TearDown() override
    {
        while (GLStateCache::shared().isTracking())
            GL.endTracking();
    }

    static GLint boundTexture()
    {
        GLint name = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        return name;
    }
    static std::array<GLfloat, 4> currentColor()
    {
        std::array<GLfloat, 4> c {};
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
};

TEST_F(GLStateCacheTest, RepeatedChangesInsideAPassReachGLOnce)
{
    GL.beginTracking();
    GL._glEnable(GL_ALPHA_TEST);
    glDisable(GL_ALPHA_TEST); // behind the cache's back
    GL._glEnable(GL_ALPHA_TEST);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << "the second enable was skipped";

    GL.setCapability(GL_ALPHA_TEST, 0);
    glEnable(GL_ALPHA_TEST);
    GL._glDisable(GL_ALPHA_TEST);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST)) << "the second disable was skipped";

    GL._glColor4ub(10, 20, 30, 40);
    glColor4ub(0, 0, 0, 0);
    GL._glColor4ub(10, 20, 30, 40);
    EXPECT_EQ(currentColor()[0], 0.f) << "the same colour was skipped";
    GL._glColor4ub(10, 20, 30, 41);
    EXPECT_NEAR(currentColor()[3], 41 / 255.f, 1e-3) << "one changed component goes through";
    GL.endTracking();
}

TEST_F(GLStateCacheTest, APassStartsFromNothingKnown)
{
    GLuint names[2];
    glGenTextures(2, names);
    GL.beginTracking();
    GL._glBindTexture(GL_TEXTURE_2D, names[0]);
    GL.endTracking();

    // The engine draws in between and changes what the cache once set.
    glBindTexture(GL_TEXTURE_2D, names[1]);
    glEnable(GL_ALPHA_TEST);

    GL.beginTracking();
    GL._glBindTexture(GL_TEXTURE_2D, names[0]);
    EXPECT_EQ(boundTexture(), GLint(names[0]));
    // A capability the pass knows nothing about is switched off in GL, not assumed off.
    EXPECT_FALSE(GLStateCache::shared().recordedCapability(GL_ALPHA_TEST));
    GL._glDisable(GL_ALPHA_TEST);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // Binding 0 after the start of a pass reaches GL too.
    GL._glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(boundTexture(), 0);
    GL.endTracking();
    glDeleteTextures(2, names);
}

TEST_F(GLStateCacheTest, OutsideAPassNothingIsRecorded)
{
    GL._glEnable(GL_ALPHA_TEST);
    glDisable(GL_ALPHA_TEST);
    GL._glEnable(GL_ALPHA_TEST);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(GLStateCache::shared().recordedCapability(GL_ALPHA_TEST));
    glDisable(GL_ALPHA_TEST);
}

TEST_F(GLStateCacheTest, TrackingSetsAndLeavesTheStandardState)
{
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthFunc(GL_ALWAYS);
    GL.beginTracking();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);

    GL.setCapability(GL_ALPHA_TEST, 1);
    GL._glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL.endTracking();
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST)) << "the engine draws on without the world's alpha test";
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(GLStateCache::shared().recordedCapability(GL_BLEND));
}

TEST_F(GLStateCacheTest, ResetStateRecordsBlendingWithoutCallingGL)
{
    GL.beginTracking();
    glDisable(GL_BLEND);
    GL.resetState();
    EXPECT_EQ(GLStateCache::shared().recordedCapability(GL_BLEND), true);
    EXPECT_FALSE(GLStateCache::shared().recordedCapability(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GL.endTracking();
}

} // namespace
