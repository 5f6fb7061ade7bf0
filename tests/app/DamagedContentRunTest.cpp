// Damaged definitions from the server, played headless: the sample pack with one thing
// broken in its definitions file. Each pack the game cannot play fails the definitions
// load step behind the load-error alert, with the file and the record in the log; the
// game keeps running, and the player's saved game is left as it was.
#include "GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/crypto/Digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefinitionsFile = "GameplayResources.json.gz";
constexpr const char* kSaveFile = "Documents/LocalFiles/Quillvale_SaveGame_00.json";
constexpr const char* kLoadError = "We encountered an error while loading the application.  Click OK to try again.";

std::string packRunFileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> packRunLines(const std::string& record, const std::string& service, const std::string& call)
{
    std::vector<std::string> found;
    const std::string key = "\"service\":\"" + service + "\",\"call\":\"" + call + "\"";
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);)
        if (line.find(key) != std::string::npos)
            found.push_back(line);
    return found;
}

// How a case breaks one record (nothing: the record is left out).
using Damage = std::function<std::optional<platform::Value>(const platform::Value& record)>;

class App_DamagedContentRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_content = std::make_unique<testsupport::TemporaryFolder>("damaged-content");
        fs::copy(fs::path(GameServerProcess::defaultBinary()).parent_path() / "sample-content", s_content->path(),
            fs::copy_options::recursive);
        std::string stored = packRunFileText(*s_content / kDefinitionsFile);
        platform::Expected<std::vector<uint8_t>> inflated = NSData::inflate(platform::bytesOf(stored));
        ASSERT_TRUE(inflated);
        platform::Expected<platform::Value> records
            = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(inflated->data()), inflated->size()));
        ASSERT_TRUE(records && records->isArray());
        s_records = std::make_unique<platform::Value>(std::move(*records));
        s_manifest = std::make_unique<std::string>(packRunFileText(*s_content / "manifest.json"));
    }
    static void TearDownTestSuite()
    {
        s_content.reset();
        s_records.reset();
        s_manifest.reset();
    }

    void SetUp() override
    {
        GameServerProcess::Options options;
        options.contentFolder = s_content->string();
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->start()) << server->error();
    }

    // Serves the sample definitions with `damage` done to the record of that type and
    // identifier (the manifest's digest follows, as a content build's would).
    static void serve(const std::string& type, const std::string& identifier, const Damage& damage)
    {
        platform::Value records = platform::Value::array();
        for (const platform::Value& record : s_records->arrayItems()) {
            if (record["def_type"].stringValue() != type || record["def_identifier"].stringValue() != identifier) {
                records.append(record);
                continue;
            }
            if (std::optional<platform::Value> damaged = damage(record))
                records.append(std::move(*damaged));
        }
        std::string text = platform::toJSON(records);
        platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(platform::bytesOf(text));
        ASSERT_TRUE(packed);
        ASSERT_TRUE(platform::writeFileAtomically(*s_content / kDefinitionsFile, *packed));
        platform::Expected<platform::Value> manifest = platform::parseJSON(*s_manifest);
        ASSERT_TRUE(manifest);
        platform::Value entry = (*manifest)[kDefinitionsFile];
        entry.set("md5", platform::hexString(platform::md5Digest(*packed)));
        manifest->set(kDefinitionsFile, entry);
        std::ofstream(*s_content / "manifest.json", std::ios::trunc) << platform::toJSON(*manifest);
    }

    // The game run from `script` on the data root; its record, with its log in `log`.
    std::string play(const fs::path& home, const std::string& script, int& status, std::string& log)
    {
        fs::path file = home / "play.run";
        std::ofstream(file) << script;
        std::string command = "ASAN_OPTIONS=detect_leaks=0 QUILLVALE_HOME=" + testsupport::shellQuoted(home.string())
            + " QUILLVALE_SERVER_URL=" + server->baseURL() + " " + testsupport::shellQuoted(QV_APP_BIN)
            + " --headless --trace --seed 5 --script " + testsupport::shellQuoted(file.string()) + " --output "
            + testsupport::shellQuoted(home.string()) + " 2>" + testsupport::shellQuoted((home / "log.txt").string());
        std::string record = testsupport::runShellCommand(command, &status);
        log = packRunFileText(home / "log.txt");
        return record;
    }

    static std::unique_ptr<testsupport::TemporaryFolder> s_content;
    static std::unique_ptr<platform::Value> s_records;
    static std::unique_ptr<std::string> s_manifest;
    std::unique_ptr<GameServerProcess> server;
};

std::unique_ptr<testsupport::TemporaryFolder> App_DamagedContentRun::s_content;
std::unique_ptr<platform::Value> App_DamagedContentRun::s_records;
std::unique_ptr<std::string> App_DamagedContentRun::s_manifest;

