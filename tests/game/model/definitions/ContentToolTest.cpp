// quillvale-content packs the sample content; qv-defs loads what it wrote.

#include "support/ShellCommand.h"

#include "base/core/expression/LXDataSource.h"
#include "base/core/expression/LXExpression.h"
#include "game/model/saved/QVPlayerModel.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(QV_CONTENT_TOOL) && defined(QV_DEFS_PROBE)

namespace {

// Made on first use, so each case also runs alone or in a shard of its own.
std::filesystem::path packDir()
{
    const char* home = std::getenv("QUILLVALE_HOME");
    std::filesystem::path dir = std::filesystem::path(home ? home : "/tmp") / "pack";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string run(const std::string& command, int* status)
{
    return testsupport::runShellCommand(command + " 2>&1", status);
}

// The sample content packed by the tool, once a process (each case reads it).
struct SamplePack {
    std::filesystem::path dir;
    int status = -1;
    std::string output;
};

const SamplePack& samplePack()
{
    static const SamplePack pack = [] {
        SamplePack made;
        made.dir = packDir() / "sample";
        made.output = run(std::string(QV_CONTENT_TOOL) + " --out " + testsupport::shellQuoted(made.dir), &made.status);
        return made;
    }();
    return pack;
}

// A picture of the pack's HD interface art (the phone's at scale 2, the tablet's where it takes HD).
Ref<platform::Image> hdPicture(const SamplePack& pack, const char* name)
{
    platform::Expected<std::vector<uint8_t>> bytes
        = platform::readFile(pack.dir / "ui_assets-hd" / (std::string(name) + ".png"));
    EXPECT_TRUE(bytes.hasValue()) << name;
    if (!bytes)
        return nullptr;
    platform::Expected<Ref<platform::Image>> image = platform::Image::decode(*bytes, 2);
    EXPECT_TRUE(image.hasValue()) << name;
    return image ? *image : nullptr;
}

uint8_t alphaAt(const platform::Image& image, float x, float y)
{
    const uint32_t px = uint32_t(x * image.scale()), py = uint32_t(y * image.scale());
    return image.pixels()[(size_t(py) * image.pixelWidth() + px) * 4 + 3];
}

} // namespace

TEST(Definitions_ContentTool, PacksTheSampleContentAndTheProbeLoadsItCleanly)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    EXPECT_NE(pack.output.find("GameplayResources.json.gz"), std::string::npos) << pack.output;
    EXPECT_NE(pack.output.find("strings_EN.json.gz"), std::string::npos) << pack.output;

