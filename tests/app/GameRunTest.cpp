// The game played headless from launch, against the real local game server: the thirteen
// load steps, the town, the lifecycle and a new login after a long background.
#include "GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Value.h"
#include "platform/gl/GLImage.h"
#include "platform/ui/MovieDecoder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct GameRecord {
    std::string text;
    int status = -1;

    // The record's lines of a service and call, in order.
    std::vector<std::string> lines(const std::string& service, const std::string& call) const
    {
        std::vector<std::string> found;
        std::string key = "\"service\":\"" + service + "\",\"call\":\"" + call + "\"";
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.find(key) != std::string::npos)
                found.push_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return found;
    }
    size_t count(const std::string& service, const std::string& call) const { return lines(service, call).size(); }
};

class App_GameRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameServerProcess::Options options;
        options.sampleContent = true;
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->start()) << server->error();
    }

    GameRecord play(const std::string& script)
    {
        fs::path file = home / "play.run";
        std::ofstream(file) << script;
        GameRecord record;
        std::string command = "QUILLVALE_HOME=" + testsupport::shellQuoted(home.path().string())
            + " QUILLVALE_SERVER_URL=" + server->baseURL() + " " + testsupport::shellQuoted(QV_APP_BIN)
            + " --headless --trace --seed 5 --script " + testsupport::shellQuoted(file.string()) + " --output "
            + testsupport::shellQuoted(pictures().string()) + " 2>/dev/null";
        record.text = testsupport::runShellCommand(command, &record.status);
        return record;
    }

    // Not made beforehand: the game makes the folder it is given.
    fs::path pictures() const { return home / "pictures"; }

    testsupport::TemporaryFolder home { "game-run" };
    std::unique_ptr<GameServerProcess> server;
};

