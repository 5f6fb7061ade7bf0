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

// The town's screens in the window, from the save the intro tutorial's own script leaves.
// (The intro itself plays in the window in App_PlayScripts, which checks every picture
// it takes there against headless play; here it is played headless, in virtual time, for
// its save.) Launched in the window with that save, the game opens the HUD's level
// button, the train station from the town, the check-in, the menu's store, friends
// and settings, and the pet's panel.
TEST_F(App_WindowRun, FromTheIntrosSaveTheTownsScreensOpen)
{
    testsupport::TemporaryFolder home { "window-intro" };
    fs::path script = fs::path(testsupport::sourceTreePath("tools/playscripts")) / "intro-tutorial.run";
    int status = -1;
    testsupport::runShellCommand(windowCommand(*server, home.path(), script) + " --headless > /dev/null 2> "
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

// `timeout`, or a terminal's Ctrl-C, signals the whole process group, and `timeout` twice
// at once. The game takes the repeat as the same quit, and its own local server, out of
// the group, is still there for the quit's last sync.
TEST(App_WindowRunLocalPlay, ASignalToTheGroupTwiceQuitsOnceAndTheLastSyncReachesTheGamesOwnServer)
{
    testsupport::TemporaryFolder folder { "window-group-quit" };
    const fs::path home = folder.path();
    // Without an end the run would go on to 40 s: only the signal stops it sooner.
    std::ofstream(home / "quit.run") << "5 png shown\n40 png never\n";
    const std::string quoted = testsupport::shellQuoted(home.string());
    // setsid: the game leads a process group of its own, as a terminal's foreground job does.
    // Two signals of one kind may merge while pending: a Ctrl-C on top of the two SIGTERMs
    // makes sure a repeat arrives on its own.
    const std::string game = "env -u QUILLVALE_SERVER_URL ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
                             "SDL_VIDEODRIVER=offscreen QUILLVALE_AUDIO_OUTPUT=null QUILLVALE_HOME="
        + quoted + " setsid " + testsupport::shellQuoted(QV_APP_BIN) + " --seed 5 --script "
        + testsupport::shellQuoted((home / "quit.run").string()) + " --output " + quoted;
    const std::string shown = testsupport::shellQuoted((home / "shown.png").string());
    testsupport::runShellCommand(game + " > /dev/null 2> " + testsupport::shellQuoted((home / "game.log").string())
        + " & game=$!; i=0; while [ ! -s " + shown + " ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; "
        + "sleep 0.5; kill -TERM -$game; kill -TERM -$game; kill -INT -$game; wait $game; echo $? > "
        + testsupport::shellQuoted((home / "status").string()));

    EXPECT_EQ(readText(home / "status"), "0\n") << "the repeat ended the game by the signal";
    EXPECT_FALSE(fs::exists(home / "never.png")) << "the signal did not quit";
    const std::string log = readText(home / "game.log");
    expectNoAssertion(log);
    EXPECT_EQ(log.find("Error synchronizing save game to server"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("Couldn't connect"), std::string::npos) << log.substr(0, 4000);
    const std::string serverLog = readText(home / "Library" / "LocalServer" / "server.log");
    const size_t lastSync = serverLog.rfind("POST /data/set.signed -> 200");
    ASSERT_NE(lastSync, std::string::npos) << serverLog.substr(serverLog.size() > 4000 ? serverLog.size() - 4000 : 0);
    EXPECT_NE(serverLog.find("stopping (signal 15)", lastSync), std::string::npos) << "the server was stopped after it";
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

// A picture's mean colours over cells of 4 x 4 pixels (red, green, blue per cell).
struct CoarsePicture {
    uint32_t width = 0, height = 0;
    std::vector<int> rgb;
    int at(uint32_t x, uint32_t y, int c) const { return rgb[(size_t(y) * width + x) * 3 + c]; }
};

CoarsePicture coarsePicture(const platform::GLImage& image)
{
    constexpr uint32_t kCell = 4;
    CoarsePicture coarse { image.width / kCell, image.height / kCell, {} };
    coarse.rgb.resize(size_t(coarse.width) * coarse.height * 3);
    for (uint32_t y = 0; y < coarse.height * kCell; ++y)
        for (uint32_t x = 0; x < coarse.width * kCell; ++x)
            for (int c = 0; c < 3; ++c)
                coarse.rgb[(size_t(y / kCell) * coarse.width + x / kCell) * 3 + c]
                    += image.rgba[(size_t(y) * image.width + x) * 4 + c];
    for (int& sum : coarse.rgb)
        sum /= int(kCell * kCell);
    return coarse;
}

// Whether two pictures show the same screen. Each picture is cut into squares of 32 pixels;
// a square of the window's picture matches when the headless picture has the same mean
// colour (within 24 of 255 in each channel) there or up to 16 pixels beside it (a popup a
// few frames further into its entrance, a walker's step). Walkers and emotes leave a few
// squares unmatched, the balloons of a level-up (placed at random) up to a quarter; another
// screen, a panel or a popup that is not there, a missed tap's screen leave most.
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
    const CoarsePicture one = coarsePicture(*a), other = coarsePicture(*b);
    constexpr int kSquare = 8; // cells: 32 pixels
    constexpr int kShift = 4, kShiftStep = 2; // cells: up to 16 pixels, in steps of 8
    constexpr int kChanged = 24;
    const int width = int(one.width), height = int(one.height);
    auto squareSums = [](const CoarsePicture& picture, int left, int top, int sums[3]) {
        for (int y = top; y < top + kSquare; ++y)
            for (int x = left; x < left + kSquare; ++x)
                for (int c = 0; c < 3; ++c)
                    sums[c] += picture.at(uint32_t(x), uint32_t(y), c);
    };
    int squares = 0, unmatched = 0;
    for (int top = 0; top + kSquare <= height; top += kSquare)
        for (int left = 0; left + kSquare <= width; left += kSquare) {
            ++squares;
            int mine[3] = {};
            squareSums(other, left, top, mine);
            bool matched = false;
            for (int dy = -kShift; dy <= kShift && !matched; dy += kShiftStep)
                for (int dx = -kShift; dx <= kShift && !matched; dx += kShiftStep) {
                    if (top + dy < 0 || left + dx < 0 || top + dy + kSquare > height || left + dx + kSquare > width)
                        continue;
                    int theirs[3] = {};
                    squareSums(one, left + dx, top + dy, theirs);
                    int most = 0;
                    for (int c = 0; c < 3; ++c)
                        most = std::max(most, std::abs(mine[c] - theirs[c]) / (kSquare * kSquare));
                    matched = most <= kChanged;
                }
            if (!matched)
                ++unmatched;
        }
    // A third of the screen: more than the balloons of a level-up or a dream fulfilled
    // cover (on the phone a quarter), less than another screen or a panel leaves.
    if (unmatched > squares / 3)
        return ::testing::AssertionFailure() << unmatched << " of " << squares << " squares differ";
    return ::testing::AssertionSuccess() << unmatched << " of " << squares << " squares differ";
}

// The pixels of a box of a picture that show a plot sign's light board at full brightness:
// the board is a warm white (255, 255, 222), which the interface's white text and frames
// and the pets' faces are not; under the edit band or the tutorial's dimming it is half as
// bright or less.
size_t brightPlotSignPixels(const fs::path& path, uint32_t left, uint32_t top, uint32_t width, uint32_t height)
{
    platform::Expected<platform::GLImage> image = platform::readPNG(path.string());
    if (!image)
        return 0;
    size_t count = 0;
    for (uint32_t y = top; y < std::min(top + height, image->height); ++y)
        for (uint32_t x = left; x < std::min(left + width, image->width); ++x) {
            const platform::GLPixel p = image->pixelAt(x, y);
            count += p.r >= 250 && p.g >= 250 && p.b >= 212 && p.b <= 230;
        }
    return count;
}

// Boxes of the scripts' pictures (in the picture's pixels) where the plot signs of the town
// stand under an interface layer: the edit band and its text, the intro's dimmed screen
// with its dialog. Each also names a box where a sign stands in the open, so that the
// check is seen to find a sign where one shows.
struct CoveredSigns {
    const char* script;
    const char* picture;
    uint32_t left, top, width, height;
    uint32_t openLeft, openTop, openWidth, openHeight; // a sign in the open; width 0: none
};

const CoveredSigns kCoveredSigns[] = {
    // The tablet's band: its text runs over the signs at (150, 705) and (655, 705).
    { "edit-mode-tablet", "edit-1-edit-mode", 0, 664, 900, 88, 870, 560, 70, 40 },
    { "edit-mode-tablet", "edit-3-tree", 0, 664, 900, 88, 0, 0, 0, 0 },
    { "edit-mode-tablet", "edit-4-bakery", 0, 664, 900, 88, 0, 0, 0, 0 },
    { "edit-mode", "edit-1-edit-mode", 0, 536, 840, 88, 0, 0, 0, 0 },
    // The welcome: everything but the dialog is dimmed, the signs beside it too.
    { "intro-tutorial-tablet", "intro-0-welcome", 0, 0, 1024, 768, 0, 0, 0, 0 },
    { "intro-tutorial", "intro-0-welcome", 0, 0, 960, 640, 0, 0, 0, 0 },
};

class App_ScriptPlaysAlike : public ::testing::TestWithParam<std::string> { };

} // namespace

// A script written headless meets the same screens in the window, on its device: at each
// of its pictures the two show the same screen (walkers aside). Each run launches a game
// of its own against a local server of its own, the window's on SDL's offscreen driver;
// the two play side by side. So every shipped script also plays to its end in the window
// without an assertion (the slower player's intro, whose level-up boards wait for the
// intro's end, among them), its pictures of the window's size.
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
    // The window's pictures hold the device's pixels and show a screen, not a flat fill.
    const uint32_t width = device == "tablet" ? 1024 : 960, height = device == "tablet" ? 768 : 640;
    for (const std::string& picture : pictures) {
        EXPECT_TRUE(showsAPicture(window.path() / (picture + ".png"), width, height));
        EXPECT_TRUE(showTheSameScreen(headless.path() / (picture + ".png"), window.path() / (picture + ".png")))
            << picture;
    }
    // The interface stands over the town: no plot sign shows through the edit band's text
    // or the tutorial's dimming, headless or in the window.
    for (const CoveredSigns& covered : kCoveredSigns) {
        if (name != covered.script)
            continue;
        for (const fs::path& home : { headless.path(), window.path() }) {
            const fs::path path = home / (std::string(covered.picture) + ".png");
            EXPECT_EQ(brightPlotSignPixels(path, covered.left, covered.top, covered.width, covered.height), size_t(0))
                << path;
            if (covered.openWidth > 0)
                EXPECT_GT(brightPlotSignPixels(
                              path, covered.openLeft, covered.openTop, covered.openWidth, covered.openHeight),
                    size_t(50))
                    << path << ": no sign found in the open";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(App_PlayScripts, App_ScriptPlaysAlike, ::testing::ValuesIn(shippedPlayScripts()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = info.param;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });
