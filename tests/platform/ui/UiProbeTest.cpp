/*
 * Runs the UI probe program as a separate process and checks it from outside, through its exit
 * status, its printed log and the PNG frames it writes. Each test picks a mode with command-line
 * flags, then looks for log lines, often in a fixed order, and samples a few pixels of the frames.
 * Output goes to temporary folders. The captured text is attached to most expectations, so a
 * failure shows what the probe said.
 */
#include "platform/gl/GLImage.h"

#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(UiProbe, PlaysTheDemonstrationAndWritesFrames)
{
    testsupport::TemporaryFolder out("qv-ui");
    int status = -1;
    // Error output is merged into the same text, so messages from both streams can be searched and
    // shown. The paths are quoted because the shell splits the command.
    std::string output = testsupport::runShellCommand(
        // The text libraries keep their caches to the end of the process (see lsan.supp,
        // which only test executables carry).
        "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 " + testsupport::shellQuoted(QV_UI_PROBE)
            + " --png-at 0.45 --out " + testsupport::shellQuoted(out.string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // The tap lands on the turned card, the drag on the scene, the finger beside the
    // clipped panel on the scene, the two fingers on the scene and the label above it.
    EXPECT_NE(output.find("0.100 began     DemoCard#2"), std::string::npos) << output;
    // The spaces are part of the match: the log pads its columns, and a change of column width
    // breaks these searches.
    EXPECT_NE(output.find("0.400 moved     GLSceneView#0    (260.0, 240.0)"), std::string::npos) << output;
    EXPECT_NE(output.find("0.600 began     DemoPicture#4"), std::string::npos) << output;
    EXPECT_NE(output.find("0.800 began     GLSceneView#0"), std::string::npos) << output;
    EXPECT_NE(output.find("1.000 began     DemoLabel#8"), std::string::npos) << output;

    auto frame = platform::readPNG((out / "frame-0.45.png").string());
    // A fatal check, because the frame is dereferenced right after it.
    ASSERT_TRUE(frame) << output;
    EXPECT_EQ(frame->width, 960u);
    platform::GLPixel card = frame->pixelAt(260, 300); // inside the card's gradient
    // Loose bounds instead of exact colours: enough red and little blue tell the card from what
    // lies around it.
    EXPECT_GT(card.r, 200);
    EXPECT_LT(card.b, 120);
    platform::GLPixel clipped = frame->pixelAt(920, 340); // the picture beyond its clipping panel
    EXPECT_LT(clipped.b, 120) << "the scene's green shows there";
}

TEST(UiProbe, ControllerScreenPresentsAndDismissesInOrder)
{
    testsupport::TemporaryFolder out("qv-ui-controllers");
    int status = -1;
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_UI_PROBE) + " --controllers --png-at 0.45 --out "
            + testsupport::shellQuoted(out.string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // The calls in order: the slide up takes 0.3 s from 0.3 s, the slide down from 1.2 s.
    const char* expected[] = { "0.000 town     didAppear", "0.000 hud      didAppear", "0.100 badge    animation start",
        "0.300 town     willDisappear animated", "0.300 hud      willDisappear animated",
        "0.300 shop     willAppear animated", "0.500 badge    animation finished",
        "0.600 town     didDisappear animated", "0.600 shop     didAppear animated", "0.600 shop     presented",
        "1.200 shop     willDisappear animated", "1.200 town     willAppear animated",
        "1.500 shop     didDisappear animated", "1.500 town     didAppear animated",
        "1.500 hud      didAppear animated", "1.500 shop     dismissed" };
    // Each search starts where the previous line was found, so the list must appear in this order
    // while other lines may stand between. The search restarts at the match itself, not behind it,
    // so neighbouring entries have to differ.
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = output.find(line, at);
        // Stops at the first missing line: going on would start the next search from npos.
        ASSERT_NE(found, std::string::npos) << line << " in order in\n" << output;
        at = found;
    }

    // The frame is from 0.45 s, and the slide runs from 0.3 s to 0.6 s: 0.15 of 0.3 s is half the
    // way.
    auto frame = platform::readPNG((out / "controllers-0.45.png").string());
    ASSERT_TRUE(frame) << output;
    // Half way up: the town above, the shop's top edge in the middle of the screen.
    platform::GLPixel town = frame->pixelAt(480, 200), shop = frame->pixelAt(480, 500);
    // Comparing two channels of one pixel tells the green town from the reddish shop without
    // fixing exact colours.
    EXPECT_GT(town.g, town.r) << "the town shows in the upper half";
    EXPECT_GT(shop.r, shop.g) << "the shop covers the lower half";
}

TEST(UiProbe, RefusesABadLayoutNamingFileAndKey)
{
    testsupport::TemporaryFolder folder("qv-ui-bad");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the probe opens the file. The third number of the frame is a string, which is the fault to
    // be reported.
    std::ofstream(folder / "bad.json") << R"({ "root": { "class": "View", "frame": [0, 0, "wide", 10] } })";
    int status = -1;
    std::string output
        = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 " + testsupport::shellQuoted(QV_UI_PROBE)
                + " --layout " + testsupport::shellQuoted((folder / "bad.json").string()) + " 2>&1",
            &status);
    // The status is in the form that POSIX wait calls give, with the exit code in the second byte:
    // 1 << 8, or 256, means that the probe exited with code 1. A plain 1 here would mean something
    // else.
    EXPECT_EQ(status, 1 << 8) << output;
    // The message has to give the file and then the path of the key inside it, so the author of a
    // layout can find the spot.
    EXPECT_NE(output.find("bad.json: root.frame"), std::string::npos) << output;
}