TEST_F(App_GameRun, LaunchLoadsTheThirteenStepsShowsTheTownAndResumesOrLogsInAnew)
{
    GameRecord record = play("0 png loading\n"
                             "2 png town\n"
                             "3 resign\n3 background\n"
                             "10 foreground\n10 activate\n"
                             "12 png resumed\n"
                             "20 resign\n20 background\n"
                             "15000 foreground\n15000 activate\n"
                             "15002 png relogin\n"
                             "15003 end\n");
    ASSERT_EQ(record.status, 0) << record.text;
    std::vector<std::string> states = record.lines("loadingScreen", "state");
    ASSERT_EQ(states.size(), 26u) << "thirteen steps, twice:\n" << record.text;
    EXPECT_NE(states.front().find("\"status\":\"Freeing the birds ...\",\"progress\":0.0"), std::string::npos);
    // The bar is full when the screen says it is done, not at twelve thirteenths.
    EXPECT_NE(states[12].find("\"status\":\"Done!\",\"progress\":1.0"), std::string::npos) << states[12];
    for (size_t i = 0; i < 13; ++i) {
        std::string status = states[i].substr(states[i].find("\"status\""));
        EXPECT_EQ(status, states[i + 13].substr(states[i + 13].find("\"status\""))) << "the second load as the first";
    }
    std::vector<std::string> loaded = record.lines("loadingScreen", "loaded");
    ASSERT_EQ(loaded.size(), 2u) << record.text;
    EXPECT_EQ(loaded[0].substr(loaded[0].find("\"call\"")), loaded[1].substr(loaded[1].find("\"call\"")))
        << "the same models after the data reset";
    EXPECT_EQ(record.count("loadingScreen", "alert"), 0u) << record.text;

    // Background with the game loaded: the save's background task, both times, and once
    // more when the script's end quits as the player does.
    EXPECT_EQ(record.count("application", "beginBackgroundTask"), 3u) << record.text;
    std::vector<std::string> decisions = record.lines("game", "foregroundDecision");
    ASSERT_EQ(decisions.size(), 2u);
    EXPECT_NE(decisions[0].find("\"logInAnew\":false"), std::string::npos) << "seven seconds away: a resume";
    EXPECT_NE(decisions[1].find("\"logInAnew\":true"), std::string::npos) << "four hours away: a new login";
    // The resume after the time reply happens once: its 15-second time-out, due in the
    // background that follows, is cancelled by the reply.
    std::vector<std::string> resumed = record.lines("game", "resumed");
    ASSERT_EQ(resumed.size(), 1u) << record.text;
    EXPECT_NE(resumed[0].find("\"t\":10."), std::string::npos) << resumed[0];

    // The town screen itself is pushed after each load.
    std::vector<std::string> towns = record.lines("loadingScreen", "townScreen");
    ASSERT_EQ(towns.size(), 2u) << record.text;
    for (const std::string& line : towns)
        EXPECT_NE(line.find("\"class\":\"QVTownViewController\""), std::string::npos) << line;

    // The same town on screen after the new login, pixel for pixel.
    platform::Expected<platform::GLImage> town = platform::readPNG((pictures() / "town.png").string());
    platform::Expected<platform::GLImage> again = platform::readPNG((pictures() / "relogin.png").string());
    ASSERT_TRUE(town && again);
    EXPECT_TRUE(town->rgba == again->rgba) << "the town after the new login differs";
    // The town's picture (the world view under the HUD), not a flat field with a line of text.
    std::set<uint32_t> colours;
    size_t flatField = 0;
    for (size_t i = 0; i + 3 < town->rgba.size(); i += 4) {
        colours.insert(uint32_t(town->rgba[i]) << 16 | uint32_t(town->rgba[i + 1]) << 8 | town->rgba[i + 2]);
        flatField += town->rgba[i] == 89 && town->rgba[i + 1] == 158 && town->rgba[i + 2] == 77;
    }
    EXPECT_GT(colours.size(), 200u) << "the town screen looks empty";
    // The world fills the window to its edges: no black rows under the town (its sprites
    // drawn at their frames' sizes and anchors, not a screen-sized stand-in).
    for (uint32_t y : { 0u, town->height / 2, town->height - 30, town->height - 1 }) {
        size_t black = 0;
        for (uint32_t x = 0; x < town->width; ++x) {
            const platform::GLPixel pixel = town->pixelAt(x, y);
            black += pixel.r < 8 && pixel.g < 8 && pixel.b < 8;
        }
        EXPECT_LT(black, town->width / 4) << "row " << y << " of the town is black";
    }
    EXPECT_LT(flatField, town->rgba.size() / 4 / 10) << "the stand-in screen is showing";
    // The HUD over the world: the loading screen's frames drew its views first, and the
    // director's frames of the town must draw them too (the pet-book button, bottom left;
    // orange, dimmed when the intro tutorial's welcome covers the town).
    const platform::GLPixel petBook = town->pixelAt(76, town->height - 80);
    EXPECT_TRUE(petBook.r >= 30 && petBook.r * 2 > petBook.g * 3 && petBook.g > petBook.b && petBook.g * 4 > petBook.r)
        << "no pet-book button over the town: " << int(petBook.r) << " " << int(petBook.g) << " " << int(petBook.b);
    EXPECT_TRUE(fs::exists(pictures() / "loading.png"));
    EXPECT_TRUE(fs::exists(pictures() / "resumed.png"));
}

