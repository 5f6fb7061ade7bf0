#pragma once

// Shared by the texture, cache and texture-file tests: files in the private data
// root, small PNG pictures, and what a texture shows when drawn texel for pixel.

#include "platform/gl/GL.h"
#include "platform/graphics/Image.h"
#include "support/SpriteTestSupport.h"
#include "view/engine/textures/CCTexture2D.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string textureTestPath(const std::string& name)
{
    return std::string(std::getenv("QUILLVALE_HOME")) + "/" + name;
}

inline std::vector<uint8_t> readTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeTestFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes RGBA pixels (rows top first) as a PNG file in the data root; returns its path.
inline std::string writeTestPNG(const std::string& name, uint32_t width, uint32_t height, std::vector<uint8_t> rgba)
{
    platform::Image image(width, height, std::move(rgba));
    auto png = image.pngData();
    EXPECT_TRUE(png);
    std::string path = textureTestPath(name);
    writeTestFile(path, png ? *png : std::vector<uint8_t>());
    return path;
}

// Draws the texture's picture into a width x height RGBA target, texel for pixel
// (nearest filtering, no blending, texture colours replace the vertex colour), and
// returns the target's pixels with rows from the top of the picture.
inline std::vector<uint8_t> drawnPixels(CCTexture2D& texture, uint32_t width, uint32_t height)
{
    GLuint target = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<uint8_t> bottomUp;
    {
        testsupport::TextureFramebuffer framebuffer(target);
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, GLfloat(width), 0, GLfloat(height), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glColor4f(1, 1, 1, 1);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        texture.setAliasTexParameters();
        texture.drawInRect(CGRectMake(0, 0, float(width), float(height)));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);

        bottomUp = testsupport::TextureFramebuffer::readPixels(width, height);
    }
    glDeleteTextures(1, &target);

    std::vector<uint8_t> topDown(bottomUp.size());
    size_t row = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(&bottomUp[(height - 1 - y) * row], row, &topDown[y * row]);
    return topDown;
}
