#pragma once

// Real GL for tests: headless contexts (one per suite, or one per case for the GL
// layer's own tests) and reading back what a texture holds. Header-only, so that
// only the test executables that draw need the GL libraries.

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace testsupport {

class HeadlessGL {
public:
    // One context for a suite: open() from SetUpTestSuite, close() from TearDownTestSuite.
    static void open(uint32_t width = 16, uint32_t height = 16)
    {
        s_context = create(width, height);
        ASSERT_TRUE(s_context) << "no headless GL context";
    }
    static void close() { s_context = nullptr; }
    static platform::GLContext& context() { return *s_context; }

    // A context of the given display kind, current on this thread. When the machine
    // lacks that kind of display the test is marked skipped; either way the caller
    // returns when the result is empty.
    static Ref<platform::GLContext> create(uint32_t width, uint32_t height)
    {
        auto created = platform::GLContext::createHeadless(width, height);
        EXPECT_TRUE(created) << created.error().description();
        return created ? *created : nullptr;
    }
    static Ref<platform::GLContext> create(uint32_t width, uint32_t height, platform::GLContext::DisplayKind kind)
    {
        auto created = platform::GLContext::createHeadless(width, height, kind);
        if (!created && created.error().code == platform::GLContextErrorNoDisplay) {
            // The skip macro returns from the function it stands in, so it gets one of its own.
            [&] { GTEST_SKIP() << created.error().description(); }();
            return nullptr;
        }
        EXPECT_TRUE(created) << created.error().description();
        return created ? *created : nullptr;
    }

private:
    static inline Ref<platform::GLContext> s_context;
};

// Draws into, or reads from, a texture through a framebuffer object for the length
// of a scope; the current context's own framebuffer is bound again afterwards.
class TextureFramebuffer {
public:
    explicit TextureFramebuffer(GLuint texture)
    {
        functions().genFramebuffers(1, &m_framebuffer);
        functions().bindFramebuffer(GL_FRAMEBUFFER_OES, m_framebuffer);
        functions().framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    }
    ~TextureFramebuffer()
    {
        if (platform::GLContext* current = platform::GLContext::current())
            current->bindFramebuffer();
        functions().deleteFramebuffers(1, &m_framebuffer);
    }
    TextureFramebuffer(const TextureFramebuffer&) = delete;
    TextureFramebuffer& operator=(const TextureFramebuffer&) = delete;

    // The RGBA pixels of the attached level, rows in memory order (bottom of the picture first).
    static std::vector<uint8_t> readPixels(uint32_t width, uint32_t height)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    static const platform::GLFramebufferFunctions& functions() { return platform::glFramebufferFunctions(); }

    GLuint m_framebuffer = 0;
};

// Level 0 of an RGBA texture, rows in memory order.
inline std::vector<uint8_t> readTextureLevel0(GLuint texture, uint32_t width, uint32_t height)
{
    TextureFramebuffer target(texture);
    return TextureFramebuffer::readPixels(width, height);
}

} // namespace testsupport