TEST_F(App_GameRun, TheLoadingScreenShowsTheLogoAndFromTheSecondLaunchTheTownAtDusk)
{
    // The logo ships with the game; the picture behind it comes with the first load's
    // resources and shows from the next start on.
    auto loadingScreen = [this](const std::string& name) {
        GameRecord record = play("0 png " + name + "\n0.1 end\n");
        EXPECT_EQ(record.status, 0) << record.text;
        return platform::readPNG((pictures() / (name + ".png")).string());
    };
    platform::Expected<platform::GLImage> first = loadingScreen("first");
    platform::Expected<platform::GLImage> second = loadingScreen("second");
    ASSERT_TRUE(first && second);
    for (const platform::GLImage* image : { &*first, &*second }) {
        // The name in gold over the top of the screen.
        size_t gold = 0;
        for (uint32_t y = 0; y < image->height / 2; ++y)
            for (uint32_t x = 0; x < image->width; ++x) {
                const platform::GLPixel pixel = image->pixelAt(x, y);
                gold += pixel.r > 230 && pixel.g > 190 && pixel.b < 160;
            }
        EXPECT_GT(gold, size_t(image->width * image->height / 100)) << "no logo";
    }
    // The sky of the picture in the top corners, behind the logo.
    for (uint32_t x : { 10u, second->width - 10 }) {
        const platform::GLPixel before = first->pixelAt(x, 10), after = second->pixelAt(x, 10);
        EXPECT_TRUE(before.r < 8 && before.g < 8 && before.b < 8) << "a picture before it was fetched";
        EXPECT_GT(after.b, 40) << "no night sky";
        EXPECT_GT(after.b, after.r) << "no night sky";
    }
}

TEST_F(App_GameRun, TheIntroMovieDueAtLaunchPlaysBeforeLoadingAndOnlyOnce)
{
    // The user default that asks for the movie; the game itself only ever clears it.
    const fs::path preferences = home / "Library" / "Preferences";
    fs::create_directories(preferences);
    std::ofstream(preferences / "UserDefaults.json") << R"({"org.example.quillvale.QV.showIntroMovie": true})";
    GameRecord record = play("1 png movie\n6 end\n");
    ASSERT_EQ(record.status, 0) << record.text;
    platform::Expected<platform::GLImage> movie = platform::readPNG((pictures() / "movie.png").string());
    ASSERT_TRUE(movie);
    // The sample movie one second in: the dawn sky above, the green hill below, edge to edge.
    const platform::GLPixel sky = movie->pixelAt(10, 10), hill = movie->pixelAt(10, movie->height - 20);
    EXPECT_GT(sky.b, sky.r + 30) << "the movie's sky";
    EXPECT_GT(hill.g, hill.r + 40) << "the movie's hill";
    EXPECT_FALSE(record.lines("loadingScreen", "loaded").empty()) << "loading once the movie ended\n" << record.text;
    std::ifstream stored(preferences / "UserDefaults.json");
    std::string defaults((std::istreambuf_iterator<char>(stored)), {});
    EXPECT_NE(defaults.find("\"org.example.quillvale.QV.showIntroMovie\": false"), std::string::npos) << defaults;
}

TEST_F(App_GameRun, AClockSetBackBetweenLaunchesDelaysTheUploadOfTheTownByOneIntervalOnly)
{
    // Each launch, headless, starts at the same device time: the second launch's clock
    // lies before the last upload of the first, as on a phone whose clock was set back.
    // Away from the town more than the five-minute synchronisation interval, then back
    // and away again: the background save sends the town in both launches.
    const std::string script = "1 resign\n1 background\n"
                               "400 foreground\n400 activate\n"
                               "402 resign\n402 background\n"
                               "404 end\n";
    auto uploads = [this] {
        httplib::Client client("127.0.0.1", server->port());
        httplib::Result result = client.Get("/__control/stats");
        if (!result)
            return int64_t(-1);
        platform::Expected<platform::Value> stats = platform::parseJSON(result->body);
        return stats ? (*stats)["requestsPerPath"]["data/set.signed"].longLongValue() : int64_t(-1);
    };
    GameRecord first = play(script);
    ASSERT_EQ(first.status, 0) << first.text;
    ASSERT_EQ(uploads(), 2) << "the first background save and the one after the interval";
    GameRecord second = play(script);
    ASSERT_EQ(second.status, 0) << second.text;
    EXPECT_EQ(uploads(), 3) << "the second launch's town never reached the server";
}

} // namespace

