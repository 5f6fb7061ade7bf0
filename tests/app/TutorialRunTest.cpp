// The intro tutorial played by the game itself, headless, from a new game against the
// local game server, with the touch script kept in tools/playscripts.
#include "GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

} // namespace

TEST(App_TutorialRun, TheIntroStartsOnANewGameAndItsHooksWalkItsSteps)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    testsupport::TemporaryFolder home { "tutorial-run" };
    fs::path script = fs::path(testsupport::sourceTreePath("tools/playscripts")) / "intro-tutorial.run";
    ASSERT_TRUE(fs::exists(script)) << script;
    fs::path log = home.path() / "game.log";
    auto play = [&](const fs::path& script, const fs::path& log) {
        std::string command = "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_HOME="
            + testsupport::shellQuoted(home.path().string()) + " QUILLVALE_SERVER_URL=" + server.baseURL() + " "
            + testsupport::shellQuoted(QV_APP_BIN) + " --headless --seed 5 --script "
            + testsupport::shellQuoted(script.string()) + " --output " + testsupport::shellQuoted(home.path().string())
            + " > /dev/null 2> " + testsupport::shellQuoted(log.string());
        int status = -1;
        testsupport::runShellCommand(command, &status);
        EXPECT_EQ(status, 0);
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.find("[Tutorial]") != std::string::npos)
                lines.push_back(line.substr(line.find("[Tutorial]") + 11));
        return lines;
    };
    std::vector<std::string> tutorialLines = play(script, log);
    // A house and a business are built, finished (the poof) and walked around: every
    // effect and walker has its animation and the frame data it starts on. Headless, the
    // sounds load and play into the null output, which is closed at the end.
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.find("Frame data nil"), std::string::npos) << line;
            EXPECT_EQ(line.find("animation missing"), std::string::npos) << line;
            EXPECT_EQ(line.find("No audio output"), std::string::npos) << line;
            EXPECT_EQ(line.find("Failed to load audio buffer"), std::string::npos) << line;
            // The output is closed before the process exits: left open, the audio
            // library's exit clean-up raced the music's feeder thread and could abort.
            EXPECT_EQ(line.find("device not closed"), std::string::npos) << line;
        }
    }
    std::ostringstream all;
    for (const std::string& line : tutorialLines)
        all << line << "\n";

    // In this order and each once: the held touch outside the hole changes nothing; the
    // panel's refreshes put the hole back without showing the step again.
    const std::vector<std::string> expected {
        "hook updateTutorialState: start the intro, show step 0",
        "intro_tutorial_m3 advances to step 0",
        "show step intro_welcome of intro_tutorial_m3",
        "intro_tutorial_m3 advances to step 1",
        "step ended; now at step 1",
        "hook updateTutorialState: show step 1 at the goal-check button",
        "show step intro_open_book of intro_tutorial_m3",
        "hook petDreamsButtonClicked: end the step",
        "intro_tutorial_m3 advances to step 2",
        "step ended; now at step 2",
        "hook tutorialViewDidAppear (pet book): scroll to the first dream",
        "hook tutorialScrollViewDidEndScrollingAnimation: show step 2 at the first dream",
        "show step intro_start_dream of intro_tutorial_m3",
        "hook tutorialHandleStartDreamClick: end the step",
        "intro_tutorial_m3 advances to step 3",
        "step ended; now at step 3",
        "hook playHousingDetailTutorial: show step 3 at the task button",
        "show step intro_hurry_house of intro_tutorial_m3",
        "hook tutorialTaskBoostRequested: end the step",
        "intro_tutorial_m3 advances to step 4",
        "step ended; now at step 4",
        "hook playHousingDetailTutorial: show step 4 at the task button",
        "show step intro_finish_house of intro_tutorial_m3",
        "hook tutorialTaskBoostRequested: end the step",
        "intro_tutorial_m3 advances to step 5",
        "step ended; now at step 5",
        "hook playHousingDetailTutorial: show step 5 with the house's panel as target",
        "show step intro_house_ready of intro_tutorial_m3",
        "intro_tutorial_m3 advances to step 6",
        "step ended; now at step 6",
        "hook playHousingDetailTutorial: back to the town",
        "hook tutorialOnEnterState: show step 1 at the goal-check button",
        "show step intro_open_book of intro_tutorial_m3",
        "hook petDreamsButtonClicked: end the step",
        "intro_tutorial_m3 advances to step 7",
        "step ended; now at step 7",
        "hook tutorialViewDidAppear (pet book): scroll to the first dream",
        "hook tutorialScrollViewDidEndScrollingAnimation: show step 2 at the first dream",
        "show step intro_start_dream of intro_tutorial_m3",
        "hook tutorialHandleDreamCollectionClick: end the step",
        "intro_tutorial_m3 advances to step 8",
        "step ended; now at step 8",
        "hook tutorialHandleDreamCollectionClick: show step 8 with the pet book as target",
        "show step intro_dream_done of intro_tutorial_m3",
        "intro_tutorial_m3 advances to step 9",
        "step ended; now at step 9",
        "hook runHighlightTutorial: show step 10 at the cell of biz_bakery",
        "show step intro_buy_business of intro_tutorial_m3",
        "hook tutorialBuyClicked: end the step",
        "intro_tutorial_m3 advances to step 10",
        "step ended; now at step 10",
        "hook tutorialSetupView: show step 10 full screen at the price",
        "show step intro_buy_business of intro_tutorial_m3",
        "hook tutorialPriceFrameClicked: end the step",
        "intro_tutorial_m3 advances to step 11",
        "step ended; now at step 11",
        "hook tutorialUpdateVisuals: show step 11 full screen",
        "show step intro_place_business of intro_tutorial_m3",
        // The HUD's add-money button, tapped through the full-screen step, does nothing.
        "hook tutorialShouldMoneyHUDRespondToClicks: no, a tutorial runs",
        // Nor does its level button.
        "hook tutorialShouldLevelHUDRespondToClicks: no, a tutorial runs",
        // The placement menu's tick builds the business.
        "hook tutorialTearDownSwitchState: end the step",
        "intro_tutorial_m3 advances to step 12",
        "step ended; now at step 12",
        "hook tutorialTearDownSwitchState: advance past step 12, focus the business",
        "intro_tutorial_m3 advances to step 13",
        "hook playHousingDetailTutorial: show step 13 at the task button",
        "show step intro_hurry_business of intro_tutorial_m3",
        "hook tutorialTaskBoostRequested: end the step",
        "intro_tutorial_m3 advances to step 14",
        "step ended; now at step 14",
        "hook playHousingDetailTutorial: show step 14 at the task button",
        "show step intro_open_business of intro_tutorial_m3",
        "hook tutorialTaskBoostRequested: end the step",
        "intro_tutorial_m3 advances to step 15",
        "step ended; now at step 15",
        "hook tutorialRun: show step 15 with the owner picker as target",
        "show step intro_owner_dream of intro_tutorial_m3",
        "intro_tutorial_m3 advances to step 16",
        "step ended; now at step 16",
        "hook highlightDreamPet: show step 16 full screen at the dream owner's head",
        "show step intro_pick_owner of intro_tutorial_m3",
        "hook tutorialSetNewBusinessOwner: end the step, back to the town",
        "intro_tutorial_m3 advances to step 17",
        "step ended; now at step 17",
        "hook tutorialOnEnterState: show step 1 at the goal-check button",
        "show step intro_open_book of intro_tutorial_m3",
        "hook petDreamsButtonClicked: end the step",
        "intro_tutorial_m3 advances to step 18",
        "step ended; now at step 18",
        "hook tutorialViewDidAppear (pet book): scroll to the second dream",
        "hook tutorialHandleDreamCollectionClick: advance past step 18",
        "intro_tutorial_m3 advances to step 19",
        "hook tutorialHandleDreamCompleteClicked: scroll to the reward row",
        "hook tutorialScrollViewDidEndScrollingAnimation: show step 19 at the reward row",
        "show step intro_reward_row of intro_tutorial_m3",
        "hook tutorialMoveInSoulmateClicked: end the step",
        "intro_tutorial_m3 advances to step 20",
        "intro_tutorial_m3 completed",
        "step ended; now at step -1",
        "hook tutorialMoveInSoulmateClicked: start buy_soulmate_tutorial_m3",
        "buy_soulmate_tutorial_m3 advances to step 0",
        "hook runHighlightTutorial: show step 0 at the cell of pet_mo",
        "show step soulmate_buy of buy_soulmate_tutorial_m3",
    };
    EXPECT_EQ(tutorialLines, expected) << all.str();

    for (const char* picture : { "intro-0-welcome", "intro-1-pet-book", "intro-1-still-pet-book", "intro-2-first-dream",
             "intro-3-upgrade-house", "intro-4-hurry-house", "intro-5-house-ready", "intro-6-pet-book-again",
             "intro-7-collect-dream", "intro-8-dream-done", "intro-9-store", "intro-10-buy-business",
             "intro-11-place-business", "intro-11-hud-blocked", "intro-13-hurry-business", "intro-14-open-business",
             "intro-15-owner-dream", "intro-16-pick-owner", "intro-17-pet-book", "intro-18-second-dream",
             "intro-18-dream-complete", "intro-19-reward-row", "intro-20-soulmate" })
        EXPECT_TRUE(fs::exists(home.path() / (std::string(picture) + ".png"))) << picture;

    // The saved game holds the finished intro. The hurries and the dream-house upgrade
    // cost nothing: the 10 carrots of a new game only grew by the dream reward's 5 and
    // the 5 lying in the town as loot, which the script's end collects as it sends the
    // game to the background; the coins are the new game's 500, the two dreams' 80 and
    // 60, less the bakery's 300.
    fs::path saved = home.path() / "Documents" / "LocalFiles" / "Quillvale_SaveGame_00.json";
    std::ifstream savedFile(saved);
    std::stringstream savedText;
    savedText << savedFile.rdbuf();
    platform::Expected<platform::Value> game = platform::parseJSON(savedText.str());
    ASSERT_TRUE(game) << saved;
    const platform::Value& player = (*game)["models"]["player"];
    EXPECT_TRUE(player["tutCmplt"]["intro_tutorial_m3"].isString()) << player.description();
    EXPECT_EQ(player["hard_cash"].intValue(), 20);
    EXPECT_EQ(player["soft_cash"].intValue(), 340);

    // A second launch of the same save: the intro is done and the interrupted tutorial
    // after it counts as completed, so no step shows; once the start-up popup is closed,
    // the HUD's level button opens the level's screen.
    fs::path relaunch = home.path() / "relaunch.run";
    std::ofstream(relaunch)
        << "6 png relaunch\n6.5 down 1 440 40\n6.6 up 1 440 40\n7.5 down 1 120 21\n7.6 up 1 120 21\n"
           "8.5 png relaunch-level\n10 end\n";
    std::vector<std::string> again = play(relaunch, home.path() / "relaunch.log");
    for (const std::string& line : again)
        EXPECT_EQ(line.find("show step"), std::string::npos) << line;
    EXPECT_NE(
        std::find(again.begin(), again.end(), "hook tutorialShouldLevelHUDRespondToClicks: yes, no tutorial runs"),
        again.end());
    EXPECT_TRUE(fs::exists(home.path() / "relaunch.png"));
    EXPECT_TRUE(fs::exists(home.path() / "relaunch-level.png"));
}

