// qv-town end to end: a new town of the packed sample content played in virtual time
// (a pet's courier mission included), saved under its own data root and loaded back.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include "ModelTestFixture.h"

#include <filesystem>

#ifdef QV_TOWN_PROBE

namespace fs = std::filesystem;

class Model_TownProbe : public ModelTestFixture { };

TEST_F(Model_TownProbe, PlaysATownToItsDreamsAndLoadsItBack)
{
    fs::path home = fs::path(platform::Paths::dataRoot()) / "town-probe-home";
    fs::remove_all(home);
    int status = -1;
    std::string output = testsupport::runShellCommand("QUILLVALE_HOME=" + testsupport::shellQuoted(home.string()) + " "
            + testsupport::shellQuoted(QV_TOWN_PROBE) + " 2>/dev/null",
        &status);
    EXPECT_EQ(status, 0) << output;
    for (const char* line : { "== a new game\n  town 1000: 12 buildings, next id 13, 5 plots (0 cleared)",
             "  pet pet_pip #100: home 12, business 13, move-in 2\n    dream house_pip_dream: active\n"
             "    dream dream_pip_bakery: awaiting collection",
             "    dream house_pip_dream: collected\n    dream dream_pip_bakery: collected",
             "  pet pet_mo #101: home 14, business 0, move-in 2\n    dream dream_mo_trees: active 1/2",
             "== the plot cleared\n  town 1000: 14 buildings, next id 16, 4 plots (1 cleared)",
             "    dream dream_mo_expand: awaiting collection 1/1", "== mo sent on a trip to the beach\n",
             "    trip mission_beach (bucket_short) on train 100: 120 s left", "== mo's trip over\n",
             "    trip mission_beach (bucket_short) on train 100: ready to collect",
             "    dream dream_mo_beach: collected\n== saved and loaded back", "round trip: identical tree" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    fs::remove_all(home);
}

#endif
