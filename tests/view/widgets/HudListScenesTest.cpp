/*
 * Runs the separate HUD program on its list scenes and judges it by its printed log and the
 * pictures it writes. The log lines carry the scene time, so fixed texts can be matched exactly.
 * Without that program in the build the test is skipped.
 */
#include "platform/gl/GLImage.h"

#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Uses EXPECT because a function that returns a value can't use ASSERT. The position of the first
// match is returned so that callers can compare the order of two lines.
size_t hudLineAt(const std::string& output, const std::string& line)
{
    size_t at = output.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << output;
    return at;
}

} // namespace

// qv-hud's list, tap-menu and frame-animation scenes over the sample pack: the list pages
// with its neighbours live, the menu takes only the tap on its enabled item, and the
// animation plays its twelve frame ticks once.
TEST(HudListScenes, PageTheListTapTheMenuAndPlayTheAnimation)
{
#if defined(QV_HUD_PROBE)
    testsupport::TemporaryFolder folder("qv-hud-lists");
    // Starts as a failure, so only a status written by the call can pass as 0.
    int status = -1;
    // The probe packs the sample content itself.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_HUD_PROBE) + " --out " + testsupport::shellQuoted((folder / "out").string())
            + " --scene lists 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;

    hudLineAt(output, "0.00 3 cells a page, 3 pages, page 285 x 120");
    size_t first = hudLineAt(output, "tiled: centred page 0, live pages 0 1, cells on it Acorn Bell Clover");
    size_t paged = hudLineAt(output, "tiled: centred page 1, live pages 0 1 2, cells on it Daisy Ember Fern");
    EXPECT_LT(first, paged);
    // One page to the right is one page width, 285.
    hudLineAt(output, "settled at offset 285");
    // Seven names at three a page leave one for the last page.
    hudLineAt(output, "tiled: centred page 2, live pages 1 2, cells on it Gourd");
    // Going back further than the first page stops at page 0.
    hudLineAt(output, "advance -5: page 0");

    hudLineAt(output, "menu on stage: recogniser on the GL view yes, click sound 2");
    size_t move = hudLineAt(output, "0.33 menu: Move triggered");
    size_t disabled = hudLineAt(output, "0.73 town: tap at GL 240 160");
    hudLineAt(output, "1.13 town: tap at GL 340 160");
    // The disabled item is tapped after Move, and the tap goes through to the town.
    EXPECT_LT(move, disabled);
    EXPECT_EQ(output.find("menu: Sell"), std::string::npos) << output;
    EXPECT_EQ(output.find("menu: Hidden"), std::string::npos) << output;
    hudLineAt(output, "menu off stage: recogniser removed");

    hudLineAt(output, "animation hoplin: 12 images at 10 a second, 1.20 s, 64 x 64");
    // At 10 images a second, 0.65 s is 6.5 images, so frame 6 is showing.
    hudLineAt(output, "0.65 hoplin frame 6, animating yes");
    hudLineAt(output, "hoplin after its duration: animating no");

    for (const char* name :
        { "list-page0", "list-dragging", "list-page1", "list-last-page", "tap-menu", "hoplin-0.35" }) {
        std::filesystem::path png = folder / "out" / (std::string("qv-hud-") + name + ".png");
        auto image = platform::readPNG(png.string());
        ASSERT_TRUE(image) << png;
        EXPECT_EQ(image->width, 480u) << name;
    }
#else
    GTEST_SKIP() << "qv-hud is not built";
#endif
}
