// The game in its window, played by run scripts in real time on SDL's offscreen video
// driver (no display needed), against the real local game server: the touches enter as
// the mouse does, the pictures are what the window shows, and every way of quitting goes
// through the phone's background save.
#include "GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Value.h"
#include "platform/gl/GLImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's command in a window without a display, quiet and on one rendering thread.
std::string windowCommand(
    const GameServerProcess& server, const fs::path& home, const fs::path& script, const std::string& device = "phone")
{
    return "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen QUILLVALE_AUDIO_OUTPUT=null "
           "QUILLVALE_HOME="
        + testsupport::shellQuoted(home.string()) + " QUILLVALE_SERVER_URL=" + server.baseURL() + " "
        + testsupport::shellQuoted(QV_APP_BIN) + " --seed 5 --script " + testsupport::shellQuoted(script.string())
        + " --output " + testsupport::shellQuoted(home.string()) + " --device " + device;
}

// A picture of the window's size (the device's pixels) that shows something: many colours,
// not one flat fill.
::testing::AssertionResult showsAPicture(const fs::path& path, uint32_t width = 960, uint32_t height = 640)
{
    platform::Expected<platform::GLImage> image = platform::readPNG(path.string());
    if (!image)
        return ::testing::AssertionFailure() << path << ": " << image.error().localizedDescription();
    if (image->width != width || image->height != height)
        return ::testing::AssertionFailure() << path << " is " << image->width << " x " << image->height;
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image->rgba.size(); i += 4 * 97) {
        colours.insert(uint32_t(image->rgba[i]) << 16 | uint32_t(image->rgba[i + 1]) << 8 | image->rgba[i + 2]);
    }
    if (colours.size() < 32)
        return ::testing::AssertionFailure() << path << " has " << colours.size() << " colours";
    return ::testing::AssertionSuccess();
}

void expectNoAssertion(const std::string& log)
{
    EXPECT_EQ(log.find("[Assert]"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log.substr(0, 4000);
}

platform::Value savedPlayer(const fs::path& home)
{
    fs::path saved = home / "Documents" / "LocalFiles" / "Quillvale_SaveGame_00.json";
    platform::Expected<platform::Value> game = platform::parseJSON(readText(saved));
    if (!game)
        return {};
    return (*game)["models"]["player"];
}

class App_WindowRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameServerProcess::Options options;
        options.sampleContent = true;
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->start()) << server->error();
    }

    std::unique_ptr<GameServerProcess> server;
};

} // namespace

