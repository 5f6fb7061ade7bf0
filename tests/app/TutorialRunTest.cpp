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

TEST(App_TutorialRun, TheIntroStartsOnANewGameAndItsHooksWalkItsFirstSteps)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    testsupport::TemporaryFolder home { "tutorial-run" };
    fs::path script = fs::path(testsupport::sourceTreePath("tools/playscripts")) / "intro-tutorial.run";
    ASSERT_TRUE(fs::exists(script)) << script;
    fs::path log = home.path() / "game.log";
    std::string command = "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_HOME="
        + testsupport::shellQuoted(home.path().string()) + " QUILLVALE_SERVER_URL=" + server.baseURL() + " "
        + testsupport::shellQuoted(QV_APP_BIN) + " --headless --seed 5 --script "
        + testsupport::shellQuoted(script.string()) + " --output " + testsupport::shellQuoted(home.path().string())
        + " > /dev/null 2> " + testsupport::shellQuoted(log.string());
    int status = -1;
    testsupport::runShellCommand(command, &status);
    EXPECT_EQ(status, 0);

    std::ifstream in(log);
    std::vector<std::string> tutorialLines;
    for (std::string line; std::getline(in, line);)
        if (line.find("[Tutorial]") != std::string::npos)
            tutorialLines.push_back(line.substr(line.find("[Tutorial]") + 11));
    std::ostringstream all;
    for (const std::string& line : tutorialLines)
        all << line << "\n";

    // In this order and each once: the held touch outside the hole changes nothing.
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
    };
    EXPECT_EQ(tutorialLines, expected) << all.str();

    for (const char* picture :
        { "intro-0-welcome", "intro-1-pet-book", "intro-1-still-pet-book", "intro-2-pet-book-open" })
        EXPECT_TRUE(fs::exists(home.path() / (std::string(picture) + ".png"))) << picture;
}