    int status = -1;
    std::string definitions = testsupport::shellQuoted(pack.dir / "GameplayResources.json.gz");
    std::string strings = testsupport::shellQuoted(pack.dir / "strings_EN.json.gz");
    std::string probe = std::string(QV_DEFS_PROBE) + " " + definitions + " " + strings;
    std::string report = run(probe
            + " --def LevelCurveDef default_level_curve --text amount.formatted amount=5 "
              "suffix=coins",
        &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_NE(report.find("GameplayDefaultDef                1"), std::string::npos) << report;
    EXPECT_NE(report.find("PlayerDefaultDef                  1"), std::string::npos) << report;
    EXPECT_NE(report.find("ColorDefaultDef                   9"), std::string::npos) << report;
    for (const char* line : { "PetDef                            3", "SkinDef                          18",
             "TownExpansionDef                  5", "BuildingDefaultDef                6",
             "TownGridDef                       1", "DreamDelightPetDef                1",
             "StoreDefaultDef                   1", "StoreCategoryDef                  6",
             "fields: accessory_look_name, accessory_type" })
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    EXPECT_NE(report.find("validation: 0 findings"), std::string::npos) << report;
    EXPECT_NE(report.find("definition LevelCurveDef:default_level_curve:"), std::string::npos) << report;
    EXPECT_NE(report.find("\"xp_required\": 950"), std::string::npos) << report;
    EXPECT_NE(report.find("text amount.formatted: 5 coins"), std::string::npos) << report;

    std::string missing = run(probe + " --def TaskDef no_such_task", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(missing.find("definition TaskDef:no_such_task: not found"), std::string::npos) << missing;
}

namespace {

// One definition of the packed sample content, as qv-defs prints it.
platform::Value packedDefinition(const SamplePack& pack, const std::string& type, const std::string& identifier)
{
    int status = -1;
    const std::string report
        = run(std::string(QV_DEFS_PROBE) + " " + testsupport::shellQuoted(pack.dir / "GameplayResources.json.gz") + " "
                + testsupport::shellQuoted(pack.dir / "strings_EN.json.gz") + " --def " + type + " " + identifier,
            &status);
    EXPECT_EQ(status, 0) << report;
    const std::string heading = "definition " + type + ":" + identifier + ":\n";
    const size_t at = report.find(heading);
    EXPECT_NE(at, std::string::npos) << report;
    if (at == std::string::npos)
        return {};
    const size_t end = report.find("\n}", at);
    platform::Expected<platform::Value> record
        = platform::parseJSON(std::string_view(report).substr(at + heading.size(), end + 2 - at - heading.size()));
    EXPECT_TRUE(record.hasValue()) << report;
    return record ? *record : platform::Value {};
}

} // namespace

// What the player is told is what they get. Pip's reward row and dream-complete screen
// name Mo as the friend who moves in (Mo is bought in the store they lead to): the
// all-dreams reward itself drops no pet (it gave Kiki). The bakery's product pays carrots
// as well as coins, as the carrot bubble over a ready bakery says.
TEST(Definitions_ContentTool, TheRewardsPayWhatTheScreensPromise)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    const platform::Value pip = packedDefinition(pack, "PetDef", "pet_pip");
    ASSERT_EQ(pip["dream_pet_partner"].stringValue(), "pet_mo");
    const platform::Value allDreams
        = packedDefinition(pack, "LRewardDef", pip["all_dreams_completed_reward_def"].stringValue());
    const platform::Value& nodes = allDreams["reward_node_defs"];
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]["game_def_type"].stringValue(), "") << "a pet of a weighted draw";
        EXPECT_NE(nodes[i]["store_item_id"].stringValue().rfind("pet_", 0), 0u)
            << nodes[i]["store_item_id"].stringValue();
    }

    const platform::Value product = packedDefinition(pack, "BuildingProductDef", "product_bakery");
    const platform::Value reward = packedDefinition(pack, "LRewardDef", product["completion_reward"].stringValue());
    EXPECT_GT(reward["hard_currency"]["value"].intValue(), 0);
    EXPECT_GT(reward["soft_currency"]["value"].intValue(), 0);
}

// The store names the hard currency as the game does everywhere else (the money bar's and
// the price tags' carrots, "amount.hard.plural"): its currency category and the offer wall's
// button called it gems.
TEST(Definitions_ContentTool, TheStoreNamesTheHardCurrencyAsTheGameDoes)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    auto text = [&](const std::string& key) {
        int status = -1;
        const std::string report
            = run(std::string(QV_DEFS_PROBE) + " " + testsupport::shellQuoted(pack.dir / "GameplayResources.json.gz")
                    + " " + testsupport::shellQuoted(pack.dir / "strings_EN.json.gz") + " --text " + key,
                &status);
        EXPECT_EQ(status, 0) << report;
        const std::string heading = "text " + key + ": ";
        const size_t at = report.find(heading);
        EXPECT_NE(at, std::string::npos) << report;
        std::string found = at == std::string::npos
            ? std::string()
            : report.substr(at + heading.size(), report.find('\n', at) - at - heading.size());
        std::transform(found.begin(), found.end(), found.begin(), [](unsigned char c) { return std::tolower(c); });
        return found;
    };
    const std::string name = text("amount.hard.plural");
    ASSERT_FALSE(name.empty());
    for (const char* key : { "StoreCategoryDef.currency_pack.display.title",
             "StoreCategoryDef.currency_pack.display.subtext", "store.offerWallButton" }) {
        const std::string shown = text(key);
        EXPECT_NE(shown.find(name), std::string::npos) << key << ": " << shown;
        EXPECT_EQ(shown.find("gem"), std::string::npos) << key << ": " << shown;
    }
}

