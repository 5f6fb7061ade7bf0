#pragma once

// A suite drawing with the engine: one headless GL context (Size x Size) for the
// suite, and every case starting from the identity model-view matrix and a content
// scale of 1.

#include "platform/gl/GL.h"
#include "support/HeadlessGL.h"
#include "view/engine/support/ccMacros.h"

#include <gtest/gtest.h>

template <uint32_t Size = 8> class EngineGLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(Size, Size); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void SetUp() override
    {
        g_ccContentScaleFactor = 1;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override { g_ccContentScaleFactor = 1; }
};
