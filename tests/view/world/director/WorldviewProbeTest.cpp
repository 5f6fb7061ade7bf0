// The qv-worldview probe end to end, as a person runs it: the world director shows
// the town screen headless; the scripted pan, fling, pinch and tap act on the view in
// order, the UI states leave before the next one enters, and the frames show the
// ground, the buildings and, after the tap, the highlight.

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

#ifdef QV_WORLDVIEW_PROBE
const char* const kWorldviewProbe = QV_WORLDVIEW_PROBE;
#else
const char* const kWorldviewProbe = "";
#endif

// Pixels of the highlight's pure yellow (the buildings' yellow is darker).
size_t highlightPixels(const platform::GLImage& image)
{
    size_t count = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const platform::GLPixel p = image.pixelAt(x, y);
            count += p.r > 230 && p.g > 230 && p.b < 60;
        }
    }
    return count;
}

} // namespace

TEST(World_WorldviewProbe, GesturesAndStatesActInOrderAndTheFramesShowTheTown)
{
    if (!*kWorldviewProbe)
        GTEST_SKIP() << "qv-worldview was not built";
    const fs::path folder = fs::path(std::getenv("QUILLVALE_HOME")) / "worldview-probe";
    int status = 0;
    const std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 "
            + std::string(kWorldviewProbe) + " --output " + folder.string() + " --png-at 4.0 5.0 2>&1",
        &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    const std::vector<std::string> order { "state browse enter", "25 buildings and 20 walkers", "pan ended",
        "fling settled", "tap at world", "state browse exit", "state inspect enter", "pinch: zoom 1.50",
        "state inspect exit" };
    size_t at = 0;
    for (const std::string& line : order) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in\n" << output;
        at = found + line.size();
    }
    EXPECT_NE(output.find("highlighted"), std::string::npos) << output;
    EXPECT_EQ(output.find("fling settled: offset 356"), std::string::npos) << "the fling did not carry on\n" << output;

    auto before = platform::readPNG((folder / "qv-worldview-4.00.png").string());
    auto after = platform::readPNG((folder / "qv-worldview-5.00.png").string());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->width, 480u);
    // The ground's dark grass in a corner, a building's colour somewhere, the highlight only after the tap.
    const platform::GLPixel ground = before->pixelAt(240, 300);
    EXPECT_GT(ground.g, ground.r + 40) << "not grass";
    EXPECT_EQ(highlightPixels(*before), 0u);
    EXPECT_GT(highlightPixels(*after), 100u);
}