// A player slower than the intro's own script reaches level 2 on the owner picker. The
// level's board waits for the intro's end: shown at once it stood under the pet book's
// step, whose overlay held its OK, and the town stood still. Here the intro goes on to
// its end on both devices, and the boards of the levels reached show after it, once Mo's
// house is placed.
TEST(App_TutorialRun, ALevelReachedDuringTheIntroWaitsForItsEnd)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    for (const char* device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        testsupport::TemporaryFolder home { "tutorial-slow" };
        const std::string name
            = std::string("intro-tutorial-slow") + (std::string(device) == "tablet" ? "-tablet" : "") + ".run";
        fs::path script = fs::path(testsupport::sourceTreePath("tools/playscripts")) / name;
        ASSERT_TRUE(fs::exists(script)) << script;
        fs::path log = home.path() / "game.log";
        int status = -1;
        testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_HOME="
                + testsupport::shellQuoted(home.path().string()) + " QUILLVALE_SERVER_URL=" + server.baseURL() + " "
                + testsupport::shellQuoted(QV_APP_BIN) + " --headless --seed 5 --device " + device + " --script "
                + testsupport::shellQuoted(script.string()) + " --output "
                + testsupport::shellQuoted(home.path().string()) + " > /dev/null 2> "
                + testsupport::shellQuoted(log.string()),
            &status);
        EXPECT_EQ(status, 0);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("intro_tutorial_m3 completed"), std::string::npos) << text.str().substr(0, 6000);
        EXPECT_EQ(text.str().find("[Assert]"), std::string::npos);
        for (const char* picture :
            { "intro-17-pet-book", "intro-20-soulmate", "slow-05-level-up", "slow-06-level-up", "slow-07-town" })
            EXPECT_TRUE(fs::exists(home.path() / (std::string(picture) + ".png"))) << picture;

        fs::path saved = home.path() / "Documents" / "LocalFiles" / "Quillvale_SaveGame_00.json";
        std::ifstream savedFile(saved);
        std::stringstream savedText;
        savedText << savedFile.rdbuf();
        platform::Expected<platform::Value> game = platform::parseJSON(savedText.str());
        ASSERT_TRUE(game) << saved;
        const platform::Value& player = (*game)["models"]["player"];
        EXPECT_TRUE(player["tutCmplt"]["intro_tutorial_m3"].isString()) << player.description();
        // Level 3 shown (index 2): both boards answered, so their loot was dropped.
        EXPECT_EQ(player["level"].intValue(), 2);
    }
}