// A field set to a value.
Damage withField(const char* field, platform::Value value)
{
    return [field, value](const platform::Value& record) -> std::optional<platform::Value> {
        platform::Value damaged = record;
        damaged.set(field, value);
        return damaged;
    };
}

TEST_F(App_DamagedContentRun, APackTheGameCannotPlayFailsItsLoadStepAndLeavesTheSavedGame)
{
    // A played game on this device first, from the sound pack.
    serve("", "", [](const platform::Value& record) { return record; });
    testsupport::TemporaryFolder played("damaged-content-played");
    int status = -1;
    std::string log;
    std::string record = play(played.path(), "4 background\n5 end\n", status, log);
    ASSERT_EQ(status, 0) << record;
    ASSERT_EQ(packRunLines(record, "loadingScreen", "loaded").size(), 1u) << record;
    ASSERT_TRUE(packRunLines(record, "loadingScreen", "alert").empty()) << record;
    const std::string saved = packRunFileText(played / kSaveFile);
    ASSERT_FALSE(saved.empty());

    struct Case {
        const char* name;
        const char* type;
        const char* identifier;
        Damage damage;
        const char* record; // the record the log names
    };
    const auto unreadable = withField("def_identifier", 7); // a record the loader drops
    const Case cases[] = {
        { "the player's tuning dropped", "PlayerDefaultDef", "default", unreadable, "PlayerDefaultDef:default" },
        { "the pets' tuning dropped", "PetDefaultDef", "default", unreadable, "PetDefaultDef:default" },
        { "the gameplay tuning dropped", "GameplayDefaultDef", "default", unreadable, "GameplayDefaultDef:default" },
        { "the intro tutorial dropped", "TutorialStepDef", "intro_tutorial_m3", unreadable,
            "TutorialStepDef:intro_tutorial_m3" },
        { "the tool bar's tutorial missing", "TutorialStepDef", "open_menu",
            [](const platform::Value&) { return std::nullopt; }, "TutorialStepDef:open_menu" },
        { "a negative town width", "TownGridDef", "default_city", withField("city_width", -30),
            "TownGridDef:default_city" },
        { "a huge town width", "TownGridDef", "default_city", withField("city_width", 2000000000),
            "TownGridDef:default_city" },
        { "a town height of nothing", "TownGridDef", "default_city", withField("city_height", platform::Value()),
            "TownGridDef:default_city" },
        { "townsfolk of 1e308", "GameplayDefaultDef", "default", withField("initial_hoplins", 1e308),
            "GameplayDefaultDef:default" },
        { "a player's coins of 1e308", "PlayerDefaultDef", "default", withField("initial_soft_currency", -1e308),
            "PlayerDefaultDef:default" },
        { "world slots past any town", "TownGridDef", "default_city", withField("max_iso_objects", 1e12),
            "TownGridDef:default_city" },
        { "a level curve of one level", "LevelCurveDef", "default_level_curve",
            [](const platform::Value& record) -> std::optional<platform::Value> {
                platform::Value damaged = record;
                damaged.set("level_entries", platform::Value::array({ record["level_entries"][0] }));
                return damaged;
            },
            "LevelCurveDef:default_level_curve" },
        { "buildings drawn at no size", "GameplayDefaultDef", "default", withField("building_default_scale", 0),
            "GameplayDefaultDef:default" },
        { "a landmark that is not there", "TownDefaultDef", "default", withField("airport", "landmark_nowhere"),
            "TownDefaultDef:default" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.type, c.identifier, c.damage);
        testsupport::TemporaryFolder home("damaged-content-home");
        fs::create_directories((home / kSaveFile).parent_path());
        fs::copy_file(played / kSaveFile, home / kSaveFile);
        // The player waits, taps OK (the same pack fails again), and waits again.
        record = play(home.path(), "4 alert OK\n8 end\n", status, log);
        EXPECT_EQ(status, 0) << "the game runs on to the script's end:\n" << record;
        std::vector<std::string> alerts = packRunLines(record, "loadingScreen", "alert");
        EXPECT_EQ(alerts.size(), 2u) << "one alert per load:\n" << record;
        for (const std::string& alert : alerts)
            EXPECT_NE(alert.find(std::string("\"message\":\"") + kLoadError + "\""), std::string::npos) << alert;
        EXPECT_TRUE(packRunLines(record, "loadingScreen", "loaded").empty()) << record;
        EXPECT_NE(log.find(std::string(kDefinitionsFile) + ": "), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("(record ") + c.record + ")"), std::string::npos) << log;
        EXPECT_EQ(packRunFileText(home / kSaveFile), saved) << "nothing is saved over the player's game";
    }
}

} // namespace
