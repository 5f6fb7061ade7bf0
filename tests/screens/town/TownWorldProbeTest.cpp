// The qv-townworld probe end to end, as a person runs it: the town of the sample pack on
// the world director; the taps reach the state in order (a house is a building, a road is
// nothing, the post office a landmark), and the frames show a sky over a green town with
// buildings on it.

#include "platform/gl/GLImage.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef QV_TOWNWORLD_PROBE
const char* const kTownWorldProbe = QV_TOWNWORLD_PROBE;
#else
const char* const kTownWorldProbe = "";
#endif

struct Coverage {
    size_t sky = 0;
    size_t grass = 0;
    size_t other = 0;
};

Coverage coverageOf(const platform::GLImage& image)
{
    Coverage c;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const platform::GLPixel p = image.pixelAt(x, y);
            if (p.b > 170 && p.b > p.r + 20 && p.g > p.r)
                ++c.sky;
            else if (p.g > p.r + 30 && p.g > p.b + 30)
                ++c.grass;
            else
                ++c.other;
        }
    }
    return c;
}

} // namespace

TEST(Town_TownWorldProbe, TapsReachTheStateAndTheFramesShowATown)
{
    if (!*kTownWorldProbe)
        GTEST_SKIP() << "qv-townworld was not built";
    const fs::path folder = fs::path(std::getenv("QUILLVALE_HOME")) / "townworld-probe";
    int status = 0;
    const std::string output = testsupport::runShellCommand(
        "ASAN_OPTIONS=detect_leaks=0 " + std::string(kTownWorldProbe) + " --output " + folder.string() + " 2>&1",
        &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    const std::vector<std::string> order { "state browse enter", "a 30 x 30 town", ": building house_pip_dream",
        ": nothing", ": landmark landmark_post_office", "state browse exit" };
    size_t at = 0;
    for (const std::string& line : order) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in\n" << output;
        at = found + line.size();
    }

    for (const char* name : { "qv-townworld-0.40.png", "qv-townworld-3.90.png" }) {
        auto image = platform::readPNG((folder / name).string());
        ASSERT_TRUE(image) << name;
        const Coverage c = coverageOf(*image);
        const double all = double(image->width) * image->height;
        // Grass under most of the view, buildings and streets on it, sky behind.
        EXPECT_GT(double(c.grass) / all, 0.3) << name;
        EXPECT_GT(double(c.other) / all, 0.05) << name;
    }
}

TEST(Town_TownWorldProbe, TheTabletDrawsTheTownAtThePhonesSizeInPoints)
{
    // Each screen loads the art of its own scale: the tablet's 1x screen the half-size art,
    // so a house covers as many points there as on the phone's 2x screen.
    if (!*kTownWorldProbe)
        GTEST_SKIP() << "qv-townworld was not built";
    std::string drawn[2];
    for (const bool tablet : { false, true }) {
        const fs::path folder
            = fs::path(std::getenv("QUILLVALE_HOME")) / (tablet ? "townworld-tablet" : "townworld-phone");
        int status = 0;
        const std::string output = testsupport::runShellCommand(std::string("QUILLVALE_DEVICE=")
                + (tablet ? "tablet" : "phone") + " ASAN_OPTIONS=detect_leaks=0 " + kTownWorldProbe
                + " --png-at 0.4 --output " + folder.string() + " 2>&1",
            &status);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        const std::string line = "house_pip_dream drawn ";
        const size_t at = output.find(line);
        ASSERT_NE(at, std::string::npos) << output;
        drawn[tablet] = output.substr(at + line.size(), output.find('\n', at) - at - line.size());
    }
    EXPECT_EQ(drawn[1], drawn[0]);
}