// The intro tutorial's own script, from a new game to its last step, in the window: every
// tap enters as the mouse's, every screen it opens draws (the pet book and its
// portraits, the house's and the business's panels, the store and its item's popup, the
// owner picker) without an assertion. Launched again, that save opens the HUD's level
// button, the train station from the town, the check-in, the menu's store, friends
// and settings, and the pet's panel.
TEST_F(App_WindowRun, TheIntroPlaysToItsEndAndTheTownsScreensOpen)
{
    testsupport::TemporaryFolder home { "window-intro" };
    fs::path script = fs::path(testsupport::sourceTreePath("tools/playscripts")) / "intro-tutorial.run";
    int status = -1;
    testsupport::runShellCommand(windowCommand(*server, home.path(), script) + " > /dev/null 2> "
            + testsupport::shellQuoted((home.path() / "intro.log").string()),
        &status);
    EXPECT_EQ(status, 0);
    std::string log = readText(home.path() / "intro.log");
    expectNoAssertion(log);
    for (const char* picture : { "intro-0-welcome", "intro-1-pet-book", "intro-1-still-pet-book", "intro-2-first-dream",
             "intro-3-upgrade-house", "intro-4-hurry-house", "intro-5-house-ready", "intro-6-pet-book-again",
             "intro-7-collect-dream", "intro-8-dream-done", "intro-9-store", "intro-10-buy-business",
             "intro-11-place-business", "intro-11-hud-blocked", "intro-13-hurry-business", "intro-14-open-business",
             "intro-15-owner-dream", "intro-16-pick-owner", "intro-17-pet-book", "intro-18-second-dream",
             "intro-18-dream-complete", "intro-19-reward-row", "intro-20-soulmate" })
        EXPECT_TRUE(showsAPicture(home.path() / (std::string(picture) + ".png")));
    // (The tutorial's own outcome is the headless run's to check: in real time a machine
    // kept very busy can put a tap before the screen it was meant for.)

    // The same save again: the start-up popup closed, the level's screen from the HUD.
    fs::path relaunch = home.path() / "relaunch.run";
    std::ofstream(relaunch) << "6 png relaunch\n6.5 down 1 440 40\n6.6 up 1 440 40\n"
                               "7.5 down 1 120 21\n7.6 up 1 120 21\n8.5 png relaunch-level\n9 end\n";
    testsupport::runShellCommand(windowCommand(*server, home.path(), relaunch) + " > /dev/null 2> "
            + testsupport::shellQuoted((home.path() / "relaunch.log").string()),
        &status);
    EXPECT_EQ(status, 0);
    log = readText(home.path() / "relaunch.log");
    expectNoAssertion(log);
    for (const char* picture : { "relaunch", "relaunch-level" })
        EXPECT_TRUE(showsAPicture(home.path() / (std::string(picture) + ".png")));

    // Once more: the train station from the town.
    fs::path station = home.path() / "station.run";
    std::ofstream(station) << "6.5 down 1 440 40\n6.6 up 1 440 40\n7.5 down 1 455 140\n7.6 up 1 455 140\n"
                              "9 png station\n9.5 end\n";
    testsupport::runShellCommand(windowCommand(*server, home.path(), station) + " > /dev/null 2> "
            + testsupport::shellQuoted((home.path() / "station.log").string()),
        &status);
    EXPECT_EQ(status, 0);
    log = readText(home.path() / "station.log");
    expectNoAssertion(log);
    EXPECT_TRUE(showsAPicture(home.path() / "station.png"));

    // Once more: the check-in hole, then the menu's screens. The menu's first-time tips
    // are answered as a player does: its OK, the store it points at, the store's swipe hint.
    fs::path menus = home.path() / "menus.run";
    std::ofstream(menus) << "6.5 down 1 440 40\n6.6 up 1 440 40\n"
                            "7.5 down 1 295 137\n7.6 up 1 295 137\n9.5 png menus-checkin\n"
                            "10 down 1 460 18\n10.1 up 1 460 18\n"
                            "11.5 down 1 448 288\n11.6 up 1 448 288\n13 down 1 240 148\n13.1 up 1 240 148\n"
                            "14.5 down 1 292 270\n14.6 up 1 292 270\n16.5 down 1 159 108\n16.6 up 1 159 108\n"
                            "17.5 png menus-store\n18 down 1 460 18\n18.1 up 1 460 18\n"
                            "19.5 down 1 448 288\n19.6 up 1 448 288\n21 down 1 228 270\n21.1 up 1 228 270\n"
                            "23 png menus-friends\n23.5 down 1 430 46\n23.6 up 1 430 46\n"
                            "25 down 1 448 288\n25.1 up 1 448 288\n26.5 down 1 100 270\n26.6 up 1 100 270\n"
                            "28.5 png menus-settings\n29 down 1 421 22\n29.1 up 1 421 22\n"
                            "30.5 png menus-town\n31 end\n";
    testsupport::runShellCommand(windowCommand(*server, home.path(), menus) + " > /dev/null 2> "
            + testsupport::shellQuoted((home.path() / "menus.log").string()),
        &status);
    EXPECT_EQ(status, 0);
    log = readText(home.path() / "menus.log");
    expectNoAssertion(log);
    for (const char* picture : { "menus-checkin", "menus-store", "menus-friends", "menus-settings", "menus-town" })
        EXPECT_TRUE(showsAPicture(home.path() / (std::string(picture) + ".png")));
    // Once more: the pet's panel. A wandering pet moves in real time, so a fixed tap
    // misses it; its link, as the phone hands one to the game, finds it wherever it is
    // (the panel is the pet's own, or its wish's while it wants something).
    fs::path pet = home.path() / "pet.run";
    std::ofstream(pet) << "6.5 down 1 440 40\n6.6 up 1 440 40\n7.5 open-url qv://town/pet/pet_pip\n"
                          "9 png pet-panel\n9.5 end\n";
    testsupport::runShellCommand(windowCommand(*server, home.path(), pet) + " > /dev/null 2> "
            + testsupport::shellQuoted((home.path() / "pet.log").string()),
        &status);
    EXPECT_EQ(status, 0);
    expectNoAssertion(readText(home.path() / "pet.log"));
    EXPECT_TRUE(showsAPicture(home.path() / "pet-panel.png"));
}

// The script's clock starts at the window's first frame and stands still until a new
// town has shown its first frame, however long the launch, the load and the world's
// build take: a picture asked for just after the load is of the town, never of the
// black window the town's screen is before its first frame.
TEST_F(App_WindowRun, APictureAskedForAsTheTownArrivesShowsTheTown)
{
    // The tablet's window holds its screen's 1024 x 768 pixels, not twice as many.
    struct Device {
        const char* name;
        uint32_t width, height;
    };
    for (const Device& device : { Device { "phone", 960, 640 }, Device { "tablet", 1024, 768 } }) {
        SCOPED_TRACE(device.name);
        testsupport::TemporaryFolder home { "window-first" };
        fs::path script = home.path() / "first.run";
        std::ofstream(script) << "0.05 png town\n0.1 end\n";
        int status = -1;
        testsupport::runShellCommand(windowCommand(*server, home.path(), script, device.name) + " > /dev/null 2> "
                + testsupport::shellQuoted((home.path() / "first.log").string()),
            &status);
        EXPECT_EQ(status, 0);
        expectNoAssertion(readText(home.path() / "first.log"));
        EXPECT_TRUE(showsAPicture(home.path() / "town.png", device.width, device.height));
    }
}