// The welcome message invites the player to the pets in the store once: it showed for
// ever, still asking the player to meet Mo after Mo had moved in through it, and then at
// every launch until the player followed it. Its showing is what the player's record
// keeps (closing it records nothing more), so once shown it does not open again.
TEST(Definitions_ContentTool, TheWelcomeMessageShowsOnceAndNotAgainAfterItWasClosed)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    const platform::Value welcome = packedDefinition(pack, "LDirectMessageDef", "dm_welcome");
    ASSERT_EQ(welcome["action"].stringValue(), "qv.store.pets");
    Ref<LXExpression> visible
        = LXExpression::expressionWithExpressionString(welcome["visibility_expression"].stringValue());
    ASSERT_TRUE(visible);
    Ref<QVPlayerModel> player = makeRef<QVPlayerModel>();
    EXPECT_TRUE(visible->boolValueWithDefault_dataSource(false, LXDataSource(player))) << "a new player";
    player->viewedDirectMessage("dm_welcome");
    EXPECT_FALSE(visible->boolValueWithDefault_dataSource(true, LXDataSource(player))) << "shown and closed";
    Ref<QVPlayerModel> follower = makeRef<QVPlayerModel>();
    follower->clickedDirectMessageAction("dm_welcome");
    EXPECT_FALSE(visible->boolValueWithDefault_dataSource(true, LXDataSource(follower))) << "followed to the store";
}

// The hard currency looks the same wherever the player meets it: the money bar's carrot, its
// leaves green, and not a gem, also on the loot, the reward lines, the cost icon and the
// pack in the store.
TEST(Definitions_ContentTool, TheHardCurrencyIsACarrotInEveryPicture)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    for (const char* name :
        { "Icon_HardCurrency", "Loot_Gem", "PetBook_Reward_HardCurrency", "Store_HardCurrencyCost", "icon_gems" }) {
        Ref<platform::Image> picture = hdPicture(pack, name);
        ASSERT_TRUE(picture) << name;
        size_t opaque = 0, orange = 0, green = 0;
        const std::vector<uint8_t>& pixels = picture->pixels();
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
            if (pixels[i + 3] < 200)
                continue;
            ++opaque;
            orange += r > 200 && g > 90 && g < 170 && b < 80;
            green += g > r + 40 && g > b + 40;
        }
        ASSERT_GT(opaque, 0u) << name;
        EXPECT_GT(double(orange) / double(opaque), 0.3) << name << ": the root";
        EXPECT_GT(double(green) / double(opaque), 0.05) << name << ": the leaves";
    }
}

// The art the screens lay out by rule, as the tool draws it: the store's panel, placed centred
// and 38 points left and 4 up in the 480 x 320 store, covers the grid and stays within the
// store's sides (the tablet shows the store over the town, where a panel running past them
// showed); the money and level bars are solid wherever their body is (the town showed through).
TEST(Definitions_ContentTool, ThePanelsFitWhereTheScreensLayThemAndTheHudBarsAreSolid)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    auto picture = [&](const char* name) { return hdPicture(pack, name); };

    Ref<platform::Image> panel = picture("Store_MenuPanel");
    ASSERT_TRUE(panel);
    const platform::Size size = panel->size();
    const float left = (480 - size.width) / 2 - 38, top = (320 - size.height) / 2 - 4;
    for (float x = 0.25f; x < size.width; x += 0.5f)
        for (float y = 0.25f; y < size.height; y += 0.5f)
            if (alphaAt(*panel, x, y) != 0) {
                ASSERT_GE(left + x, 0) << "drawn left of the store at " << x << ", " << y;
                ASSERT_LE(left + x, 480) << "drawn right of the store at " << x << ", " << y;
            }
    // The grid's cells (40 to 244 points down, the store's width), inside the panel's rim.
    for (float x = 12; x <= 468; x += 4)
        for (float y = 52; y <= 232; y += 4)
            ASSERT_EQ(alphaAt(*panel, x - left, y - top), 255) << "open under the grid at " << x << ", " << y;

    for (const char* name : { "Store_Bar_Currency", "HUD_Bar_Level" }) {
        SCOPED_TRACE(name);
        Ref<platform::Image> bar = picture(name);
        ASSERT_TRUE(bar);
        const platform::Size barSize = bar->size();
        // Inside the rounded ends and the rim.
        for (float x = barSize.height / 2; x <= barSize.width - barSize.height / 2; x += 1)
            for (float y = 4; y <= barSize.height - 4; y += 1)
                ASSERT_EQ(alphaAt(*bar, x, y), 255) << "see-through at " << x << ", " << y;
    }

    // The popups' header board: the alerts, the sale and expansion popups are laid out to its
    // width, which holds a title beside the alert's picture.
    Ref<platform::Image> headerBoard = picture("Quests_CompleteFrame");
    ASSERT_TRUE(headerBoard);
    EXPECT_EQ(headerBoard->size(), (platform::Size { 420, 90 }));

    // The train screen's plank runs along its whole strip (480 points, left-aligned), under
    // the page badge, rather than standing as an empty board beside it.
    Ref<platform::Image> plank = picture("Trains_Base");
    ASSERT_TRUE(plank);
    EXPECT_EQ(plank->size().width, 480);
    const float middle = plank->size().height / 2;
    for (float x = 4; x <= 476; x += 2)
        ASSERT_EQ(alphaAt(*plank, x, middle), 255) << "no plank at " << x;
}

