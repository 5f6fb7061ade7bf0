// qv-checkin end to end against a local game server of its own: the failed location fix
// leading to the city picker, a city picked and the places found around it, a check-in
// with its animation and loot at the portal, the alert with no check-in left and the boost
// that goes ahead, and the welcome message's countdown to its end; the PNGs written.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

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
    fs::remove_all(out);
}

#endif
