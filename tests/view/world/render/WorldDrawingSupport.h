#pragma once

// For the world sprite and batch pool tests: one headless GL context per suite set
// up as the world director leaves GL for a frame (orthographic projection of the
// surface in pixels with room for vertex z, depth test, premultiplied blending, the
// three client arrays), solid-colour textures and world sprites cut from them.

#include "platform/gl/GL.h"
#include "support/HeadlessGL.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/render/GLStateCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace worldtest {

template <uint32_t Size = 32> class WorldGLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(Size, Size); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override
    {
        g_ccContentScaleFactor = 1;
        clearFrame();
    }
    void TearDown() override { g_ccContentScaleFactor = 1; }

    static void clearFrame()
    {
        glViewport(0, 0, Size, Size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, Size, 0, Size, -2048, 2048);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClearColor(0, 0, 0, 1);
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // RGBA of the pixel at (x, y), y from the bottom of the surface.
    static std::array<uint8_t, 4> pixel(uint32_t x, uint32_t y)
    {
        std::array<uint8_t, 4> rgba {};
        glReadPixels(GLint(x), GLint(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
};

// A texture of one colour (straight alpha as given), w x h pixels.
inline Ref<CCTexture2D> solidTexture(uint32_t w, uint32_t h, ccColor4B color)
{
    std::vector<uint8_t> data(size_t(w) * h * 4);
    for (size_t i = 0; i < data.size(); i += 4) {
        data[i] = color.r;
        data[i + 1] = color.g;
        data[i + 2] = color.b;
        data[i + 3] = color.a;
    }
    auto texture = makeRef<CCTexture2D>();
    EXPECT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        data.data(), kTexturePixelFormat_RGBA8888, w, h, CGSizeMake(float(w), float(h))));
    return texture;
}

// A world sprite showing the whole texture (a rectangle, or the given shape), its
// bottom-left corner at `origin`.
inline Ref<LGSprite> worldSprite(
    const Ref<CCTexture2D>& texture, CGPoint origin, float z = 0, Ref<LGShape> shape = nullptr)
{
    CGSize size = texture->contentSize();
    if (!shape)
        shape = LGShape::rectangleWithBounds(CGRectMake(0, 0, size.width, size.height));
    auto sprite = makeRef<LGSprite>();
    sprite->initWithTexture_shape_rotated(texture, shape, false);
    sprite->setAnchorPoint(CGPointZero);
    sprite->setPosition(origin);
    sprite->setVertexZ(z);
    return sprite;
}

} // namespace worldtest
