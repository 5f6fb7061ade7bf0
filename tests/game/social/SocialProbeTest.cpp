// qv-social end to end against a running local server: two devices find each other as
// friends, a gift from one reaches the other once and is applied once, the server's
// grant and offer-wall messages pay once while messages from senders their types do not
// accept are refused, and the intro tutorial runs to its end once.

#include "GameServerProcess.h"
#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef QV_SOCIAL_PROBE

namespace fs = std::filesystem;

namespace {

// The lines in this order in the output (each after the one before).
void expectInOrder(const std::string& output, std::initializer_list<const char*> lines)
{
    // A line that is missing leaves this position unchanged, so the lines after it are still
    // searched from the last hit and one absence is reported without hiding the rest.
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        // The guard matters because npos + 1 wraps to 0 and would restart the search at the top of
        // the output, letting later lines match out of order. Moving one past a hit means a text
        // listed twice, such as "a > poll", needs two occurrences.
        if (found != std::string::npos)
            at = found + 1;
    }
}

// Counts by restarting the search one character after each hit, so overlapping occurrences count
// too: "aa" is found twice in "aaa".
size_t countOf(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        ++count;
    return count;
}

} // namespace

// Runs the probe program once and cuts its standard output into sections at the "== name" markers;
// the checks below read only that text and, at the end, the picture files. The sections build on
// one another, since balances and settings carry over from one to the next.
TEST(Social_Probe, TwoDevicesFindEachOtherGiftOnceAndTakeTheServersMessagesOnce)
{
    // The sample pack: its gifting tuning names the reward the server lets a gift carry.
    GameServerProcess server(GameServerProcess::Options { .sampleContent = true });
    // Fatal on failure, because the probe is given the server's address on its command line.
    ASSERT_TRUE(server.start()) << server.error();
    fs::path out = fs::path(platform::Paths::dataRoot()) / "social-probe";
    // Old pictures are deleted first, so the file checks at the end can only be met by what this
    // run wrote.
    fs::remove_all(out);
    // Starts as a failure value, so a status that was never filled in cannot pass for success.
    int status = -1;
    // Leak detection is off because a leak report would change the probe's exit status, and
    // LP_NUM_THREADS=0 keeps Mesa's software rasteriser from starting worker threads. Standard
    // error is dropped, so it does not mix into the text that is searched. The paths and the
    // address are quoted for the shell.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_SOCIAL_PROBE) + " --server " + testsupport::shellQuoted(server.baseURL())
            + " --out " + testsupport::shellQuoted(out.string()) + " 2>/dev/null",
        &status);
    // The cuts below need a complete record: substr throws std::out_of_range when a start marker
    // is missing and find gives npos.
    ASSERT_EQ(status, 0) << output;

    // "== gift" is also the beginning of "== gift-screens", so this finds the right marker only
    // while the gift section is printed before the gift screens.
    std::string friends = output.substr(0, output.find("== gift"));
    expectInOrder(friends,
        { "a signed in as G:100101 (Mira)", "a linked G:100101", "a friends [] records: none",
            "b analytics GameCenter/AddFriend G:100101", "b friends [G:100101=", "] records: Mira",
            "a analytics GameCenter/AddFriend G:100102", "a friends [G:100102=", "] records: Pip" });
    EXPECT_EQ(friends.find("G:100199"), std::string::npos) << "a friend who does not play stays unmapped";

    // The length is the distance between two markers, so swapping the order of the sections in the
    // probe means changing these cuts as well.
    std::string gift = output.substr(output.find("== gift"), output.find("== messages") - output.find("== gift"));
    // The second attempt by b is turned down with the count still at 2 slots, so a refusal uses up
    // no slot. The second poll still shows one waiting gift, and the second apply-gifts adds
    // nothing: the saved balance stays at soft 550 and xp 5.
    expectInOrder(gift,
        { "b > gift G:100201", "b sent a gift to G:100201", "2 slots left", "b > gift G:100201",
            "b no gift for G:100201: 2 slots, gifted already: yes", "a > poll", "type GrantFriendGift",
            "sender accepted", "a gifts waiting 1: #", "from Pip (reward_gift)", "a > poll", "a gifts waiting 1: #",
            "a > apply-gifts", "a grant-reward reward_gift", "a applied 1 gifts: soft +50 xp +5",
            "a gifts waiting 0: none", "a saved: soft 550 hard 10 xp 5", "a > apply-gifts",
            "a applied 0 gifts: soft +0 xp +0", "a saved: soft 550 hard 10 xp 5" });
    // Two polls are made in this section, so a count of 1 shows that the second one did not bring
    // the message again.
    EXPECT_EQ(countOf(gift, "type GrantFriendGift"), 1u) << "the gift came once";

    std::string messages
        = output.substr(output.find("== messages"), output.find("== tutorial") - output.find("== messages"));
    // Sender 0 is accepted for GrantReward and free_gift, while sender 77 is refused for
    // GrantReward and GrantFriendGift. The 25 from the offer wall take the saved hard balance from
    // 10 to 35, and the second poll delivers zero of both currencies.
    expectInOrder(messages,
        { "a > poll", "type GrantReward from 0>, sender accepted", "type free_gift from 0>, sender accepted",
            "type GrantReward from 77>, sender refused", "type GrantFriendGift from 77>, sender refused",
            "a analytics OfferWall/FreeBucks tx-25 25", "a delivered: soft +50 hard +25",
            "a alert \"Free gems\" \"25 gems from the offer wall\"", "a gifts waiting 0: none", "a > poll",
            "a delivered: soft +0 hard +0", "a saved: soft 550 hard 35 xp 5" });

    std::string tutorial
        = output.substr(output.find("== tutorial"), output.find("== gift-screens") - output.find("== tutorial"));
    // The last line comes from starting the tutorial again after it was completed, which must be
    // turned down.
    expectInOrder(tutorial,
        { "a tutorial intro_tutorial_m3 step 0", "a tutorial intro_tutorial_m3 step 1", "a event qv_tutorial_completed",
            "a tutorial intro_tutorial_m3 complete: yes; current \"\"",
            "a tutorial intro_tutorial_m3 cannot start (complete: yes)" });
    // The ordered check above would accept a second completion event, so the number is checked
    // apart from it.
    EXPECT_EQ(countOf(tutorial, "event qv_tutorial_completed"), 1u);

    // The screens: drawn into PNGs beside the record.
    std::string giftScreens = output.substr(
        output.find("== gift-screens"), output.find("== settings-screens") - output.find("== gift-screens"));
    // One sent gift takes the slots from 3 to 2, and the second tap sends nothing. On the
    // receiving side the screen is torn down after OK, and asking for it again with nothing
    // waiting opens no screen.
    expectInOrder(giftScreens,
        { "b > gift-screen G:101101", "b friend list: Mira; slots 3", "b png gift-screens-b-1-friends.png",
            "b tapped Mira: sending yes", "b gift sent: slots 2", "gifted already: yes",
            "b png gift-screens-b-2-gift-sent.png", "b tapped again: sending no", "a > poll", "a gifts waiting 1: #",
            "from Pip (reward_gift)", "a > gifts-screen", "a received gifts: Pip",
            "a png gift-screens-a-1-received-gifts.png", "a grant-reward reward_gift",
            "a OK pressed twice: soft +50; torn down yes; waiting 0", "a > gifts-screen",
            "a no gifts to apply: no screen" });
    EXPECT_EQ(countOf(giftScreens, "grant-reward"), 1u) << "OK pressed twice grants once";

    std::string settings = output.substr(
        output.find("== settings-screens"), output.find("== debug-screens") - output.find("== settings-screens"));
    // The second visit switches only the sound, so music=off there shows that the first visit's
    // choice was kept: off/off becomes music=off soundfx=on. Device b then opens the screen
    // without switching anything and shows those same values.
    expectInOrder(settings,
        { "a > settings-screen music sound notify:engagement close", "a settings screen: 6 sections; server Production",
            "a settings: music=on soundfx=on", "music toggled: music muted yes",
            "sound toggled: interface sounds muted yes", "a closed: yes",
            "a settings: music=off soundfx=off publicView=on engagement=off", "a > settings-screen sound close",
            "a settings: music=off soundfx=off publicView=on engagement=off",
            "sound toggled: interface sounds muted no", "a settings: music=off soundfx=on", "b > settings-screen",
            "b settings: music=off soundfx=on publicView=on engagement=off" });

    // This section lies between the settings and debug markers, so it is also the tail of the
    // settings text cut out above.
    std::string notifications = output.substr(
        output.find("== notifications"), output.find("== debug-screens") - output.find("== notifications"));
    // Of the two scheduled notifications only the 10-second one is delivered and opened; coming to
    // the foreground leaves 0 scheduled, so the 20-second one is gone before its time.
    expectInOrder(notifications,
        { "a > notifications", "a background: 2 scheduled",
            "a scheduled local.engagement_10 in 10 s: type 4 (notify_engagement)",
            "a scheduled local.engagement_20 in 20 s: type 4 (notify_engagement)", "a delivered local.engagement_10",
            "a opened local.engagement_10", "a foreground: 0 scheduled" });
    EXPECT_EQ(notifications.find("fired while active"), std::string::npos);

    // The last section has no marker after it, so the cut runs to the end of the output.
    std::string debug = output.substr(output.find("== debug-screens"));
    // QA shows 7 settings sections and offers the debug menu; back on Production there are 6 and
    // no menu, so the switch has to work in both directions.
    expectInOrder(debug,
        { "server environment QA", "a settings screen: 7 sections; server QA", "a debug menu opened",
            "a flag row: Synchronize to server every 1 minutes: 1",
            "a game reset: language FR, strings strings_FR.json.gz", "a language FR (override FR): title \"Réglages\"",
            "server environment Production", "a settings screen: 6 sections; server Production", "a no debug menu" });
    // The record only says that pictures were made; this looks for the files themselves, with one
    // or more from each of the three screen sections.
    for (const char* png : { "gift-screens-b-2-gift-sent.png", "gift-screens-a-1-received-gifts.png",
             "settings-screens-b-1-settings.png", "debug-screens-a-3-debug-menu.png" })
        EXPECT_TRUE(fs::is_regular_file(out / png)) << png;
}

#endif
