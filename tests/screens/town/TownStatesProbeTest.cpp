// qv-townstates end to end: the town's overlay and focus states on the packed sample
// town, driven by the probe's built-in run script, headless.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef QV_TOWNSTATES_PROBE

namespace fs = std::filesystem;

TEST(Town_StatesProbe, OpensTheScreensFocusesAndAPetsDelightArrowAndWritesTheirPictures)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / "townstates-probe";
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_TOWNSTATES_PROBE) + " --output " + testsupport::shellQuoted(out.string())
            + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;
    // In this order: the check-in and store screens over the paused town and back, the
    // focus of a house left by a tap on open ground, a business's owner picker and then
    // its focus, a plot, pet control,
    // then the pet's delight: no arrow before the delay, then the nearest cottage's.
    size_t at = 0;
    for (const char* line : { "enter QVIsoStateDefault", "tap landmark_checkin_hole", "pause",
             "enter QVIsoStateCheckIn", "showing QVCheckinViewController", "press QVCheckinViewController closeClicked",
             "resume", "enter QVIsoStateDefault", "enter QVIsoStateStore", "showing QVStoreViewController",
             "exitStore_forCategory", "enter QVIsoStateDefault", "tap house_cottage", "mask 17 hide",
             "enter QVIsoStateHousingFocus", "showing QVHousingDetailViewController", "tap open ground", "mask 17 show",
             "enter QVIsoStateDefault", "tap biz_", "showing QVAssignBusinessOwnerViewController",
             "setNewBusinessOwner with pet_", "enter QVIsoStateBusinessFocus", "showing QVBusinessDetailViewController",
             "tap open ground", "enter QVIsoStateDefault", "enter QVIsoStateTownExpansion",
             "popAllMenusAndSetDefaultState", "enter QVIsoStateDefault", "enter QVIsoStatePetControl",
             "showing QVPetDetailViewController", "tap open ground", "enter QVIsoStateDefault", "wants a cottage",
             "enter QVIsoStatePetDelight", "arrow delay 1.00 s", "showing QVPetDelightViewController", "no arrow yet",
             "arrow over house_cottage", "tap house_cottage", "enter QVIsoStateDefault", "target tinted 64,220,64" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    for (const char* png : { "town", "checkin", "store", "house-focus", "house-left", "owner-picker", "business-focus",
             "plot", "pet-control", "delight-half-second", "delight-arrow", "pet-sent" })
        EXPECT_TRUE(fs::exists(out / (std::string(png) + ".png"))) << png;
    fs::remove_all(out);
}

#endif
