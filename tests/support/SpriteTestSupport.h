#pragma once

// Shared by the sprite, texture and animate tests: one headless GL context per
// test suite (textures need a current one) and small textures of known pixels.

#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/textures/CCTexture2D.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class SpriteGL {
public:
    // Call from SetUpTestSuite / TearDownTestSuite.
    static void open()
    {
        testsupport::HeadlessGL::open(16, 16);
        CCConfiguration::purgeSharedConfiguration(); // read again from this context
    }
    static void close()
    {
        CCConfiguration::purgeSharedConfiguration();
        testsupport::HeadlessGL::close();
    }
    static platform::GLContext* context() { return &testsupport::HeadlessGL::context(); }
};

// An RGBA8888 texture whose picture fills the allocation; pixels are 0xRRGGBBAA,
// rows from the top of the picture. Without pixels the texture is left undefined.
inline Ref<CCTexture2D> textureWithPixels(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels = {})
{
    std::vector<uint8_t> bytes;
    for (uint32_t pixel : pixels)
        bytes.insert(bytes.end(), { uint8_t(pixel >> 24), uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel) });
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(bytes.empty() ? nullptr : bytes.data(),
        kTexturePixelFormat_RGBA8888, width, height, CGSizeMake(float(width), float(height)));
    return texture;
}