// Coins earned, then the game quits at once: by the script's end (headless), by SIGTERM
// and by Ctrl-C (SIGINT) in the window. Each way goes through the phone's quit, so
// the saved game holds the coins and the record shows the background task of its save.
TEST_F(App_WindowRun, EveryWayOfQuittingSavesTheCoinsJustEarned)
{
    struct Route {
        const char* name;
        const char* signal; // sent once the coins are shown; none: the script ends itself
        bool headless;
    };
    // (The script's end in the window is the intro's own, above.)
    const std::vector<Route> routes {
        { "end-headless", nullptr, true },
        { "sigterm", "TERM", false },
        { "sigint", "INT", false },
    };
    // The intro's first dream collected (500 + 60 coins), a picture when it shows.
    const std::string opening = "4 down 1 240 203\n4.1 up 1 240 203\n7 down 1 38 280\n7.1 up 1 38 280\n"
                                "9.5 down 1 300 175\n9.6 up 1 300 175\n12.5 down 1 388 295\n12.6 up 1 388 295\n"
                                "14.5 down 1 388 295\n14.6 up 1 388 295\n16.5 down 1 240 192\n16.6 up 1 240 192\n"
                                "18.5 down 1 38 280\n18.6 up 1 38 280\n21 down 1 300 175\n21.1 up 1 300 175\n"
                                "23 png earned\n";
    std::vector<std::unique_ptr<testsupport::TemporaryFolder>> homes;
    for (const Route& route : routes) {
        std::string command;
        homes.push_back(std::make_unique<testsupport::TemporaryFolder>(std::string("window-quit-") + route.name));
        fs::path home = homes.back()->path();
        fs::path script = home / "quit.run";
        // Without an end the run would go on for minutes: only the signal stops it.
        std::ofstream(script) << opening << (route.signal ? "300 png never\n" : "23.5 end\n");
        std::string game = windowCommand(*server, home, script);
        if (route.headless)
            game += " --headless";
        std::string status = testsupport::shellQuoted((home / "status").string());
        std::string quiet = " > /dev/null 2> " + testsupport::shellQuoted((home / "game.log").string());
        // One at a time: the window plays in real time, and a machine kept busy by
        // several would hold its frames back.
        if (!route.signal) {
            command = game + quiet + "; echo $? > " + status;
        } else {
            std::string earned = testsupport::shellQuoted((home / "earned.png").string());
            command = game + quiet + " & game=$!; i=0; while [ ! -s " + earned
                + " ] && [ $i -lt 3000 ]; do sleep 0.1; i=$((i+1)); done; sleep 0.5; kill -" + route.signal
                + " $game; wait $game; echo $? > " + status;
        }
        testsupport::runShellCommand(command);
    }

    for (size_t i = 0; i < routes.size(); ++i) {
        SCOPED_TRACE(routes[i].name);
        fs::path home = homes[i]->path();
        EXPECT_EQ(readText(home / "status"), "0\n") << "a quit is a clean exit";
        expectNoAssertion(readText(home / "game.log"));
        EXPECT_TRUE(showsAPicture(home / "earned.png"));
        // Written by the quit, after the coins showed (in real time the window's own
        // timing decides whether the dream was collected; headless it always is).
        fs::path saved = home / "Documents" / "LocalFiles" / "Quillvale_SaveGame_00.json";
        ASSERT_TRUE(fs::exists(saved));
        EXPECT_GE(fs::last_write_time(saved), fs::last_write_time(home / "earned.png"));
        if (routes[i].headless)
            EXPECT_EQ(savedPlayer(home)["soft_cash"].intValue(), 560);
        std::string record = readText(home / "Library" / "Device" / "record.jsonl");
        EXPECT_NE(record.find("\"service\":\"application\",\"call\":\"beginBackgroundTask\""), std::string::npos)
            << "the quit entered the background";
    }
}

namespace {

// Every run script kept with the game, each played headless and in the window.
std::vector<std::string> shippedPlayScripts()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry :
        fs::directory_iterator(fs::path(testsupport::sourceTreePath("tools/playscripts"))))
        if (entry.path().extension() == ".run")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The pictures a script asks for ("TIME png NAME"), in its order.