TEST(UiProbe, PrintsTheStatesOfAPanAndAPinchOnTheGLView)
{
    int status = -1;
    std::string output = testsupport::runShellCommand(
        "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 " + testsupport::shellQuoted(QV_UI_PROBE) + " --gestures 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // Location minus translation gives the same starting point in both pan lines: (90 - 30, 232 -
    // 2) and (130 - 70, 235 - 5) are both (60, 230). These lines are looked up independently,
    // without checking their order.
    for (const char* line : { "0.300 gesture  pan    began     (90.0, 232.0) translation (30.0, 2.0)",
             "0.500 gesture  pan    ended     (130.0, 235.0) translation (70.0, 5.0)",
             "0.900 gesture  pinch  began     (65.0, 280.0) scale 1.11",
             "1.100 gesture  pinch  ended     (65.0, 280.0) scale 1.33" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // Searches only from the first "0.800" on, so the real pan that began at 0.300 is not counted.
    EXPECT_EQ(output.find("gesture  pan    began", output.find("0.800")), std::string::npos)
        << "the pinch's fingers are not a pan";
}

} // namespace

namespace {

TEST(UiProbe, TheControlsScreenPrintsItsCallsInOrderAndShowsTheAlert)
{
    testsupport::TemporaryFolder out("qv-ui-controls");
    int status = -1;
    // The time is given as 4.0, but the frame's file name carries two decimals: frame-4.00.png.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_UI_PROBE) + " --controls --png-at 4.0 --out "
            + testsupport::shellQuoted(out.string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // The fling, the swipe to the next page, the dot that turns one more, the button's
    // alert and the script's answer, in this order.
    const char* expected[] = { "table    willBeginDragging", "table    didEndDragging willDecelerate 1",
        "pager    didEndDecelerating offset (220.0, 0.0)", "dots     page 1", "dots     valueChanged page 2",
        "pager    didEndScrollingAnimation offset (440.0, 0.0)", "button   touchUpInside",
        "alert    didPresent \"Feed the pets?\"", "alert    clickedButtonAtIndex 1 \"Feed\"",
        "alert    didDismissWithButtonIndex 1" };
    // The expected lines carry no times, so only their order is checked here and the timing of the
    // fling and the page turns may change.
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after offset " << at << "\n" << output;
        at = found;
    }
    // Kept out of the ordered list, so it may be printed at any point of the run.
    EXPECT_NE(output.find("table    cells created"), std::string::npos) << output;

    auto frame = platform::readPNG((out / "frame-4.00.png").string());
    ASSERT_TRUE(frame) << output;
    // The panel is dark and bluish: little red, clearly more blue.
    platform::GLPixel panel = frame->pixelAt(480, 425); // the alert's panel, below its buttons
    EXPECT_LT(panel.r, 60);
    EXPECT_GT(panel.b, 70);
}

} // namespace

namespace {

TEST(UiProbe, TheSecondScreenPresentsThePetsOverTheTownAndPlaysItThrough)
{
    testsupport::TemporaryFolder out("qv-ui-second");
    int status = -1;
    // Three times after one flag give three frames: during the slide up, with the alert showing,
    // and after the dismissal.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_UI_PROBE) + " --second-screen --png-at 1.45 5.6 7.0 --out "
            + testsupport::shellQuoted(out.string()) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // The gestures on the town's GL view, the tap that presents the pets' screen (the
    // slide takes 0.3 s), its controls played through, and the dismissal.
    const char* expected[] = { "0.000 town     didAppear", "0.300 gesture  pan    began", "0.500 gesture  pan    ended",
        "0.900 gesture  pinch  began", "1.100 gesture  pinch  ended", "1.350 town     petsButton touchUpInside",
        "1.350 pets     viewDidLoad", "1.350 town     willDisappear animated", "1.350 pets     willAppear animated",
        "1.650 town     didDisappear animated", "1.650 pets     didAppear animated", "1.650 pets     presented",
        "table    willBeginDragging", "table    didEndDragging willDecelerate 1",
        "pager    didEndDecelerating offset (220.0, 0.0)", "dots     valueChanged page 2", "button   touchUpInside",
        "alert    didPresent \"Feed the pets?\"", "alert    clickedButtonAtIndex 1 \"Feed\"",
        "alert    didDismissWithButtonIndex 1", "6.500 pets     willDisappear animated",
        "6.500 town     willAppear animated", "6.800 pets     didDisappear animated",
        "6.800 town     didAppear animated", "6.800 pets     dismissed" };
    // Some entries begin with a time and some do not. The timed ones pin both slides to 0.3 s,
    // from 1.350 to 1.650 and from 6.500 to 6.800; the untimed ones between them need only come in
    // order.
    size_t at = 0;
    for (const char* line : expected) {
        size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " after offset " << at << "\n" << output;
        at = found;
    }
    // Looks from the first mention of the button to the end of the output, so the pan and pinch
    // before the tap do not count.
    EXPECT_EQ(output.find("gesture", output.find("petsButton")), std::string::npos)
        << "the town's recognisers hear nothing of the pets' screen";
    // The fling through 200 rows makes no more cells than the table shows at once.
    size_t cells = output.find("table    cells created ");
    ASSERT_NE(cells, std::string::npos) << output;
    // The label searched for is 23 characters long, including its last space, so the text from
    // there starts with the number; stoi stops at the first character that is not a digit. If the
    // label changes, this offset has to change with it.
    EXPECT_LE(std::stoi(output.substr(cells + 23)), 8);

    auto sliding = platform::readPNG((out / "second-1.45.png").string());
    ASSERT_TRUE(sliding) << output;
    // At 1.45 s the slide that began at 1.35 s has run 0.1 of its 0.3 s: the pets' screen has
    // reached the lowest rows, but not row 200.
    platform::GLPixel town = sliding->pixelAt(100, 200), pets = sliding->pixelAt(4, 600);
    // The margin of 40 asks for a clear green, so a grey pixel with nearly equal channels does not
    // pass.
    EXPECT_GT(town.g, town.r + 40) << "the town's scene shows above the rising pets' screen";
    EXPECT_LT(pets.r, 80);
    EXPECT_GT(pets.b, pets.r) << "the pets' screen covers the bottom";
    // Taken at 5.6 s, before the dismissal starts at 6.5 s.
    auto alert = platform::readPNG((out / "second-5.60.png").string());
    ASSERT_TRUE(alert) << output;
    platform::GLPixel panel = alert->pixelAt(480, 425); // the alert's panel, below its buttons
    EXPECT_LT(panel.r, 60);
    EXPECT_GT(panel.b, 70);
    // Taken 0.2 s after the dismissal has ended at 6.8 s. Row 500 is in the lower part, which the
    // pets' screen uncovers last.
    auto back = platform::readPNG((out / "second-7.00.png").string());
    ASSERT_TRUE(back) << output;
    EXPECT_GT(back->pixelAt(100, 500).g, back->pixelAt(100, 500).r + 40) << "the town again, whole";
}

} // namespace
