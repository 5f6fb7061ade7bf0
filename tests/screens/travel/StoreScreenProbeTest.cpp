// qv-storescreen end to end: loot, three level-up screens, the level popup, a dream
// celebration and the store (paging, buying for coins, carrots and real money, the
// still-loading and out-of-money alerts, a held house placed free) over the packed sample
// town, driven by its built-in run script, headless, against a local game server of its
// own that verifies the real-money purchase's receipt; the level popup's white texts on a
// board dark enough to read them.

#include "platform/foundation/Paths.h"
#include "platform/gl/GLImage.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#ifdef QV_STORESCREEN_PROBE

namespace fs = std::filesystem;

namespace {

void playRewardsLevelsAndADream(const std::string& device)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / ("storescreen-probe-" + device);
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output
        = testsupport::runShellCommand("QUILLVALE_SERVER_URL= ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
                + testsupport::shellQuoted(QV_STORESCREEN_PROBE) + " --device " + device + " --output "
                + testsupport::shellQuoted(out.string()) + " 2>/dev/null",
            &status);
    ASSERT_EQ(status, 0) << output;
    size_t at = 0;
    for (const char* line :
        { "grant reward_move_in", "staggered", "tap loot at window", "eating touches: ", "rising: \"", "collect the",
            "now coins", "unlock frame 1 shows a picture", "OK on the level-up screen of level 2", "next: level 3",
            "OK on the level-up screen of level 3", "next: level 4", "OK on the level-up screen of level 4",
            "no more level-up screens", "enter QVIsoStateLevelInfo", "the level popup shows",
            "unlock frame 1 shows a picture", "enter QVIsoStateDefault", "the dream-complete screen shows",
            "the dream-complete screen shows the pet as a picture (", "its partner as a picture (",
            "OK on the dream-complete screen", "store: town_decoration, page 1 of 5, badge \"1 of 5\"",
            "store: town_decoration, page 2 of 5", "touch the price tag of deco_tree at window",
            "the tag takes the touch", "the item popup shows deco_tree", "town state: placing deco_tree", "buildings",
            "store: pet", "the item popup shows pet_mo", "the dream reward shows a picture (",
            "town state: moving a pet in", "store: currency_pack",
            "the stand-in sold org.example.quillvale.currency.gems_small", "the game server accepted the receipt",
            "alert: Still loading", "OK on the alert \"Still loading\"", "the item popup shows house_cottage",
            "OK on the out-of-money alert", "the item popup shows house_cottage", "town state: placing house_cottage",
            "held 1; coins 0" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    // The tap takes every drop under the finger; where the three fell apart some are left
    // lying, and the layer eats touches exactly while any lie there.
    std::smatch tapped;
    std::string afterTap = output.substr(std::min(output.find("tap loot at window"), output.size()));
    ASSERT_TRUE(std::regex_search(afterTap, tapped, std::regex(R"(loot lying: (\d+), eating touches: (yes|no))")))
        << output;
    EXPECT_EQ(std::stoi(tapped[1].str()) > 0, tapped[2].str() == "yes") << tapped[0].str();
    // The page badge's text keeps clear of the badge's rim on every page shown.
    const std::regex room(R"(the page badge's text leaves (-?[\d.]+) and (-?[\d.]+) pt at its sides)");
    int badges = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), room); it != std::sregex_iterator(); ++it) {
        ++badges;
        EXPECT_GE(std::stof((*it)[1].str()), 5.0f) << (*it)[0].str();
        EXPECT_GE(std::stof((*it)[2].str()), 5.0f) << (*it)[0].str();
    }
    EXPECT_GT(badges, 0) << output;
    for (const char* png : { "loot-lying", "loot-flying", "levelup-1", "levelup-2", "levelup-3", "levelup-3-scrolled",
             "level-popup", "dream-complete", "dream-complete-scrolled", "dream-loot", "store-decorations",
             "store-page-2", "store-item-popup", "tree-placed", "store-gems-bought", "still-loading-alert",
             "out-of-money-alert", "owned-house-placed" }) {
        platform::Expected<platform::GLImage> image = platform::readPNG((out / (std::string(png) + ".png")).string());
        ASSERT_TRUE(image) << png;
        EXPECT_EQ(image->width, device == "tablet" ? 1024u : 960u) << png;
    }

    // The level popup writes its texts in white on its board: the board under them is dark
    // enough to read them (between the unlock line and the experience line, mid-board).
    platform::Expected<platform::GLImage> popup = platform::readPNG((out / "level-popup.png").string());
    ASSERT_TRUE(popup) << popup.error().description();
    // The phone's screen at twice its points; the tablet's at its own, the popup phone-sized in its middle.
    const bool tablet = device == "tablet";
    const float scale = tablet ? 1 : 2, left = tablet ? (1024 - 480) / 2 : 0, top = tablet ? (768 - 320) / 2 : 0;
    for (auto [x, y] : { std::pair { 160.0f, 110.0f }, std::pair { 320.0f, 110.0f }, std::pair { 240.0f, 180.0f } }) {
        const platform::GLPixel board = popup->pixelAt(uint32_t((left + x) * scale), uint32_t((top + y) * scale));
        const float luminance = (0.2126f * board.r + 0.7152f * board.g + 0.0722f * board.b) / 255;
        EXPECT_LT(luminance, 0.65f) << "white text on a light board at " << x << ", " << y;
    }
    fs::remove_all(out);
}

} // namespace

TEST(Travel_StoreScreenProbe, PlaysRewardsLevelsAndADreamOverTheTownAndWritesItsPictures)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        playRewardsLevelsAndADream(device);
    }
}

#endif
