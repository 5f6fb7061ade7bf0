// qv-trainscreen end to end: a track added, a train bought, a pet picked and sent, the
// countdown, a free hurry, the return collected; a dream collected in the pet book leading
// to the dream-complete screen and a trip booked from the book, over the packed sample
// town, driven by its built-in run script, headless, against a local game server of its
// own that receives the saved game.

#include "platform/foundation/Paths.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef QV_TRAINSCREEN_PROBE

namespace fs = std::filesystem;

TEST(Travel_TrainScreenProbe, PlaysTheStationAndThePetBookOverTheTownAndWritesItsPictures)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / "trainscreen-probe";
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output
        = testsupport::runShellCommand("QUILLVALE_SERVER_URL= ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
                + testsupport::shellQuoted(QV_TRAINSCREEN_PROBE) + " --output " + testsupport::shellQuoted(out.string())
                + " 2>/dev/null",
            &status);
    ASSERT_EQ(status, 0) << output;
    size_t at = 0;
    for (const char* line :
        { "game server http", "the train screen shows", "the base board (480 x 33) shows whole above the tracks",
            "row 1: buy the lock", "press row 1 (buy the lock)", "tracks: 2", "press row 1 (buy a train)",
            "the add-train popup shows 2 trains", "2 of 2 train cells on their cards", "track 2 runs train_express",
            "the trip picker lists 1 pet(s)", "trip row: the tap hint (42 x 24) clears the title", "left for",
            "row 0: trip under way", "three seconds later:", "the train tutorial's hurry step", "row 0: trip complete",
            "the mission-complete popup", "back home: yes", "row 0: start a trip", "the game server holds qv.savegame.",
            "with the express train", "enter QVIsoStatePetBook", "the pet book's bio card shows the pet as a picture (",
            "reward text(s) fly up", "the dream-complete screen shows", "OK on the dream-complete screen",
            "the pet book stays open", "dream row: \"Grow the town\" [Get it]; the tap hint (42 x 24) clears the title",
            "tap the vacation in the pet book", "the train screen opened at page 1" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    // The countdown runs with the game's clock: three seconds on, the trip's row reads another time.
    auto tripRowAfter = [&](const std::string& marker) {
        const size_t from = output.find(marker);
        const size_t row = from == std::string::npos ? from : output.find("row 0: trip under way", from);
        return row == std::string::npos ? std::string() : output.substr(row, output.find('\n', row) - row);
    };
    const std::string sent = tripRowAfter("left for"), later = tripRowAfter("three seconds later:");
    ASSERT_FALSE(sent.empty() || later.empty()) << output;
    EXPECT_NE(sent, later) << "the countdown stood still";
    for (const char* png : { "station", "track-added", "add-train", "train-bought", "picker", "countdown",
             "countdown-later", "hurried", "mission-complete", "collected", "pet-book", "dream-flair", "dream-complete",
             "pet-book-dreams", "booked-from-book" })
        EXPECT_TRUE(fs::exists(out / (std::string(png) + ".png"))) << png;
    fs::remove_all(out);
}

#endif
