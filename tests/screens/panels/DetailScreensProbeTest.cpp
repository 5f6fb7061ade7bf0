// qv-detailscreens end to end: the detail panels and popups over the packed sample town,
// driven by the probe's built-in run script, headless.

#include "platform/foundation/Paths.h"
#include "platform/gl/GLImage.h"
#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifdef QV_DETAILSCREENS_PROBE

namespace fs = std::filesystem;

namespace {

void showEachPanel(const std::string& device)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / ("detailscreens-probe-" + device);
    fs::remove_all(out);
    int status = -1;
    // Like the other probes, without the exit-time leak check: fontconfig keeps its caches to the end.
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_DETAILSCREENS_PROBE) + " --device " + device + " --output "
            + testsupport::shellQuoted(out.string()) + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << output;
    // In this order: the house panel (its pictures shown, its texts whole and apart), the owner picker opening on the
    // dream owner, the business panel with a hurry bought and a finished product collected, pet detail, pet delight,
    // the locked plot refused for lack of carrots and the alert's way to the store, the clearing bought through the
    // confirmation's price tag, and a house sold.
    size_t at = 0;
    for (const char* line :
        { "enter QVIsoStateHousingFocus", "showing QVHousingDetailViewController: \"Pip's Cottage\"",
            "picture shown, owner shown, progress text whole, badge clear of the price",
            "showing QVAssignBusinessOwnerViewController: 1 heads, dream owner pet_pip", "pick pet_pip (glowing)",
            "owner now pet_pip", "showing QVBusinessDetailViewController", "badge clear of the price",
            "before: 500 coins, 10 carrots", "after: 500 coins, 7 carrots, task product_bakery (a new one)",
            "ready: yes", "bar 1.00 \"Done!\", button \"Collect\"", "tap the task button \"Collect\"", "(a new one)",
            "showing QVPetDetailViewController", "of 2 dreams", "showing QVPetDelightViewController", "4 of 13 lights",
            "portrait shown, head shown, wish shown", "showing QVExpansionLockedVC", "the plot is not being cleared",
            "showing QVAlertViewVC", "enter QVIsoStateStore", "showing QVExpansionConfirmVC",
            "the plot is being cleared", "showing QVExpansionDetailViewController",
            "showing QVSellBuildingConfirmationVC: \"Sell Cottage?\", the pet shown",
            "72 buildings, the house sold" }) {
        size_t found = output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << output;
        if (found != std::string::npos)
            at = found;
    }
    for (const char* png : { "house-panel", "owner-picker", "business-panel", "business-hurried", "business-collect",
             "pet-detail", "pet-delight", "plot-locked", "plot-locked-refused", "plot-confirm", "plot-clearing",
             "sell-confirm", "house-sold" }) {
        platform::Expected<platform::GLImage> image = platform::readPNG((out / (std::string(png) + ".png")).string());
        ASSERT_TRUE(image) << png;
        EXPECT_EQ(image->width, device == "tablet" ? 1024u : 960u) << png;
    }
    fs::remove_all(out);
}

} // namespace

TEST(Screens_DetailScreensProbe, ShowsEachPanelAndPopupAndActsOnTheirButtons)
{
    for (const std::string device : { "phone", "tablet" }) {
        SCOPED_TRACE(device);
        showEachPanel(device);
    }
}

// A step that cannot do its part stops the probe with a failure before the picture meant
// for its screen, which would otherwise show the town under that name.
TEST(Screens_DetailScreensProbe, AStepWithoutItsScreenFailsTheRun)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / "detailscreens-probe-fails";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path script = out / "missing.run";
    std::ofstream(script) << "0.5 do alert-ok\n1.0 png alert\n1.2 end\n";
    int status = -1;
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_DETAILSCREENS_PROBE) + " --script "
            + testsupport::shellQuoted(script.string()) + " --output " + testsupport::shellQuoted(out.string())
            + " 2>&1",
        &status);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("qv-detailscreens: 0.50 no alert showing"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(out / "alert.png"));
    fs::remove_all(out);
}

// With this seed the pet has just gone home when the step comes: it stands at its door,
// where the town takes no tap on it. The step lets the town run until the pet goes about
// again and then opens its panel with a tap.
TEST(Screens_DetailScreensProbe, APetAtItsDoorIsTappedOnceItGoesAboutAgain)
{
    fs::path out = fs::path(platform::Paths::dataRoot()) / "detailscreens-probe-pet";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path script = out / "pet.run";
    std::ofstream(script) << "5.4 do tap-pet\n6.0 png pet-detail\n6.1 end\n";
    int status = -1;
    std::string output = testsupport::runShellCommand("ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 "
            + testsupport::shellQuoted(QV_DETAILSCREENS_PROBE) + " --seed 1 --script "
            + testsupport::shellQuoted(script.string()) + " --output " + testsupport::shellQuoted(out.string())
            + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << output;
    const size_t waited = output.find("for a pet to go about freely");
    ASSERT_NE(waited, std::string::npos) << output;
    EXPECT_NE(output.find("showing QVPetDetailViewController", waited), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(out / "pet-detail.png"));
    fs::remove_all(out);
}

#endif