// The engine's own images are in the game's bundle: the director makes its frame-rate
// label at start from "fps_images.png", twelve cells of 16 x 24 pixels (twice that at "-hd").
TEST(App_GameBundle, HoldsTheFrameRateLabelsDigits)
{
    const fs::path bundle = (fs::path(QV_APP_BIN).parent_path() / ".." / "share" / "quillvale").lexically_normal();
    for (auto [name, scale] : { std::pair { "fps_images.png", 1u }, std::pair { "fps_images-hd.png", 2u } }) {
        platform::Expected<platform::GLImage> digits = platform::readPNG((bundle / name).string());
        ASSERT_TRUE(digits) << name << ": " << digits.error().description();
        EXPECT_EQ(digits->width, 12 * 16 * scale) << name;
        EXPECT_EQ(digits->height, 24 * scale) << name;
    }
}

// The sample intro movie the bundle ships: four seconds of 480 x 320 pictures that change as
// it plays (the sky brightens), with its tune, decoded to its end.
TEST(App_GameBundle, HoldsTheIntroMovie)
{
    const fs::path bundle = (fs::path(QV_APP_BIN).parent_path() / ".." / "share" / "quillvale").lexically_normal();
    platform::Expected<Ref<platform::MovieDecoder>> movie
        = platform::MovieDecoder::open((bundle / "movies" / "Intro_Movie.mov").string());
    ASSERT_TRUE(movie) << movie.error().description();
    platform::MovieDecoder& decoder = **movie;
    EXPECT_EQ(decoder.width(), 480u);
    EXPECT_EQ(decoder.height(), 320u);
    EXPECT_NEAR(decoder.duration(), 4.0, 0.05);
    EXPECT_TRUE(decoder.hasSound());
    decoder.start();
    std::vector<int> skyBlue;
    for (double time : { 0.0, 1.0, 2.0, 3.0 }) {
        Ref<platform::Image> picture = decoder.pictureAt(time, true);
        ASSERT_TRUE(picture) << time;
        skyBlue.push_back(picture->pixels()[(10 * 480 + 10) * 4 + 2]);
    }
    for (size_t i = 1; i < skyBlue.size(); ++i)
        EXPECT_GT(skyBlue[i], skyBlue[i - 1] + 10) << "the sky at " << i << " s";
    decoder.pictureAt(10, true);
    EXPECT_TRUE(decoder.picturesDone());
    EXPECT_FALSE(decoder.failed()) << decoder.failure();
    EXPECT_NEAR(decoder.lastPictureEnd(), 4.0, 0.05);
    // The tune: quiet at first, notes from a fifth of a second on.
    std::vector<int16_t> sound(size_t(platform::MovieDecoder::kSoundRate) * 4 * 2);
    size_t frames = decoder.readSound(sound.data(), sound.size() / 2);
    EXPECT_NEAR(double(frames) / platform::MovieDecoder::kSoundRate, 4.0, 0.05);
    int peak = 0;
    for (size_t i = size_t(0.25 * platform::MovieDecoder::kSoundRate) * 2;
         i < size_t(0.5 * platform::MovieDecoder::kSoundRate) * 2; ++i)
        peak = std::max(peak, std::abs(int(sound[i])));
    EXPECT_GT(peak, 3000);
}

// The game starts without FFmpeg's libraries: they (and the hundred-odd libraries they
// need) are loaded when a movie is first opened, not mapped and relocated at every launch
// for a movie that plays once. The dynamic loader lists what the game loads at its start.
TEST(App_GameStart, LoadsNoMovieLibrariesUntilAMovieIsOpened)
{
    int status = -1;
    const std::string loaded = testsupport::runShellCommand(
        "LD_TRACE_LOADED_OBJECTS=1 " + testsupport::shellQuoted(QV_APP_BIN) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << loaded;
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
    for (const char* library : { "libavformat", "libavcodec", "libavutil", "libswscale", "libswresample" })
        EXPECT_EQ(loaded.find(library), std::string::npos) << library << " is loaded at the start:\n" << loaded;
}
