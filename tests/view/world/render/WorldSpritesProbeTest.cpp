// qv-scene --world-sprites: the fixed field of world sprites in both sort modes,
// checked in its PNGs and its report.

#include "support/ShellCommand.h"

#include "platform/gl/GLImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

std::filesystem::path probeHome()
{
    return std::getenv("QUILLVALE_HOME");
}

::testing::AssertionResult pixelNear(platform::GLPixel p, int r, int g, int b)
{
    constexpr int tolerance = 8;
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ") is not near ("
                                         << r << ", " << g << ", " << b << ")";
}

// The centre of a field cell in pixels (y from the top of the 960 x 640 frame).
platform::GLPixel cellCentre(const platform::GLImage& image, int column, int row)
{
    return image.pixelAt(uint32_t(2 * (20 * column + 8)), uint32_t(640 - 2 * (16 * row + 6)));
}

TEST(World_SpritesProbe, BothSortModesDrawTheFieldInOneCallPerBatch)
{
    int status = -1;
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_SCENE_PROBE) + " --world-sprites --output "
            + testsupport::shellQuoted(probeHome().string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;

    const std::regex line("sort mode (\\d): (\\d+) sprites collected, (\\d+) batches, (\\d+) draw calls");
    int modes = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        ++modes;
        // 300 in the field and 3 beside it, less the culled one.
        EXPECT_EQ(m[2].str(), "302") << m.str();
        EXPECT_EQ(m[3].str(), m[4].str()) << m.str();
    }
    EXPECT_EQ(modes, 2) << output;

    for (int mode : { 0, 2 }) {
        std::string name = "qv-scene-world-sprites-mode" + std::to_string(mode) + ".png";
        auto image = platform::readPNG((probeHome() / name).string());
        ASSERT_TRUE(image) << name;
        ASSERT_EQ(image->width, 960u);
        ASSERT_EQ(image->height, 640u);
        EXPECT_TRUE(pixelNear(cellCentre(*image, 0, 0), 220, 40, 40)) << name;
        EXPECT_TRUE(pixelNear(cellCentre(*image, 1, 0), 40, 200, 60)) << name;
        EXPECT_TRUE(pixelNear(cellCentre(*image, 4, 5), 40, 200, 60)) << name;
        // The culled and the hidden sprite leave their cells empty.
        EXPECT_TRUE(pixelNear(cellCentre(*image, 5, 5), 0, 0, 0)) << name;
        EXPECT_TRUE(pixelNear(cellCentre(*image, 6, 5), 0, 0, 0)) << name;
        // Premultiplied: colour (200, 100, 50) at opacity 128 over black.
        EXPECT_TRUE(pixelNear(image->pixelAt(860, 210), 100, 50, 25)) << name;
        // Where the deep layer-250 red and the near layer-100 blue overlap, the depth
        // test shows blue; painter's order by layer shows red.
        if (mode == 0)
            EXPECT_TRUE(pixelNear(image->pixelAt(880, 550), 60, 60, 255)) << name;
        else
            EXPECT_TRUE(pixelNear(image->pixelAt(880, 550), 220, 40, 40)) << name;
    }
}

} // namespace
