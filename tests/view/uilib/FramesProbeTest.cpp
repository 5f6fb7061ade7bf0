/*
 * Runs the frame-drawing program as a separate process and judges it by its exit status, its
 * printed log and the PNG files it writes. The first test needs the content tool to build a bundle
 * before the program can draw from it, then checks the log for events, times and order, and the
 * pictures for their pixels. The second feeds it scripts it must refuse. Files go to temporary
 * folders, and paths are quoted for the shell.
 */
#include "platform/gl/GLImage.h"

#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/wait.h>

namespace {

// The arguments go into the command line as they are, so callers quote their own paths. The
// program's error stream is dropped and the result holds only its standard output; status receives
// the outcome of the command.
std::string runFramesProbe(const std::string& arguments, const std::string& bundle, int* status)
{
    // The text libraries keep their caches to the end of the process (see lsan.supp,
    // which only test executables carry).
    return testsupport::runShellCommand(
        "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_BUNDLE=" + testsupport::shellQuoted(bundle) + " "
            + testsupport::shellQuoted(QV_FRAMES_PROBE) + " " + arguments + " 2>/dev/null",
        status);
}

size_t positionOf(const std::string& output, const std::string& line)
{
    size_t at = output.find(line);
    // A missing line is recorded as a failure but does not stop the test. The npos returned is the
    // largest size_t, so order checks that use it may fail as well.
    EXPECT_NE(at, std::string::npos) << line << "\n" << output;
    return at;
}

} // namespace

TEST(FramesProbe, PressesTheButtonAnimatesInOrderAndDrawsBothGalleries)
{
    testsupport::TemporaryFolder folder("qv-frames");
    int status = -1;
    std::string content
        = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 " + testsupport::shellQuoted(QV_CONTENT_TOOL)
                + " --out " + testsupport::shellQuoted((folder / "pack").string()) + " --bundle "
                + testsupport::shellQuoted((folder / "bundle").string()) + " 2>&1",
            &status);
    // Everything below draws from this bundle, so a failed build ends the test here and shows the
    // tool's output, error stream included.
    ASSERT_EQ(status, 0) << content;
    EXPECT_NE(content.find("bundle/store_lockicon@2x.png"), std::string::npos) << content;
    EXPECT_TRUE(std::ifstream((folder / "pack" / "ui_assets-hd" / "Store_SoftCurrencyCost.png").string()).good());

    std::string output = runFramesProbe(
        "--out " + testsupport::shellQuoted((folder / "out").string()), (folder / "bundle").string(), &status);
    ASSERT_EQ(status, 0) << output;
    // The press grows the frame to 110 % in 0.06 s and the release brings it back.
    EXPECT_NE(output.find("0.100 button        touch down"), std::string::npos) << output;
    EXPECT_NE(output.find("press-0.06: scale 1.100, highlighted"), std::string::npos) << output;
    // The space after 1.000 matters: a frame still highlighted would have a comma there, as in the
    // press line above.
    EXPECT_NE(output.find("release-0.10: scale 1.000 "), std::string::npos) << output;
    // Delegate before stop target; the cut one hears finished NO; the bar fills by levels.
    size_t cut = positionOf(output, "0.300 type cut by 0 stop target: finished NO");
    size_t bounceDelegate = positionOf(output, "0.600 type 2 bounce delegate: phase 0 stopped");
    size_t bounceStop = positionOf(output, "0.600 type 2 bounce stop target: finished YES");
    // The log is written in order, so comparing offsets also orders the two events that share the
    // time 0.600.
    EXPECT_LT(cut, bounceDelegate);
    EXPECT_LT(bounceDelegate, bounceStop);
    positionOf(output, "1.500 type 4 pop    delegate: phase 0 stopped");
    positionOf(output, "0.900 progress      delegate: level filled, progress 1.00");
    positionOf(output, "2.700 progress      delegate: level filled, progress 2.00");
    // The bar moves at a steady pace: 1.00 to 2.00 takes 1.8 s, and the remaining 0.30 takes 0.3 x
    // 1.8 = 0.54 s, from 2.700 to 3.240.
    positionOf(output, "3.240 progress      delegate: finished at 2.30");

    for (const char* name : { "gallery.png", "gallery-zh-Hans.png", "press-0.03.png", "anim-0.50.png" }) {
        auto image = platform::readPNG((folder / "out" / name).string());
        ASSERT_TRUE(image) << name;
        EXPECT_GT(image->width, 0u) << name;
    }
    // The grown frame covers more of the window than the resting one.
    auto countPink = [](const platform::GLImage& image) {
        int pink = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                platform::GLPixel p = image.pixelAt(x, y);
                // The condition adds 1 or 0. The red threshold makes this a count of bright pink,
                // so a darkened pixel drops out even though it still belongs to the frame.
                pink += p.r > 180 && p.g < 80 && p.b > 60;
            }
        return pink;
    };
    auto grown = platform::readPNG((folder / "out" / "press-0.06.png").string());
    auto rest = platform::readPNG((folder / "out" / "release-0.10.png").string());
    ASSERT_TRUE(grown && rest);
    // Shows that the resting frame was really drawn before the two counts are compared.
    EXPECT_GT(countPink(*rest), 1000);
    EXPECT_LT(countPink(*grown), countPink(*rest)) << "pressed: darkened, so less of the bright pink";
}

TEST(FramesProbe, RefusesScriptLinesItDoesNotPlay)
{
    testsupport::TemporaryFolder folder("qv-frames-bad");
    std::ofstream((folder / "run.txt").string()) << "0.10 down 1 10 10\n0.20 purchase gems ok\n";
    // A picture name that climbs out of the output folder must be refused as well.
    std::ofstream((folder / "escape.txt").string()) << "0.10 png ../outside\n";
    int status = -1;
    // runFramesProbe drops the error stream, so the command is built here with 2>&1 to catch the
    // refusal message.
    std::string output
        = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 " + testsupport::shellQuoted(QV_FRAMES_PROBE)
                + " --script " + testsupport::shellQuoted((folder / "run.txt").string()) + " 2>&1",
            &status);
    // status is in the form wait returns, so the exit code has to be extracted before it is
    // compared with 1.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("run.txt, line 2: qv-frames does not play \"purchase\""), std::string::npos) << output;
    output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 " + testsupport::shellQuoted(QV_FRAMES_PROBE)
            + " --script " + testsupport::shellQuoted((folder / "escape.txt").string()) + " 2>&1",
        &status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("escape.txt, line 1"), std::string::npos) << output;
}