// The pet book's corner cloud fills the screen's bottom-left corner down to the screen's
// edge (the town lays it there on both devices): its foot is solid under the pet book's
// button and on to the cloud's middle, so no strip of town shows beneath a floating cloud.
TEST(Definitions_ContentTool, TheCornerCloudStandsOnTheScreensBottomEdge)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    Ref<platform::Image> cloud = hdPicture(pack, "HUD_Clouds_BottomLeft");
    ASSERT_TRUE(cloud);
    const platform::Size size = cloud->size();
    ASSERT_EQ(size, (platform::Size { 130, 92 }));
    for (float x = 12; x <= 110; x += 1)
        ASSERT_GE(alphaAt(*cloud, x, size.height - 0.25f), 200) << "the town shows under the cloud at " << x;
}

// The category buttons' names are small text in the sample's "storeCategoryTextColor" (a dark
// colour, as it also reads on the category frames' light ground), lying on every category's
// backdrop under the buttons: 296 to 314 points down, 48 to 356 across (five buttons 60
// points apart, centred in the list at -39 that is 482 wide, names 68 wide). They
// must stand out from every pixel behind them as plainly as body text should (a contrast of
// at least 4.5 to 1).
TEST(Definitions_ContentTool, TheCategoryNamesReadOnEveryStoreBackdrop)
{
    const SamplePack& pack = samplePack();
    ASSERT_EQ(pack.status, 0) << pack.output;
    const std::filesystem::path& out = pack.dir;

    platform::Expected<std::vector<uint8_t>> colours
        = platform::readFile(testsupport::sourceTreePath("content/definitions/colours.json"));
    ASSERT_TRUE(colours);
    platform::Expected<platform::Value> records
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(colours->data()), colours->size()));
    ASSERT_TRUE(records);
    double text[3] = { -1, -1, -1 };
    for (size_t i = 0; i < records->size(); ++i)
        if ((*records)[i]["def_identifier"].stringValue() == "storeCategoryTextColor")
            for (int c = 0; c < 3; ++c)
                text[c] = (*records)[i]["color"][c == 0 ? "red" : c == 1 ? "green" : "blue"].doubleValue();
    ASSERT_GE(text[0], 0) << "no storeCategoryTextColor";
    // Relative luminance of an sRGB colour (channels 0 to 255).
    auto luminance = [](double r, double g, double b) {
        auto linear = [](double v) {
            v /= 255;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const double textLuminance = luminance(text[0], text[1], text[2]);

    for (const char* category : { "pet", "housing", "business", "town_decoration", "currency_pack", "train" }) {
        SCOPED_TRACE(category);
        platform::Expected<std::vector<uint8_t>> bytes
            = platform::readFile(out / "ui_assets-hd" / (std::string("Store_Background_") + category + ".png"));
        ASSERT_TRUE(bytes);
        platform::Expected<Ref<platform::Image>> image = platform::Image::decode(*bytes, 2);
        ASSERT_TRUE(image);
        const platform::Image& backdrop = **image;
        ASSERT_EQ(backdrop.size().height, 320);
        double worst = 100;
        for (uint32_t py = 296 * 2; py < 314 * 2; ++py)
            for (uint32_t px = 48 * 2; px < 356 * 2; ++px) {
                const uint8_t* p = backdrop.pixels().data() + (size_t(py) * backdrop.pixelWidth() + px) * 4;
                const double ground = luminance(p[0], p[1], p[2]);
                worst = std::min(
                    worst, (std::max(ground, textLuminance) + 0.05) / (std::min(ground, textLuminance) + 0.05));
            }
        EXPECT_GE(worst, 4.5);
    }
}

TEST(Definitions_ContentTool, RefusesAPackWithADanglingReferenceNamingTheRecord)
{
    std::filesystem::path sources = packDir() / "dangling_sources";
    std::filesystem::path out = packDir() / "dangling_out";
    std::filesystem::remove_all(sources);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(sources / "definitions");
    struct Case {
        const char* records;
        const char* named;
    };
    for (Case c : { Case { R"([{"def_type": "PetDef", "def_identifier": "pet_pip",
                               "pet_dream_defs": [{"dream_def_type": "DreamHouseDef", "dream_def_id": "gone"}]}])",
                        "PetDef:pet_pip pet_dream_defs" },
             Case { R"([{"def_type": "DreamBusinessDef", "def_identifier": "dream_biz", "business_def_id": "gone"}])",
                 "DreamBusinessDef:dream_biz business_def_id" },
             Case { R"([{"def_type": "AccessoryDef", "def_identifier": "nameless"}])", "refused while loading" },
             // The game's drop tables keep 32-bit totals.
             Case { R"([{"def_type": "PetDef", "def_identifier": "pet_a", "drop_weight": {"pet_drop": 2000000000}},
                        {"def_type": "PetDef", "def_identifier": "pet_b", "drop_weight": {"pet_drop": 2000000000}}])",
                 "PetDef:pet_b: the \"pet_drop\" drop weights of PetDef records sum past 2147483647" },
             Case { R"([{"def_type": "PetDef", "def_identifier": "pet_a", "drop_weight": {"pet_drop": 4294967297}}])",
                 "PetDef:pet_a: drop weight \"pet_drop\" is not an integer from 0 to 2147483647" },
             // A pet whose sound the pack lacks would be tapped in silence.
             Case { R"([{"def_type": "PetDef", "def_identifier": "pet_a", "pet_sfx": "pet_a.caf"}])",
                 "PetDef:pet_a pet_sfx: the sound \"pet_a.caf\" is not in audio/" },
             // Loads cleanly, but the game reads its tuning by fixed identifier.
             Case { R"([{"def_type": "TaskDef", "def_identifier": "task_1", "build_time_seconds": 1}])",
                 "missing record GameplayDefaultDef:default" } }) {
        int status = -1;
        run("printf '%s' " + testsupport::shellQuoted(c.records) + " > "
                + testsupport::shellQuoted(sources / "definitions" / "pack.json"),
            &status);
        std::string report = run(std::string(QV_CONTENT_TOOL) + " --content " + testsupport::shellQuoted(sources)
                + " --out " + testsupport::shellQuoted(out),
            &status);
        EXPECT_NE(status, 0) << report;
        EXPECT_NE(report.find(c.named), std::string::npos) << report;
        EXPECT_FALSE(std::filesystem::exists(out / "GameplayResources.json.gz")) << report;
    }
}

