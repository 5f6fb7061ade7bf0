// qv-town end to end: a new town of the packed sample content played in virtual time
// (a pet's courier mission and check-ins included), saved under its own data root and
// loaded back.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include "ModelTestFixture.h"

#include <filesystem>
#include <string_view>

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
             "  pet pet_pip #100: home 12, business 13, move-in 2, check-in none\n    dream house_pip_dream: active\n"
             "    dream dream_pip_bakery: awaiting collection",
             "    dream house_pip_dream: collected\n    dream dream_pip_bakery: collected",
             "  pet pet_mo #101: home 14, business 0, move-in 2, check-in none\n    dream dream_mo_trees: active 1/2",
             "== the plot cleared\n  town 1000: 14 buildings, next id 16, 4 plots (1 cleared)",
             "    dream dream_mo_expand: awaiting collection 1/1", "== mo sent on a trip to the beach\n",
             "    trip mission_beach (bucket_short) on train 100: 120 s left", "== mo's trip over\n",
             "    trip mission_beach (bucket_short) on train 100: ready to collect",
             "    dream dream_mo_beach: collected\n== saved and loaded back", "round trip: identical tree" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;

    // The check-ins' course, in this order: one spent and the stock back at its cap (never
    // above); pip's check-in scheduled, postponed while pip is busy, at the place, kept
    // by the save, and over in the loaded game.
    size_t from = 0;
    for (const char* line :
        { "== the player checks in at the harbour cafe\n", "  player check-ins: 2 left, next in 3600 s\n",
            "== two intervals later the check-ins are full again\n", "  player check-ins: 3 left, full\n",
            "  pet check-ins: 1 scheduled, 0 at a place, 0 expired; notification 0: pet_pip\n"
            "  pet pet_pip #100: home 12, business 13, move-in 2, check-in scheduled\n",
            "    check-in at Harbour Cafe (#-7): starts in 30 s\n", "== pip busy",
            "    check-in at Harbour Cafe (#-7): starts in 59 s\n",
            "  pip walks off through landmark_checkin_hole (gives up after 15 s)\n== pip at the harbour cafe\n",
            "  pet check-ins: 0 scheduled, 1 at a place, 0 expired; notification 0: none\n"
            "  pet pet_pip #100: home 12, business 13, move-in 2, check-in at the place\n",
            "== saved and loaded back\n",
            "  pet check-ins: 0 scheduled, 1 at a place, 0 expired; notification 0: none\n",
            "    check-in at Harbour Cafe (#-7): back in 3599 s\n",
            "round trip: identical tree\n  pip comes back through landmark_checkin_hole\n"
            "  posted qv_pet_checkins_expired\n== pip's check-in over",
            "  pet check-ins: 0 scheduled, 0 at a place, 0 expired; notification 0: none\n"
            "  pet pet_pip #100: home 12, business 13, move-in 2, check-in none\n" }) {
        size_t found = output.find(line, from);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output.substr(from);
        if (found != std::string::npos)
            from = found + std::string_view(line).size();
    }
    EXPECT_EQ(output.find(" 4 left"), std::string::npos);
    fs::remove_all(home);
}

#endif
