#include "platform/ui/Images.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(HudProbe, PlaysTheHudOverANewGameAndDrawsEverySheet)
{
    testsupport::TemporaryFolder folder("qv-hud");
    int status = -1;
    // The text libraries keep their caches to the end of the process (see lsan.supp,
    // which only test executables carry).
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_HUD_PROBE) + " --out " + testsupport::shellQuoted(folder.path().string())
            + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;
    for (const char* line : { "1.450 tool bars     will toggle: open", "3.150 tool bars     will toggle: closed",
             "coins earned: money bar: soft 3000, hard 10", "a balance above 2^31: money bar: soft 3000000000",
             "level 1 -> 2, level frame \"2\"", "pets at places 1, pet check-in button shown",
             "pushed: \"Out of coins!\", menus 1", "OK block ran", "after OK: menus 0",
             "real-money lock: \"$1.99\" on Store_LockedPriceTag",
             "soft 1500, too dear: \"1500\" on Store_SoftCurrencyPriceTag_Grayed", "1 coin, 12000 coins",
             "free badge: \"Free\" fits its badge" })
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // A locked tag's centred text ("Unlock", "$1.99") ends before the padlock drawn at its right end.
    for (const std::string tag : { "soft lock", "hard lock", "real-money lock" }) {
        std::smatch room;
        ASSERT_TRUE(
            std::regex_search(output, room, std::regex(tag + R"(: the text ends (-?[\d.]+) pt before the lock)")))
            << tag << "\n"
            << output;
        EXPECT_GE(std::stof(room[1].str()), 2.0f) << room[0].str();
    }
    // Each tap on the menu button is counted, the one ignored during the animation too.
    EXPECT_EQ(count(output, "\"nme\":\"hud_multi_tool\",\"src\":\"QVToolBarContainer\""), 3u) << output;
    // Staggered: the buttons bar's last item ends its open with the first, once a bar.
    EXPECT_EQ(count(output, "will toggle: open"), 2u) << output;

    for (const char* png : { "hud-closed", "hud-opening-0.20", "hud-open", "hud-closed-again", "hud-coins",
             "hud-level-up", "hud-pet-checkin", "hud-popup", "hud-popup-closed", "presets", "price-tags", "badges" })
        EXPECT_GT(fileBytes(folder.path() / (std::string(png) + ".png")).size(), 1000u) << png;
    EXPECT_NE(fileBytes(folder.path() / "hud-open.png"), fileBytes(folder.path() / "hud-closed.png"));
    EXPECT_EQ(fileBytes(folder.path() / "hud-closed.png"), fileBytes(folder.path() / "hud-closed-again.png"))
        << "closing puts every item back";

    // The menu button (centred at (446, 282) points, drawn at scale 2) shows a whole disc: past
    // its rim, also near its frame's corners, the town shows through.
    auto closed = platform::Images::imageWithContentsOfFile((folder.path() / "hud-closed.png").string());
    ASSERT_TRUE(closed.hasValue());
    std::vector<uint8_t> pixels = (*closed)->pixels();
    auto pixel = [&](int x, int y) { return pixels.data() + (size_t(y) * (*closed)->pixelWidth() + size_t(x)) * 4; };
    auto colour = [&](int x, int y) {
        const uint8_t* p = pixel(x, y);
        return std::make_tuple(p[0], p[1], p[2]);
    };
    auto grass = colour(480, 200);
    EXPECT_NE(colour(892, 564), grass) << "the icon is drawn";
    for (auto [dx, dy] : { std::pair { 40, 30 }, { -40, 30 }, { 40, -30 }, { -40, -30 } })
        EXPECT_EQ(colour(892 + dx, 564 + dy), grass) << dx << ", " << dy;
}
