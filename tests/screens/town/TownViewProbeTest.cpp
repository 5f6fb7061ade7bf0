// qv-townview end to end: the town screen over the packed sample town, driven by its
// built-in run script, headless.

#include "platform/foundation/Paths.h"
#include "platform/gl/GLImage.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef QV_TOWNVIEW_PROBE

namespace fs = std::filesystem;

namespace {

// The share of a band of rows (fractions of the height) that is not grass: sky, hills, clouds.
double skyShare(const platform::GLImage& image, double top, double bottom)
{
    size_t sky = 0, all = 0;
    for (uint32_t y = uint32_t(top * image.height); y < uint32_t(bottom * image.height); ++y)
        for (uint32_t x = 0; x < image.width; x += 4, ++all) {
            const platform::GLPixel p = image.pixelAt(x, y);
            sky += p.b >= p.g;
        }
    return all ? double(sky) / double(all) : 0;
}

void playTheTownScreen(const std::string& device)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / ("townview-probe-" + device);
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_TOWNVIEW_PROBE) + " --device " + device + " --output "
            + testsupport::shellQuoted(out.string()) + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;
    // In this order: start-up straight to the default state, a house's focus and back,
    // edit mode from the tool bar, the tree dragged to the edge and returned, the turn,
    // the sale, the roads that join and the loot.
    size_t at = 0;
    for (const char* line : { "exit QVIsoStateStartup\nenter QVIsoStateDefault", "enter QVIsoStateHousingFocus",
             "press QVHousingDetailViewController switchToDefaultState", "tool bars open", "press edit", "mask 17 hide",
             "enter QVIsoStateEditBuilding", "selected: the tree", "menu buttons: 40 x 40 40 x 40",
             "after a second at the edge", "dropped: tree at", "(fits: no)", "press done", "let go: tree back at",
             "9 gives 5 (saved 5)", "press QVSellBuildingConfirmationVC buildingSold", "buildings 73 -> 72",
             "road 2 offered at", "beside the last: yes", "road 3 offered at", "beside the last: yes", "road 3 placed",
             "grant reward_level_up", "loot 1 around (10, 10) staggered" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    // Dropped where it does not fit, the tree went back where it was picked up.
    size_t letGo = output.find("let go: tree back at ");
    ASSERT_NE(letGo, std::string::npos);
    std::string line = output.substr(letGo, output.find('\n', letGo) - letGo);
    std::string back
        = line.substr(std::string("let go: tree back at ").size(), line.find(',', line.find(',') + 1) - 21);
    EXPECT_NE(output.find("long press deco_tree at " + back), std::string::npos) << line;
    // The sky fills the window behind the town wherever the camera goes: no frame shows the
    // view's plain blue, at the opening view, with the tree dragged to the bottom edge, or at the top.
    const uint32_t width = device == "tablet" ? 1024 : 960;
    for (const char* png :
        { "town", "house-focus", "edit-mode", "drag-at-edge", "tree-back", "roads", "loot", "sky-top" }) {
        platform::Expected<platform::GLImage> image = platform::readPNG((out / (std::string(png) + ".png")).string());
        ASSERT_TRUE(image) << png;
        EXPECT_EQ(image->width, width) << png;
        size_t plainBlue = 0;
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x) {
                const platform::GLPixel p = image->pixelAt(x, y);
                plainBlue += p.r == 0 && p.g == 0 && p.b == 255;
            }
        EXPECT_EQ(plainBlue, 0u) << png;
    }
    // The drags in the middle of the window, clear of the HUD, take the camera to the top of
    // the town: sky and hills above it where the town opened on grass.
    platform::Expected<platform::GLImage> top = platform::readPNG((out / "sky-top.png").string());
    ASSERT_TRUE(top);
    EXPECT_GT(skyShare(*top, 0.15, 0.3), 0.5);
    fs::remove_all(out);
}

} // namespace

TEST(Town_ViewProbe, PlaysTheTownScreenThroughEditModeAndWritesItsPictures)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        playTheTownScreen(device);
    }
}

#endif
