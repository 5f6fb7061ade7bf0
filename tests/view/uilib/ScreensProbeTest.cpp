// qv-screens plays its run script on the phone and the tablet and ends with interaction free.

#include "platform/gl/GLImage.h"

#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

size_t screensLine(const std::string& output, const std::string& line)
{
    size_t at = output.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << output;
    return at;
}

} // namespace

TEST(ScreensProbe, PlaysEveryScreenOnBothDevicesAndEndsWithInteractionFree)
{
    testsupport::TemporaryFolder folder("qv-screens");
    int status = -1;
    std::string content
        = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 " + testsupport::shellQuoted(QV_CONTENT_TOOL)
                + " --out " + testsupport::shellQuoted((folder / "pack").string()) + " --bundle "
                + testsupport::shellQuoted((folder / "bundle").string()) + " 2>&1",
            &status);
    ASSERT_EQ(status, 0) << content;
    for (const char* device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        const std::string out = (folder / device).string();
        std::string output
            = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_BUNDLE="
                    + testsupport::shellQuoted((folder / "bundle").string()) + " "
                    + testsupport::shellQuoted(QV_SCREENS_PROBE) + " --device " + device + " --out "
                    + testsupport::shellQuoted(out) + " 2>&1",
                &status);
        ASSERT_EQ(status, 0) << output;
        // The stack: the pushed screen appears before the covered one goes; the lost stop ends at the fail-safe.
        EXPECT_LT(screensLine(output, "0.500 Shop          viewWillAppear(YES)"),
            screensLine(output, "0.500 Home          viewWillDisappear(YES)"));
        screensLine(output, "8.000 Home          viewDidAppear(YES)");
        // The root menu waits until the seven menus are gone.
        screensLine(output, "14.000 menus         7 shown, 1 queued as root menus");
        screensLine(output, "17.800 RootMenu      viewWillAppear(YES)");
        // The alert: registered at once, OK told to the delegate, the dismissal announced.
        EXPECT_LT(screensLine(output, "19.000 dialogs       LModalDialogWillShowNotification, 1 open"),
            screensLine(output, "19.500 alert         delegate okClicked"));
        screensLine(output, "19.500 dialogs       LModalDialogWasDismissedNotification");
        screensLine(output, "movie         status \"Loading...\", spinner spinning");
        screensLine(output, "34.000 movie         dismissed after 12.50 s watched");
        EXPECT_LT(screensLine(output, "36.000 Before        viewWillDisappear(YES)"),
            screensLine(output, "36.500 After         viewWillAppear(YES)"));
        screensLine(output, "interaction   ignore count 0, holds not ended 0");
        for (const char* png :
            { "stack-push-mid", "menu-newspaper-mid", "alert", "table-top", "movie-playing", "transition-out" }) {
            auto image = platform::readPNG(out + "/" + png + ".png");
            ASSERT_TRUE(image) << png;
            EXPECT_EQ(image->width, std::string(device) == "tablet" ? 1024u : 960u) << png;
        }
    }
}

// Run with no bundle named, it reads the game's bundle that the build packs: the alert
// finds its layout there (beside the program there is none, and the alert stopped the run).
TEST(ScreensProbe, WithNoBundleNamedTheAlertLoadsItsLayout)
{
    testsupport::TemporaryFolder folder("qv-screens-own-bundle");
    int status = -1;
    const std::string output = testsupport::runShellCommand("env -u QUILLVALE_BUNDLE ASAN_OPTIONS=detect_leaks=0 "
                                                            "LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_SCREENS_PROBE) + " --out " + testsupport::shellQuoted(folder.path().string())
            + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("not loaded"), std::string::npos) << output;
    screensLine(output, "19.500 alert         delegate okClicked");
}
