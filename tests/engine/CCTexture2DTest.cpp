/*
 * Creates textures on a real GL context and checks their sizes, their ownership of the GL name and
 * their wrap settings. The context is opened once for the whole suite, so a name that a test
 * leaves behind would outlive that test. The content scale factor is global and decides how pixels
 * become points, so it is set back to 1 after each test.
 */
#include "engine/CCTexture2D.h"

#include "SpriteTestSupport.h"
#include "engine/ccMacros.h"
#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"

class Engine_CCTexture2D : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void TearDown() override { __ccContentScaleFactor = 1; }
};

TEST_F(Engine_CCTexture2D, RawPixelsMakeAGLTextureSizedInPixelsAndPoints)
{
    __ccContentScaleFactor = 2;
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    const uint8_t pixels[4 * 2 * 4] = {};
    // The texture is 4 pixels wide but only 3 hold content, so maxS is 3 / 4 = 0.75, and at scale
    // 2 the content is 3 / 2 = 1.5 points wide.
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        pixels, kTexturePixelFormat_RGBA8888, 4, 2, CGSizeMake(3, 2));

    EXPECT_TRUE(glIsTexture(texture->name()));
    EXPECT_EQ(texture->pixelsWide(), 4u);
    EXPECT_EQ(texture->pixelsHigh(), 2u);
    EXPECT_FLOAT_EQ(texture->maxS(), 0.75f);
    EXPECT_FLOAT_EQ(texture->maxT(), 1.0f);
    EXPECT_EQ(texture->contentSizeInPixels(), CGSizeMake(3, 2));
    EXPECT_EQ(texture->contentSize(), CGSizeMake(1.5f, 1));
    EXPECT_EQ(texture->bitsPerPixelForFormat(), 32u);
    EXPECT_TRUE(texture->shouldDeleteOpenGLTexture());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Engine_CCTexture2D, DestructionDeletesTheGLNameOnlyWhenItOwnsIt)
{
    GLuint owned = 0;
    GLuint borrowed = 0;
    {
        Ref<CCTexture2D> texture = textureWithPixels(2, 2);
        owned = texture->name();
        Ref<CCTexture2D> wrapper = textureWithPixels(2, 2);
        borrowed = wrapper->name();
        wrapper->setShouldDeleteOpenGLTexture(false);
    }
    EXPECT_FALSE(glIsTexture(owned));
    EXPECT_TRUE(glIsTexture(borrowed));
    // The wrapper gave up ownership, so the test deletes the name itself.
    glDeleteTextures(1, &borrowed);
}

TEST_F(Engine_CCTexture2D, RepeatingWrapNeedsPowerOfTwoSides)
{
    const ccTexParams repeat { GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT };
    EXPECT_NO_THROW(textureWithPixels(4, 2)->setTexParameters(repeat));
    EXPECT_THROW(textureWithPixels(3, 2)->setTexParameters(repeat), platform::AssertionFailedException);
    // The same 3-pixel width is accepted here, so the size alone is not what is refused.
    EXPECT_NO_THROW(textureWithPixels(3, 2)->setAliasTexParameters());
}
