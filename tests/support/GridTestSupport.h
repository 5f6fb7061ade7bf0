#pragma once

// Shared by the grid, grid action and transition tests: the director fixture (a
// 960 x 640 pixel landscape window) and a log reporter that keeps the lines.

#include "base/core/LLogReporter.h"
#include "base/core/LLogger.h"
#include "support/DirectorTestSupport.h"
#include "support/LogLines.h"
#include "view/engine/textures/CCTexture2D.h"

#include <string>
#include <vector>

class GridTest : public DirectorTest {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        log = makeRef<testsupport::LogLines>();
        LLogger::sharedLogger().addReporter_withName(*log, "grid-test");
        makeDirector();
    }
    void TearDown() override
    {
        DirectorTest::TearDown();
        LLogger::sharedLogger().reset();
    }

    // A zeroed texture of pixels wide x high holding a picture of content size (pixels).
    static Ref<CCTexture2D> gridTexture(
        uint32_t wide, uint32_t high, CGSize content, TexturePixelFormat format = kTexturePixelFormat_RGBA8888)
    {
        std::vector<uint8_t> zeros(size_t(wide) * high * 4, 0);
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        EXPECT_TRUE(texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            zeros.data(), format, wide, high, content));
        return texture;
    }

    Ref<testsupport::LogLines> log;
};
