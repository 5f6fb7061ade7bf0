/*
 * Checks the capability record a live GL context reports, then the static override that can stand
 * in front of it. Both tests create a small headless context first, as the probed values come from
 * it. The second test must unpin before it ends, or later callers of current() would still get the
 * pinned record.
 */
#include "platform/gl/GLCapabilities.h"

#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

using platform::GLCapabilities;
using platform::GLContext;

TEST(Platform_GLCapabilities, ProbeReportsWhatMesaOffers)
{
    Ref<GLContext> context = testsupport::HeadlessGL::create(8, 8);
    ASSERT_TRUE(context);
    const GLCapabilities& caps = context->capabilities();
    EXPECT_NE(caps.version.find("OpenGL ES-CM 1.1"), std::string::npos) << caps.version;
    // Mesa offers far more; the engine is given the phone's figure.
    EXPECT_EQ(caps.maxTextureSize, GLCapabilities::deviceMaxTextureSize);
    EXPECT_TRUE(caps.supportsFramebufferObject);
    EXPECT_TRUE(caps.supportsNPOT);
    EXPECT_TRUE(caps.supportsVertexArrayObjects);
    EXPECT_FALSE(caps.supportsPVRTC);
    EXPECT_TRUE(caps.hasExtension("GL_OES_framebuffer_object"));
    // This name is a prefix of the one found above, so the lookup has to match whole names, not
    // substrings.
    EXPECT_FALSE(caps.hasExtension("GL_OES_framebuffer"));
}

TEST(Platform_GLCapabilities, PinnedCapabilitiesOverrideTheProbeUntilUnpinned)
{
    Ref<GLContext> context = testsupport::HeadlessGL::create(8, 8);
    ASSERT_TRUE(context);
    GLCapabilities device;
    device.maxTextureSize = 1024;
    device.supportsPVRTC = true;
    device.extensions = { "GL_OES_vertex_array_object", "GL_IMG_texture_compression_pvrtc" };
    GLCapabilities::pin(device);

    GLCapabilities seen = GLCapabilities::current();
    EXPECT_EQ(seen.maxTextureSize, 1024);
    EXPECT_TRUE(seen.supportsPVRTC);
    // Left at its default in the pinned record: pinning replaces the probed record whole and does
    // not merge the two.
    EXPECT_FALSE(seen.supportsNPOT);
    EXPECT_TRUE(seen.hasExtension("GL_IMG_texture_compression_pvrtc")); // found although pinned unsorted

    GLCapabilities::unpin();
    EXPECT_EQ(GLCapabilities::current().maxTextureSize, context->capabilities().maxTextureSize);
    EXPECT_FALSE(GLCapabilities::current().supportsPVRTC);
}