std::vector<std::string> picturesOfScript(const fs::path& script)
{
    std::vector<std::string> pictures;
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string time, verb, name;
        if (words >> time >> verb >> name && verb == "png" && time[0] != '#')
            pictures.push_back(name);
    }
    return pictures;
}

// Whether two pictures show the same screen: each is cut into squares of 32 pixels and
// each square's mean colour compared. A pet walking elsewhere changes a few squares a
// little; another screen, a popup, a panel, a building standing 25 pixels off or a
// number of coins changes many squares much.
::testing::AssertionResult showTheSameScreen(const fs::path& headless, const fs::path& window)
{
    platform::Expected<platform::GLImage> a = platform::readPNG(headless.string());
    platform::Expected<platform::GLImage> b = platform::readPNG(window.string());
    if (!a || !b)
        return ::testing::AssertionFailure()
            << (a ? window : headless) << ": " << (a ? b : a).error().localizedDescription();
    if (a->width != b->width || a->height != b->height)
        return ::testing::AssertionFailure()
            << "headless " << a->width << " x " << a->height << ", window " << b->width << " x " << b->height;
    constexpr uint32_t kSquare = 32;
    // A mean colour channel that moved this much: not the shading of a walker's few pixels.
    constexpr int kChanged = 24;
    // Walkers elsewhere, an animation's frame: as many squares as a few pets cover.
    constexpr int kChangedAtMost = 8;
    int changed = 0;
    for (uint32_t top = 0; top + kSquare <= a->height; top += kSquare)
        for (uint32_t left = 0; left + kSquare <= a->width; left += kSquare) {
            int sums[2][3] = {};
            for (uint32_t y = top; y < top + kSquare; ++y)
                for (uint32_t x = left; x < left + kSquare; ++x) {
                    size_t i = (size_t(y) * a->width + x) * 4;
                    for (int c = 0; c < 3; ++c) {
                        sums[0][c] += a->rgba[i + c];
                        sums[1][c] += b->rgba[i + c];
                    }
                }
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(sums[0][c] - sums[1][c]) / int(kSquare * kSquare));
            if (most > kChanged)
                ++changed;
        }
    if (changed > kChangedAtMost)
        return ::testing::AssertionFailure() << changed << " squares of 32 pixels differ";
    return ::testing::AssertionSuccess() << changed << " squares of 32 pixels differ";
}

class App_ScriptPlaysAlike : public ::testing::TestWithParam<std::string> { };

} // namespace

// A script written headless meets the same screens in the window, on its device: at each
// of its pictures the two show the same screen (walkers aside). Each run launches a game
// of its own against a local server of its own, the window's on SDL's offscreen driver;
// the two play side by side.
TEST_P(App_ScriptPlaysAlike, InTheWindowAsHeadless)
{
    const std::string name = GetParam();
    const fs::path script = fs::path(testsupport::sourceTreePath("tools/playscripts")) / (name + ".run");
    const std::string device = name.ends_with("-tablet") ? "tablet" : "phone";
    testsupport::TemporaryFolder headless { "alike-headless" }, window { "alike-window" };
    auto game = [&](const fs::path& home, const std::string& mode) {
        return "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen QUILLVALE_AUDIO_OUTPUT=null "
               "QUILLVALE_HOME="
            + testsupport::shellQuoted(home.string()) + " " + testsupport::shellQuoted(QV_APP_BIN) + mode
            + " --seed 5 --device " + device + " --script " + testsupport::shellQuoted(script.string()) + " --output "
            + testsupport::shellQuoted(home.string()) + " > /dev/null 2> "
            + testsupport::shellQuoted((home / "game.log").string()) + "; echo $? > "
            + testsupport::shellQuoted((home / "status").string());
    };
    testsupport::runShellCommand(
        "(" + game(headless.path(), " --headless") + ") & (" + game(window.path(), "") + "); wait");
    EXPECT_EQ(readText(headless.path() / "status"), "0\n");
    EXPECT_EQ(readText(window.path() / "status"), "0\n");
    expectNoAssertion(readText(headless.path() / "game.log"));
    expectNoAssertion(readText(window.path() / "game.log"));
    const std::vector<std::string> pictures = picturesOfScript(script);
    EXPECT_FALSE(pictures.empty());
    for (const std::string& picture : pictures)
        EXPECT_TRUE(showTheSameScreen(headless.path() / (picture + ".png"), window.path() / (picture + ".png")))
            << picture;
}

INSTANTIATE_TEST_SUITE_P(App_PlayScripts, App_ScriptPlaysAlike, ::testing::ValuesIn(shippedPlayScripts()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = info.param;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });
