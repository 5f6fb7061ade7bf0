// qv-uilib plays its run script: tabs switched by taps, drawers, drag and drop, the arrow scroller, a scratch stroke,
// parallax, a card, the keyboard bar and the loading view, ending with interaction free.

#include "platform/gl/GLImage.h"

#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

TEST(LibraryProbe, PlaysEveryWidgetAndEndsWithInteractionFree)
{
    // The packed content, the bundle and the probe's pictures go into separate subfolders here, so
    // the three paths below must keep sharing this folder for the probe to find what the content
    // tool wrote.
    testsupport::TemporaryFolder folder("qv-uilib");
    int status = -1;
    // The content tool has to run first, because the probe reads the bundle written here. Folding
    // stderr into the captured text lets a failing status print the tool's own messages.
    std::string content
        = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 " + testsupport::shellQuoted(QV_CONTENT_TOOL)
                + " --out " + testsupport::shellQuoted((folder / "pack").string()) + " --bundle "
                + testsupport::shellQuoted((folder / "bundle").string()) + " 2>&1",
            &status);
    ASSERT_EQ(status, 0) << content;
    const std::string out = (folder / "out").string();
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_BUNDLE="
            + testsupport::shellQuoted((folder / "bundle").string()) + " " + testsupport::shellQuoted(QV_LIBRARY_PROBE)
            + " --out " + testsupport::shellQuoted(out) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;
    // Each text is searched for on its own in the whole output, so the list proves presence and
    // not order; the drawer lines at 1.750 follow one at 3.300. Spacing and number format are part
    // of the match. The label and spinner share a centre: 100 + 280 / 2 and 221.5 + 37 / 2 are
    // both 240.
    for (const char* line :
        { "0.550 tabs          selected 1", "1.050 tabs          selected 2", "right tapped while scrolling (ignored)",
            "3.300 arrows        page changed to 2", "right arrow greyed", "scratched cells 0 5 6 11",
            "parallax      layer offsets 320.0 160.0 0.0",
            "keyboard-show: bar at (0, 114, 480, 44), interaction ignored 1",
            "label (100, 116, 280, 50), spinner (221.5, 166, 37, 37)", "1.750 drawer        drawer-up: at x 0, opening",
            "1.860 drawer        drawer-up: at x -200, shutting", "4.450 drag          lifted item 1",
            "4.700 drag          dropped item 1 on item 4", "interaction   ignore count 0, holds not ended 0" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    for (const char* png : { "tabs-third", "drawer-dragging", "drag-over-target", "arrows-end", "scratch", "parallax",
             "card", "keyboard-shown", "loading" }) {
        auto image = platform::readPNG(out + "/" + png + ".png");
        // Stops the test on an unreadable picture, since the width check dereferences the image.
        ASSERT_TRUE(image) << png;
        EXPECT_EQ(image->width, 960u) << png;
    }
}
