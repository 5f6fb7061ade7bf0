// qv-storescreen end to end: loot, three level-up screens, the level popup and a dream
// celebration over the packed sample town, driven by its built-in run script, headless.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef QV_STORESCREEN_PROBE

namespace fs = std::filesystem;

TEST(Travel_StoreScreenProbe, PlaysRewardsLevelsAndADreamOverTheTownAndWritesItsPictures)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / "storescreen-probe";
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_STORESCREEN_PROBE) + " --output " + testsupport::shellQuoted(out.string())
            + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;
    size_t at = 0;
    for (const char* line : { "grant reward_move_in", "staggered", "tap loot at window", "eating touches: yes",
             "collect the", "now coins", "OK on the level-up screen of level 2", "next: level 3",
             "OK on the level-up screen of level 3", "next: level 4", "OK on the level-up screen of level 4",
             "no more level-up screens", "enter QVIsoStateLevelInfo", "the level popup shows",
             "enter QVIsoStateDefault", "the dream-complete screen shows", "OK on the dream-complete screen" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    for (const char* png : { "loot-lying", "loot-flying", "levelup-1", "levelup-2", "levelup-3", "level-popup",
             "dream-complete", "dream-loot" })
        EXPECT_TRUE(fs::exists(out / (std::string(png) + ".png"))) << png;
    fs::remove_all(out);
}

#endif