// A memory warning once the intro is over (the store still open over the town): every cache
// that the intro filled lets its content go (the decoded images, the decoded sounds, the
// platform's named images) and the compositor packs its atlas again; a second warning
// right after finds them empty.
TEST(App_TutorialRun, AMemoryWarningAfterTheIntroEmptiesTheCaches)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    testsupport::TemporaryFolder home { "tutorial-memory" };
    std::ifstream intro(fs::path(testsupport::sourceTreePath("tools/playscripts")) / "intro-tutorial.run");
    ASSERT_TRUE(intro);
    fs::path script = home.path() / "intro-then-warnings.run";
    {
        std::ofstream out(script);
        for (std::string line; std::getline(intro, line);) {
            if (line.find(" end") == std::string::npos)
                out << line << "\n";
        }
        out << "66 memory-warning\n66.5 png after-warning\n67 memory-warning\n67.5 png after-second\n68 end\n";
    }
    fs::path log = home.path() / "game.log";
    int status = -1;
    testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_HOME="
            + testsupport::shellQuoted(home.path().string()) + " QUILLVALE_SERVER_URL=" + server.baseURL() + " "
            + testsupport::shellQuoted(QV_APP_BIN) + " --headless --seed 5 --script "
            + testsupport::shellQuoted(script.string()) + " --output " + testsupport::shellQuoted(home.path().string())
            + " > /dev/null 2> " + testsupport::shellQuoted(log.string()),
        &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(fs::exists(home.path() / "intro-20-soulmate.png"));
    ASSERT_TRUE(fs::exists(home.path() / "after-second.png"));

    // What each warning said, warning by warning.
    std::vector<std::vector<std::string>> warnings;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.find("QVAppDelegate:applicationDidReceiveMemoryWarning") != std::string::npos)
            warnings.emplace_back();
        else if (!warnings.empty() && line.find(": memory warning - ") != std::string::npos)
            warnings.back().push_back(line);
    }
    ASSERT_EQ(warnings.size(), 2u);
    // The number a cache said it let go at a warning, or -1 when it said nothing.
    auto letGo = [](const std::vector<std::string>& said, const std::string& cache) {
        const std::string prefix = cache + ": memory warning - ";
        for (const std::string& line : said) {
            if (size_t at = line.find(prefix); at != std::string::npos)
                return std::stol(line.substr(at + prefix.size()));
        }
        return -1L;
    };
    for (const char* cache : { "ImageCache", "LAudioSystem", "Images" }) {
        SCOPED_TRACE(cache);
        // The intro filled the decoded images and sounds (the platform's named images are
        // asked for by few screens).
        EXPECT_GE(letGo(warnings[0], cache), std::string(cache) == "Images" ? 0 : 1);
        EXPECT_EQ(letGo(warnings[1], cache), 0);
    }
    for (const auto& said : warnings) {
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& line) {
            return line.find("Compositor: memory warning - atlas packed from ") != std::string::npos;
        }));
    }
}
