/*
 * Runs the demo binary as a child process through the shell and judges it from outside: by its
 * exit status, by the text it prints and by the screenshot it writes. The picture is read back
 * through the platform's own PNG reader, so its size and a few pixels can be checked.
 */
#include "support/ShellCommand.h"

#include "platform/gl/GLImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string demo(const std::string& arguments, int* status)
{
    return testsupport::runShellCommand(testsupport::shellQuoted(QV_DEMO_BIN) + " " + arguments + " 2>&1", status);
}

} // namespace

TEST(App_Headless, RunsTwoSecondsOfFramesAndWritesTheLandscapeScreenshot)
{
    std::filesystem::path png = std::filesystem::path(std::getenv("QUILLVALE_HOME")) / "out.png";
    int status = -1;
    std::string output
        = demo("--headless --frames 120 --screenshot " + testsupport::shellQuoted(png.string()), &status);
    ASSERT_EQ(status, 0) << output;
    // 120 frames over 2.000 s is a step of 1/60 s of virtual time for each frame.
    EXPECT_NE(output.find("120 frames in 2.000 s of virtual time"), std::string::npos) << output;

    platform::Expected<platform::GLImage> image = platform::readPNG(png.string());
    ASSERT_TRUE(image) << image.error().description();
    EXPECT_EQ(image->width, 960u);
    EXPECT_EQ(image->height, 640u);
    // Ground along the bottom, the sky's gradient at the top, the first button in its place.
    platform::GLPixel ground = image->pixelAt(10, 630), sky = image->pixelAt(10, 5), button = image->pixelAt(150, 100);
    EXPECT_GT(ground.g, ground.r + 40) << "ground";
    EXPECT_GT(sky.b, sky.r + 100) << "sky";
    EXPECT_GT(button.r, 200) << "button";
    EXPECT_LT(button.b, 100) << "button";
}

TEST(App_Headless, RefusesBadArgumentsAndKeepsTheSelfCheck)
{
    int status = -1;
    demo("--headless --frames 0", &status);
    // The helper hands back a wait status, not the exit code, so 2 has to be unpacked first. Zero
    // needs no unpacking, which is why the other checks compare it directly.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    demo("--bogus", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::string output = demo("--self-check", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("self-check passed"), std::string::npos);
}