TEST(Definitions_ContentTool, APackPastTheCatalogLimitsWritesNothingAndAPackReplacesTheFolderWhole)
{
    namespace fs = std::filesystem;
    const fs::path sources = packDir() / "limits_sources";
    const fs::path out = packDir() / "limits_out";
    fs::remove_all(sources);
    fs::remove_all(out);
    fs::copy(testsupport::sourceTreePath("content"), sources, fs::copy_options::recursive);
    int status = -1;
    const std::string pack = std::string(QV_CONTENT_TOOL) + " --content " + testsupport::shellQuoted(sources)
        + " --out " + testsupport::shellQuoted(out);
    std::string report = run(pack, &status);
    ASSERT_EQ(status, 0) << report;
    // A file of an earlier pack that the new one lacks goes with the folder.
    {
        std::FILE* stale = std::fopen((out / "stale_from_an_older_pack.bin").c_str(), "w");
        ASSERT_TRUE(stale);
        std::fclose(stale);
    }
    report = run(pack, &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_FALSE(fs::exists(out / "stale_from_an_older_pack.bin"));
    const std::string manifest = *platform::readTextFile(out / "manifest.json");
    EXPECT_EQ(manifest.find("stale_from_an_older_pack"), std::string::npos);

    // 70,000 frames are more names than a catalog holds: refused before a texture is written.
    std::string frames;
    for (int i = 0; i < 70000; ++i)
        frames += std::string(i ? "," : "") + "{\"name\": \"f" + std::to_string(i) + "\", \"size\": [2, 2]}";
    ASSERT_TRUE(platform::writeFileAtomically(sources / "textures" / "catalog.json",
        std::string(R"({"textures": [{"name": "many", "frames": [)") + frames + "]}]}"));
    report = run(pack, &status);
    EXPECT_NE(status, 0) << report;
    EXPECT_NE(report.find("more names than one texture catalog holds"), std::string::npos) << report;
    EXPECT_EQ(*platform::readTextFile(out / "manifest.json"), manifest) << "the earlier pack is untouched";
    EXPECT_FALSE(fs::exists(out / "textures-hd" / "many.pvr.ccz"));
    for (const fs::directory_entry& entry : fs::directory_iterator(packDir()))
        EXPECT_EQ(entry.path().filename().string().find(".limits_out.partial"), std::string::npos)
            << "no half-written folder left: " << entry.path();
    fs::remove_all(sources);
    fs::remove_all(out);
}

TEST(Definitions_ContentTool, ProbeRefusesADamagedDefinitionsFile)
{
    std::filesystem::create_directories(packDir());
    std::filesystem::path damaged = packDir() / "damaged.json.gz";
    int status = -1;
    run("printf '\\037\\213\\010\\000garbage' > " + testsupport::shellQuoted(damaged), &status);
    std::string report = run(
        std::string(QV_DEFS_PROBE) + " " + testsupport::shellQuoted(damaged) + " " + testsupport::shellQuoted(damaged),
        &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(report.find("is damaged or truncated"), std::string::npos) << report;
}

TEST(Definitions_ContentTool, CopiesTheLayoutFilesIntoTheBundleAndRefusesOneThatIsNoLayout)
{
    namespace fs = std::filesystem;
    const fs::path sources = packDir() / "layout_sources";
    const fs::path out = packDir() / "layout_out";
    const fs::path bundle = packDir() / "layout_bundle";
    fs::remove_all(sources);
    fs::remove_all(out);
    fs::remove_all(bundle);
    fs::copy(testsupport::sourceTreePath("content"), sources, fs::copy_options::recursive);
    fs::remove_all(sources / "layouts");
    fs::create_directories(sources / "layouts");
    const std::string phone = R"({"root": {"class": "View", "frame": [0, 0, 480, 320]}})";
    const std::string tablet = R"({"root": {"class": "View", "frame": [0, 0, 1024, 768]}})";
    ASSERT_TRUE(platform::writeFileAtomically(sources / "layouts" / "Sample.json", phone));
    ASSERT_TRUE(platform::writeFileAtomically(sources / "layouts" / "Sample~iPad.json", tablet));
    const std::string pack = std::string(QV_CONTENT_TOOL) + " --content " + testsupport::shellQuoted(sources)
        + " --out " + testsupport::shellQuoted(out) + " --bundle " + testsupport::shellQuoted(bundle);
    int status = -1;
    std::string report = run(pack, &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(*platform::readTextFile(bundle / "layouts" / "Sample.json"), phone);
    EXPECT_EQ(*platform::readTextFile(bundle / "layouts" / "Sample~iPad.json"), tablet);
    EXPECT_NE(report.find("layouts/Sample~iPad.json"), std::string::npos) << report;

    struct Case {
        const char* file;
        const char* text;
        const char* said;
    };
    for (Case c : { Case { "Broken.json", "{\"root\": ", "Broken.json: " },
             Case { "List.json", "[1, 2]", "List.json: a layout is one JSON object" },
             Case { "Notes.txt", "{}", "Notes.txt: not a layout file" } }) {
        SCOPED_TRACE(c.file);
        fs::remove_all(bundle);
        ASSERT_TRUE(platform::writeFileAtomically(sources / "layouts" / c.file, std::string(c.text)));
        report = run(pack, &status);
        EXPECT_NE(status, 0) << report;
        EXPECT_NE(report.find(c.said), std::string::npos) << report;
        EXPECT_FALSE(fs::exists(bundle / "layouts" / "Sample.json")) << "no layout is copied";
        fs::remove(sources / "layouts" / c.file);
    }
    fs::remove_all(sources);
    fs::remove_all(out);
    fs::remove_all(bundle);
}

#endif
