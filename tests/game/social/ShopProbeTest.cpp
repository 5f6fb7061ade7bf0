// qv-shop, run whole against a local game server of its own: every step says what it
// should, and the interrupted purchase counts once.

#include "support/ShellCommand.h"

#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(Social_ShopProbe, BuysRelaunchesAddsTracksTravelsAndChecksIn)
{
    fs::path home = fs::path(platform::Paths::dataRoot()) / "shop-probe-home";
    // Clears what an earlier run left, since an old save would change the counts and balances the
    // probe prints. A folder that does not exist is no error here.
    fs::remove_all(home);
    int status = -1;
    // Both variables are set for this command only, whatever the test's own environment holds. The
    // paths are quoted because they may contain spaces, and 2>&1 puts error output into the text
    // searched below.
    std::string output = testsupport::runShellCommand("QUILLVALE_SERVER_URL= QUILLVALE_HOME="
            + testsupport::shellQuoted(home.string()) + " " + testsupport::shellQuoted(QV_SHOP_PROBE) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    // Each text is looked for on its own, so their order is not checked. Texts without a line end
    // match only a part of a line.
    for (const char* line :
        { "== a gem pack bought and verified\n", "  buying org.example.quillvale.currency.gems_small for $1.99\n",
            "  child: ended right after \"saved\"", "(ended by a signal: yes)",
            "  started again: 1 unfinished transaction(s) on the device, 1 pending in the save\n",
            "  alert: ", "  unfinished on the device: 1\n", "  level 5: 3 track(s)\n", "    track 1: train_steam #100",
            "bucket bucket_near (600 s without a train bonus), 300 s left, reward 125%\n",
            "  checked in at fake #-1 Harbour Cafe: 4 -> 5 check-ins, no request\n", "\"call\":\"finish\"",
            "shop: every step as expected\n" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}
