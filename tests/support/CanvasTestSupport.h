#pragma once

// Shared by the atlas, batch node and render texture tests: a headless GL context of
// a given size in pixels, set up the way the director leaves GL for a frame (2D
// texturing, premultiplied blending, the three client arrays, an orthographic
// projection of the surface in pixels), and its pixels read back.

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "support/HeadlessGL.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

#include <vector>

class TestCanvas {
public:
    TestCanvas(uint32_t width, uint32_t height)
        : m_previous(platform::GLContext::current())
    {
        m_context = testsupport::HeadlessGL::create(width, height);
        CCConfiguration::purgeSharedConfiguration();
        clear();
    }
    // The context current before the canvas (a suite's own) is current again: the next case
    // of the suite, whatever the order, draws where the suite set up.
    ~TestCanvas()
    {
        CCConfiguration::purgeSharedConfiguration();
        m_context = nullptr;
        if (m_previous)
            EXPECT_TRUE(m_previous->makeCurrent());
    }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    // A clean frame in the engine's default state.
    void clear()
    {
        glViewport(0, 0, GLsizei(m_context->width()), GLsizei(m_context->height()));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, GLfloat(m_context->width()), 0, GLfloat(m_context->height()), -1024, 1024);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Rows from the top of the surface.
    std::vector<uint8_t> pixels()
    {
        auto image = m_context->readPixels();
        EXPECT_TRUE(image);
        return image ? image->rgba : std::vector<uint8_t>();
    }

    platform::GLContext& context() { return *m_context; }

private:
    Ref<platform::GLContext> m_previous;
    Ref<platform::GLContext> m_context;
};
