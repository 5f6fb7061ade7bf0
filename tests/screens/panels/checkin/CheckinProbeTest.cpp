// qv-checkin end to end against a local game server of its own: the failed location fix
// leading to the city picker, a city picked and the places found around it, a check-in
// with its animation and loot at the portal, the alert with no check-in left and the boost
// that goes ahead, and the welcome message's countdown to its end; the PNGs written, the
// screen's subtitle on its sign with room round it.

#include "platform/foundation/Paths.h"
#include "platform/gl/GLImage.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef QV_CHECKIN_PROBE

namespace fs = std::filesystem;

TEST(Screens_CheckinProbe, PicksACityChecksInBoostsAndCountsAMessageDownOverTheTown)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / "checkin-probe";
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output
        = testsupport::runShellCommand("QUILLVALE_SERVER_URL= ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
                + testsupport::shellQuoted(QV_CHECKIN_PROBE) + " --output " + testsupport::shellQuoted(out.string())
                + " 2>/dev/null",
            &status);
    ASSERT_EQ(status, 0) << output;
    size_t at = 0;
    for (const char* line : { "the location fix fails", "the city picker shows",
             "location state 3; top menu the city picker", "type \"lon\": London of", "pick London",
             "manual location 51.5002, -0.1262 kept", "nearby: ", "searching text hidden", "check in at", "png",
             "loot 4 around (12, 4)", "after: check-ins left 2", "the drops have landed", "shown at once: ",
             "top menu an alert", "OK on the alert", "boosted check-in", "after the boost: check-ins left 0, gems 7",
             "message dm_welcome: enabled yes", "direct message dm_welcome: \"Ends in 01:0",
             "secs\" button \"Meet the pets\"", "\"This offer has ended\" button \"OK\"", "\"call\":\"failed\"" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    for (const char* png : { "city-picker", "city-picker-filtered", "nearby-places", "checkin-animation",
             "checkin-loot", "no-checkins-left", "boost-animation", "direct-message", "direct-message-expired" })
        EXPECT_TRUE(fs::exists(out / (std::string(png) + ".png"))) << png;

    // The subtitle (80 x 40 points at 75, 50) is written on the backdrop's sign, which leaves
    // room round it: the sign's brown on a ring a few points outside the subtitle's frame.
    platform::Expected<platform::GLImage> shot = platform::readPNG((out / "nearby-places.png").string());
    ASSERT_TRUE(shot) << shot.error().description();
    const float scale = float(shot->width) / 480;
    auto onSign = [&](float x, float y) {
        const platform::GLPixel p = shot->pixelAt(uint32_t(x * scale), uint32_t(y * scale));
        return std::abs(p.r - 150) < 24 && std::abs(p.g - 100) < 24 && std::abs(p.b - 60) < 24;
    };
    for (float y = 52; y <= 88; y += 4) {
        EXPECT_TRUE(onSign(70, y)) << "left of the subtitle at y " << y;
        EXPECT_TRUE(onSign(160, y)) << "right of the subtitle at y " << y;
    }
    for (float x = 72; x <= 158; x += 4) {
        EXPECT_TRUE(onSign(x, 46)) << "above the subtitle at x " << x;
        EXPECT_TRUE(onSign(x, 94)) << "below the subtitle at x " << x;
    }
    fs::remove_all(out);
}

#endif
