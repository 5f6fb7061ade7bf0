// qv-town end to end: a new town of the packed sample content played in virtual time
// with the sample store and rewards (a pet's courier mission and check-ins included),
// saved under its own data root and loaded back.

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
             "== the plot collected\n  town 1000: 14 buildings, next id 16, 4 plots (1 cleared)",
             "    dream dream_mo_expand: awaiting collection 1/1", "== mo sent on a trip to the beach\n",
             "    trip mission_beach (bucket_short) on train 100: 120 s left", "== mo's trip over\n",
             "    trip mission_beach (bucket_short) on train 100: ready to collect",
             "    dream dream_mo_beach: collected\n== saved and loaded back", "round trip: identical tree" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;

    // The store and the rewards, in this order: prices paid from the sample catalogue, the
    // store's buy-back price, a task's reward waiting until collected and then shown and
    // paid, a dream's reward shown and paid once, the level-up reward of the level the
    // rewards brought (which opens the clearing's lock), and a reward's store item through
    // the inventory.
    size_t at = 0;
    for (const char* line : { "  player: level 1, xp 0, coins 500, gems 10; inventory: none; locks: none\n",
             "  bought biz_bakery for 300 soft_currency (coins 500 -> 200, gems 10 -> 10)\n"
             "  the bakery sells back for 150 coins\n",
             "== the bakery built: its reward waits to be collected\n", "  player: level 1, xp 0, coins 200, gems 10;",
             "  reward reward_build_business: 10 Loot_XP, 20 Loot_Coin, 5 Loot_Gem\n"
             "    paid: xp 10, soft_currency 10, soft_currency 10, hard_currency 5\n"
             "== the bakery collected, pip runs it\n",
             "  player: level 1, xp 10, coins 220, gems 15;",
             "  bought cost_dream_house for 50 soft_currency (coins 220 -> 170, gems 15 -> 15)\n",
             "  dream house_pip_dream reward reward_dream: 15 Loot_XP, 60 Loot_Coin\n"
             "    collected: xp +15, coins +60, gems +0\n",
             "  level 2 reached\n  reward reward_level_up: 50 Loot_Coin, 1 Loot_Gem\n"
             "    paid: soft_currency 16, soft_currency 16, soft_currency 18, hard_currency 1\n",
             "  player: level 2, xp 41, coins 350, gems 16;",
             "  bought pet_mo for 15 hard_currency (coins 350 -> 350, gems 16 -> 1)\n",
             "  the next clearing clear_expansion_1 costs 500 coins, lock level_2 open\n",
             "  bought clear_expansion_1 for 500 soft_currency",
             "  reward reward_clear_expansion: 25 Loot_XP, 100 Loot_Coin, 1 Loot_Tree\n"
             "    paid: xp 25, soft_currency 25, soft_currency 25, soft_currency 25, soft_currency 25, store_item "
             "deco_tree\n",
             "inventory: deco_tree x1;", "  deco_tree taken from the inventory (0 left)\n",
             "  bought cost_trip_short for 20 soft_currency" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output.substr(at);
        if (found != std::string::npos)
            at = found + std::string_view(line).size();
    }
    // Each collection is paid once: the house dream's reward and each level's are shown and
    // paid a single time.
    for (const char* once : { "dream house_pip_dream reward", "level 2 reached" })
        EXPECT_EQ(output.find(once, output.find(once) + 1), std::string::npos) << once;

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
