// qv-rig end to end: the content tool writes the pack, the probe samples the pet
// rig at a table of times and draws eight poses, as a person runs them.

#include "support/ShellCommand.h"

#include "platform/gl/GLImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

#if defined(QV_RIG_PROBE) && defined(QV_CONTENT_TOOL)
const char* const kRigProbe = QV_RIG_PROBE;
const char* const kRigContentTool = QV_CONTENT_TOOL;
#else
const char* const kRigProbe = "";
const char* const kRigContentTool = "";
#endif

::testing::AssertionResult rigPixelNear(platform::GLPixel p, int r, int g, int b)
{
    constexpr int tolerance = 12;
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ") is not near ("
                                         << r << ", " << g << ", " << b << ")";
}

TEST(World_RigProbe, SamplesThePetRigsAndDrawsEightPoses)
{
    if (!*kRigProbe || !*kRigContentTool)
        GTEST_SKIP() << "qv-rig or quillvale-content was not built";
    const std::filesystem::path home = std::getenv("QUILLVALE_HOME");
    const std::filesystem::path pack = home / "rig-pack";
    const std::filesystem::path png = home / "rig-poses.png";
    int status = -1;
    std::string output = testsupport::runShellCommand(
        testsupport::shellQuoted(kRigContentTool) + " --out " + testsupport::shellQuoted(pack.string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;

    output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(kRigProbe) + " --pack " + testsupport::shellQuoted(pack.string())
            + " --times 0,0.25,1 --png " + testsupport::shellQuoted(png.string()) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("set pets: 12 animations"), std::string::npos) << output;
    EXPECT_NE(
        output.find("animation quad_walk_fl: 16 frames, 0.0667 s per frame, 10 bones (7 animated)"), std::string::npos)
        << output;

    // The back left leg swings from -25 to +25 degrees over 8 frames and back (the pet faces
    // left): a quarter in (frame 4) it is upright, and at the end it is back where it started.
    const std::regex leg(
        "t ([0-9.]+) .*?\\n(?:.*\\n)*?\\s+1 leg_bl\\s+1\\s+54\\.00\\s+22\\.00\\s+1\\.000\\s+1\\.000\\s+"
        "0\\.00\\s+(-?[0-9.]+)");
    std::vector<std::string> rotations;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), leg); it != std::sregex_iterator(); ++it)
        rotations.push_back((*it)[2].str());
    EXPECT_EQ(rotations, (std::vector<std::string> { "-25.00", "0.00", "-25.00" })) << output;

    const std::regex pose("pose (\\d): (\\w+) at t [0-9.]+, look (\\w+): (\\d+) bone sprites shown");
    int poses = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), pose); it != std::sregex_iterator(); ++it)
        ++poses;
    EXPECT_EQ(poses, 8) << output;

    auto image = platform::readPNG(png.string());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 1536u);
    ASSERT_EQ(image->height, 200u);
    EXPECT_TRUE(rigPixelNear(image->pixelAt(4, 4), 115, 178, 102)) << "grass";
    // The bodies of the first two poses: a bunny and a cat in their first colours.
    EXPECT_TRUE(rigPixelNear(image->pixelAt(96, 112), 250, 240, 230));
    EXPECT_TRUE(rigPixelNear(image->pixelAt(288, 112), 150, 150, 165));
    // The last pose's body: the bird in its colour.
    EXPECT_TRUE(rigPixelNear(image->pixelAt(1456, 124), 240, 200, 40));
}

} // namespace
