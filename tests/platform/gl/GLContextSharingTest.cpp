// Contexts sharing textures: a loader thread uploads in its own context, the
// drawing context uses the result.

#include "platform/gl/GLContext.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <thread>

using platform::GLContext;
using platform::GLPixel;

namespace {

// Draws texture `name` over the whole 2 x 2 frame, texel for pixel.
void drawTexture(GLuint name)
{
    // Corners run bottom left, bottom right, top left, top right, the order a four-vertex strip
    // needs. No matrix is set here, so the quad fills the frame only while the matrices are
    // identity.
    static const GLfloat vertices[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    static const GLfloat coordinates[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, name);
    // Replace mode ignores the current colour, so the bytes read back can be compared exactly with
    // those uploaded.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
}

} // namespace

class Platform_GLContextSharing : public ::testing::TestWithParam<GLContext::DisplayKind> { };

TEST_P(Platform_GLContextSharing, TextureUploadedOnALoaderThreadIsDrawnByTheMainContext)
{
    Ref<GLContext> main = testsupport::HeadlessGL::create(2, 2, GetParam());
    // A display kind that yields no context ends the test here without a failure.
    if (!main)
        return;

    // Declared outside the threads so that the context outlives the first one and can be handed to
    // the second.
    Ref<GLContext> loader;
    GLuint name = 0;
    std::thread first([&] {
        auto sharing = GLContext::createSharing(*main);
        // A failed assertion in the lambda leaves only the lambda; the check of loader after the
        // join is what stops the test.
        ASSERT_TRUE(sharing) << sharing.error().description();
        loader = *sharing;
        EXPECT_TRUE(loader->isCurrent());
        const uint8_t pixels[] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // The default minifying filter expects mipmaps. With only level 0 uploaded, the texture
        // would be incomplete and the draw would not show it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // A context can be current on just one thread at a time, so it is released before this
        // thread ends.
        GLContext::clearCurrent();
        EXPECT_EQ(GLContext::current(), nullptr);
    });
    // The join also makes name and loader readable here without a lock.
    first.join();
    ASSERT_TRUE(loader);
    EXPECT_TRUE(main->isSharing());
    EXPECT_EQ(GLContext::current(), main.get()); // the main thread kept its context

    // The loader context moves to the next loader thread.
    bool secondThreadDrewNothingWrong = false;
    std::thread second([&] {
        loader->adoptOnCurrentThread();
        // The texture is queried only if makeCurrent() succeeded, since GL calls need a current
        // context.
        secondThreadDrewNothingWrong = loader->makeCurrent().hasValue() && glIsTexture(name);
        GLContext::clearCurrent();
    });
    second.join();
    EXPECT_TRUE(secondThreadDrewNothingWrong);

    ASSERT_TRUE(main->makeCurrent());
    ASSERT_TRUE(glIsTexture(name));
    drawTexture(name);
    auto image = main->readPixels();
    ASSERT_TRUE(image) << image.error().description();
    // Texture row 0 (red, green) is GL's bottom row, the image's last.
    EXPECT_EQ(image->pixelAt(0, 1), (GLPixel { 255, 0, 0, 255 }));
    EXPECT_EQ(image->pixelAt(1, 1), (GLPixel { 0, 255, 0, 255 }));
    // Texel (x, y) is read at (x, 1 - y): blue is the third texel, (0, 1), so it appears at (0,
    // 0).
    EXPECT_EQ(image->pixelAt(0, 0), (GLPixel { 0, 0, 255, 255 }));
    EXPECT_EQ(image->pixelAt(1, 0), (GLPixel { 255, 255, 255, 255 }));
    // The name was generated in the loader context but is deleted from this one, as sharing
    // contexts have common texture names.
    glDeleteTextures(1, &name);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The description becomes part of the test name, so it must be unique for each kind and hold only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(DisplayKinds, Platform_GLContextSharing,
    ::testing::Values(GLContext::DisplayKind::Surfaceless, GLContext::DisplayKind::DevicePbuffer),
    [](const auto& info) { return std::string(platform::describeDisplayKind(info.param)); });
