// The intro tutorial played by the game itself, headless, from a new game against the
// local game server, with the touch script kept in tools/playscripts.
#include "support/GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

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
    };
    EXPECT_EQ(tutorialLines, expected) << all.str();

    for (const char* picture : { "intro-0-welcome", "intro-1-pet-book", "intro-1-still-pet-book", "intro-2-first-dream",
             "intro-3-upgrade-house", "intro-4-hurry-house", "intro-5-house-ready", "intro-6-pet-book-again",
             "intro-7-collect-dream", "intro-8-dream-done", "intro-9-store", "intro-10-buy-business",
             "intro-11-place-business" })
        EXPECT_TRUE(fs::exists(home.path() / (std::string(picture) + ".png"))) << picture;
}
