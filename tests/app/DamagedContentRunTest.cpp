// Damaged content from the server, played headless: the sample pack with one thing
// broken in its definitions file or its store data. Each pack the game cannot play fails
// its load step behind the load-error alert, with the file and the record in the log;
// the game keeps running, and the player's saved game is left as it was.
#include "GameServerProcess.h"
#include "support/BuildTree.h"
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
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// These names serve three ends: the files in the content folder, the keys of s_records and of the
// manifest's entries, and the file name expected in the game's log.
constexpr const char* kDefinitionsFile = "GameplayResources.json.gz";
constexpr const char* kStoreFile = "StoreResources.json.gz";
constexpr const char* kSaveFile = "Documents/LocalFiles/Quillvale_SaveGame_00.json";
// Compared with the quotes around it, so it has to match the alert's whole text, down to the two
// spaces after the first sentence.
constexpr const char* kLoadError = "We encountered an error while loading the application.  Click OK to try again.";

std::string packRunFileText(const fs::path& path)
{
    // Binary mode keeps compressed bytes and saved games exactly as stored. A file that cannot be
    // opened gives an empty string and no error, so a missing save shows up as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> packRunLines(const std::string& record, const std::string& service, const std::string& call)
{
    std::vector<std::string> found;
    // A plain text search, with no parsing: for an alert the key is
    // "service":"loadingScreen","call":"alert". The two fields must stand side by side in this
    // order and without spaces, or the line is missed.
    const std::string key = "\"service\":\"" + service + "\",\"call\":\"" + call + "\"";
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);)
        if (line.find(key) != std::string::npos)
            found.push_back(line);
    return found;
}

// How a case breaks one record (nothing: the record is left out).
using Damage = std::function<std::optional<platform::Value>(const platform::Value& record)>;

// Runs the game against a server process whose content folder the tests rewrite. The suite reads
// the sample pack once and keeps its records untouched; each serving damages a copy and writes the
// pack files anew, so damage does not pile up from case to case. The folder is shared by the whole
// suite, which means cases have to run one after another, each serving its pack before it plays.
class App_DamagedContentRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_content = std::make_unique<testsupport::TemporaryFolder>("damaged-content");
        // The sample pack lies beside the server's binary. Working on a copy lets the cases
        // overwrite its files without changing the build's own.
        fs::copy(fs::path(GameServerProcess::defaultBinary()).parent_path() / "sample-content", s_content->path(),
            fs::copy_options::recursive);
        for (const char* file : { kDefinitionsFile, kStoreFile }) {
            std::string stored = packRunFileText(*s_content / file);
            // The pack files are compressed JSON. They are unpacked and parsed once, so that a
            // case can edit records as values and have them packed again.
            platform::Expected<std::vector<uint8_t>> inflated = NSData::inflate(platform::bytesOf(stored));
            ASSERT_TRUE(inflated);
            platform::Expected<platform::Value> records = platform::parseJSON(
                std::string_view(reinterpret_cast<const char*>(inflated->data()), inflated->size()));
            ASSERT_TRUE(records && records->isArray());
            s_records[file] = std::move(*records);
        }
        // Kept as text and parsed afresh for each serving, so the digests set for one case are not
        // carried in memory to the next.
        s_manifest = std::make_unique<std::string>(packRunFileText(*s_content / "manifest.json"));
    }
    static void TearDownTestSuite()
    {
        // Statics would otherwise live until the program exits; resetting them here releases the
        // folder and the records as soon as the suite is done.
        s_content.reset();
        s_records.clear();
        s_manifest.reset();
    }

    void SetUp() override
    {
        GameServerProcess::Options options;
        options.contentFolder = s_content->string();
        // Each test has its own server, while the cases inside a test share one. They count on it
        // handing out the rewritten files without a restart.
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->start()) << server->error();
    }

    // Serves the sample pack with `damage` done to the records of `file` (the manifest's
    // digests follow, as a content build's would).
    static void serveDamaged(const std::string& file, const std::function<void(platform::Value&)>& damage)
    {
        platform::Expected<platform::Value> manifest = platform::parseJSON(*s_manifest);
        ASSERT_TRUE(manifest);
        // Both pack files are written each time, not just the damaged one. When a case that broke
        // the store is followed by one that breaks the definitions, this puts the store file back
        // as it was.
        for (const auto& [name, pristine] : s_records) {
            platform::Value records = pristine;
            if (name == file)
                damage(records);
            std::string text = platform::toJSON(records);
            platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(platform::bytesOf(text));
            ASSERT_TRUE(packed);
            ASSERT_TRUE(platform::writeFileAtomically(*s_content / name, *packed));
            platform::Value entry = (*manifest)[name];
            // The digest is taken over the compressed bytes that were written, not over the JSON
            // text. The entry's other fields stay as the sample manifest had them.
            entry.set("md5", platform::hexString(platform::md5Digest(*packed)));
            manifest->set(name, entry);
        }
        // The temporary stream closes at the end of this statement, so the manifest is complete on
        // disk before a game is started.
        std::ofstream(*s_content / "manifest.json", std::ios::trunc) << platform::toJSON(*manifest);
    }

    // Serves the sample definitions with `damage` done to the record of that type and
    // identifier.
    static void serve(const std::string& type, const std::string& identifier, const Damage& damage)
    {
        serveDamaged(kDefinitionsFile, [&](platform::Value& records) {
            platform::Value kept = platform::Value::array();
            for (const platform::Value& record : records.arrayItems()) {
                // Records that do not match are passed through in their order. If nothing matches,
                // the pack goes out whole, and the case then fails in expectRefused because the
                // game loads.
                if (record["def_type"].stringValue() != type || record["def_identifier"].stringValue() != identifier) {
                    kept.append(record);
                    continue;
                }
                if (std::optional<platform::Value> damaged = damage(record))
                    kept.append(std::move(*damaged));
            }
            records = std::move(kept);
        });
    }

    // The saved game of a game played on the sample pack, in `folder`; its text.
    std::string playedSave(const fs::path& folder)
    {
        // The damage hands each record back unchanged, so the pack is whole whatever the empty
        // names match. It also clears away what an earlier test left in the shared folder.
        serve("", "", [](const platform::Value& record) { return record; });
        // Starts at -1 so that a status nobody filled in cannot pass for success.
        int status = -1;
        std::string log;
        std::string record = play(folder, "4 background\n5 end\n", status, log);
        EXPECT_EQ(status, 0) << record;
        // One load and no alert show that the undamaged pack plays. Without this, a refusal seen
        // later could have a cause other than the damage.
        EXPECT_EQ(packRunLines(record, "loadingScreen", "loaded").size(), 1u) << record;
        EXPECT_TRUE(packRunLines(record, "loadingScreen", "alert").empty()) << record;
        return packRunFileText(folder / kSaveFile);
    }

    // The game started on the damaged pack with `played`'s saved game: the player waits,
    // taps OK (the same pack fails again) and waits again. The load fails each time
    // behind the load-error alert, the log names `file` and `recordName`, and the saved
    // game is as it was. The game's log.
    std::string expectRefused(
        const fs::path& played, const std::string& saved, const std::string& file, const std::string& recordName)
    {
        // Each call gets a new data root holding just the played save, so no log or content kept
        // from an earlier case can answer for this one.
        testsupport::TemporaryFolder home("damaged-content-home");
        fs::create_directories((home / kSaveFile).parent_path());
        fs::copy_file(played / kSaveFile, home / kSaveFile);
        int status = -1;
        std::string log;
        // The single tap on OK is what brings the number of alerts to two: one for the first load
        // and one for the retry. A script with another number of taps needs another count below.
        std::string record = play(home.path(), "4 alert OK\n8 end\n", status, log);
        EXPECT_EQ(status, 0) << "the game runs on to the script's end:\n" << record;
        std::vector<std::string> alerts = packRunLines(record, "loadingScreen", "alert");
        EXPECT_EQ(alerts.size(), 2u) << "one alert per load:\n" << record;
        for (const std::string& alert : alerts)
            EXPECT_NE(alert.find(std::string("\"message\":\"") + kLoadError + "\""), std::string::npos) << alert;
        EXPECT_TRUE(packRunLines(record, "loadingScreen", "loaded").empty()) << record;
        // File and record are looked for separately, for example "GameplayResources.json.gz: " and
        // "(record PetDefaultDef:default)". This shows that both were logged, not that they share
        // a line.
        EXPECT_NE(log.find(file + ": "), std::string::npos) << log;
        EXPECT_NE(log.find("(record " + recordName + ")"), std::string::npos) << log;
        // Compared byte for byte with the text read after the played run, so even a rewrite that
        // only reordered the keys would fail.
        EXPECT_EQ(packRunFileText(home / kSaveFile), saved) << "nothing is saved over the player's game";
        return log;
    }

    // The game run from `script` on the data root; its record, with its log in `log`.
    std::string play(const fs::path& home, const std::string& script, int& status, std::string& log)
    {
        // Script, log and output all go into the data root, so they disappear with the caller's
        // temporary folder.
        fs::path file = home / "play.run";
        std::ofstream(file) << script;
        // A shell runs this, so each path is quoted; a folder name with a space would otherwise
        // split into two arguments. Leak detection is switched off so that leaks found at exit
        // cannot turn the status non-zero, while other AddressSanitizer reports still can.
        // Standard error goes to log.txt, which keeps the log apart from the record.
        std::string command = "ASAN_OPTIONS=detect_leaks=0 QUILLVALE_HOME=" + testsupport::shellQuoted(home.string())
            + " QUILLVALE_SERVER_URL=" + server->baseURL() + " " + testsupport::shellQuoted(QV_APP_BIN)
            + " --headless --trace --seed 5 --script " + testsupport::shellQuoted(file.string()) + " --output "
            + testsupport::shellQuoted(home.string()) + " 2>" + testsupport::shellQuoted((home / "log.txt").string());
        std::string record = testsupport::runShellCommand(command, &status);
        log = packRunFileText(home / "log.txt");
        return record;
    }

    // Static because the suite's set-up runs before any fixture object exists, and because the
    // static serving functions use them.
    static std::unique_ptr<testsupport::TemporaryFolder> s_content;
    static std::map<std::string, platform::Value> s_records; // file -> its records
    static std::unique_ptr<std::string> s_manifest;
    std::unique_ptr<GameServerProcess> server;
};

std::unique_ptr<testsupport::TemporaryFolder> App_DamagedContentRun::s_content;
std::map<std::string, platform::Value> App_DamagedContentRun::s_records;
std::unique_ptr<std::string> App_DamagedContentRun::s_manifest;

// A field set to a value.
Damage withField(const char* field, platform::Value value)
{
    // The value is copied into the function, but the field name is kept as a bare pointer, so it
    // should be a string literal or something else that outlives the case.
    return [field, value](const platform::Value& record) -> std::optional<platform::Value> {
        platform::Value damaged = record;
        damaged.set(field, value);
        return damaged;
    };
}

TEST_F(App_DamagedContentRun, APackTheGameCannotPlayFailsItsLoadStepAndLeavesTheSavedGame)
{
    // A played game on this device first, from the sound pack.
    testsupport::TemporaryFolder played("damaged-content-played");
    // One played game serves all the cases. expectRefused copies the save out of this folder and
    // plays elsewhere, so the original stays as it is.
    const std::string saved = playedSave(played.path());
    // With an empty text the later comparison would prove nothing, since a missing save also reads
    // as empty.
    ASSERT_FALSE(saved.empty());

    struct Case {
        const char* name;
        const char* type;
        const char* identifier;
        Damage damage;
        const char* record; // the record the log names
    };
    // serve finds the record by its proper identifier before the damage is done. The log is still
    // expected to name the record the game misses, such as PetDefaultDef:default, and not the 7
    // that stands in the file.
    const auto unreadable = withField("def_identifier", 7); // a record the loader drops
    // In this table the record named in the log is the damaged one itself. Numbers are tried on
    // several sides of their range: a width of -30 and of 2000000000, a null height, and 1e308,
    // which a double can hold but no 64-bit integer can.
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
                // Keeps the first level's entry alone. The list is still well formed and not
                // empty, so a check for emptiness would let it through.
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
        // Adds the case's name to each failure reported from the shared helpers, whose own line
        // numbers would not tell the cases apart.
        SCOPED_TRACE(c.name);
        serve(c.type, c.identifier, c.damage);
        expectRefused(played.path(), saved, kDefinitionsFile, c.record);
    }
}

// References and numbers the game reads without asking: each of these aborted the game
// (a reference leading nowhere raised where nothing caught it, a pet dream of no dream
// kind asserted, the town's starting objects overflowed the world's slots) or spun a core
// for ever (a product of no time made again as soon as it was done).
TEST_F(App_DamagedContentRun, AReferenceOrABoundTheModelsNeedFailsTheLoadStepNamingItsRecord)
{
    testsupport::TemporaryFolder played("damaged-content-played");
    const std::string saved = playedSave(played.path());
    ASSERT_FALSE(saved.empty());

    // Makes a Damage that gives all of a pet's dreams the same type and leaves their other fields
    // alone. It is used with HousingDef, which belongs to a building, and with DreamVacationDef,
    // where the type is a dream's but no other sort is left.
    const auto dreamTypes = [](const char* type) -> Damage {
        return [type](const platform::Value& record) -> std::optional<platform::Value> {
            platform::Value damaged = record;
            platform::Value dreams = platform::Value::array();
            for (platform::Value dream : record["pet_dream_defs"].arrayItems()) {
                dream.set("dream_def_type", type);
                dreams.append(std::move(dream));
            }
            damaged.set("pet_dream_defs", std::move(dreams));
            return damaged;
        };
    };
    const auto huge = [](const platform::Value& record) -> std::optional<platform::Value> {
        platform::Value damaged = record;
        platform::Value buildings = platform::Value::array();
        // Walks round the buildings already listed: with three of them, n = 4 takes number 4 % 3 =
        // 1 again. The entries are therefore as good as the originals, and their number alone is
        // at fault. The original list must not be empty, or the remainder would divide by zero.
        for (int n = 0; n < 20000; ++n)
            buildings.append(record["initial_buildings"][size_t(n) % record["initial_buildings"].size()]);
        damaged.set("initial_buildings", std::move(buildings));
        return damaged;
    };
    const auto nullValues = [](const platform::Value& record) -> std::optional<platform::Value> {
        // Type and identifier are carried over so that the record can still be found and named.
        // The other fields stay present with a null value, which is a different case from leaving
        // them out.
        platform::Value damaged = platform::Value::dictionary(
            { { "def_type", record["def_type"] }, { "def_identifier", record["def_identifier"] } });
        for (const platform::Value::Entry& entry : record.dictionaryEntries())
            if (entry.key.view() != "def_type" && entry.key.view() != "def_identifier")
                damaged.set(entry.key.view(), platform::Value());
        return damaged;
    };
    struct Case {
        const char* name;
        const char* type;
        const char* identifier;
        Damage damage;
        const char* record;
    };
    // References are tried as null, as empty and as the name of an existing record of the wrong
    // kind, such as house_cottage where a business is due, so finding the name is not enough. When
    // biz_bakery itself is dropped, the log has to name the dream that refers to it, because the
    // missing business has no record left to blame.
    const Case cases[] = {
        { "a business's skin null", "BusinessDef", "biz_bakery", withField("building_skin", platform::Value()),
            "BusinessDef:biz_bakery" },
        { "a house's skin empty", "HousingDef", "house_cottage", withField("building_skin", ""),
            "HousingDef:house_cottage" },
        { "a business's skin swapped for a house", "BusinessDef", "biz_bakery",
            withField("building_skin", "house_cottage"), "BusinessDef:biz_bakery" },
        { "a dream's business null", "DreamBusinessDef", "dream_pip_bakery",
            withField("business_def_id", platform::Value()), "DreamBusinessDef:dream_pip_bakery" },
        { "a dream's business empty", "DreamBusinessDef", "dream_pip_bakery", withField("business_def_id", ""),
            "DreamBusinessDef:dream_pip_bakery" },
        { "a dream's business swapped for a house", "DreamBusinessDef", "dream_pip_bakery",
            withField("business_def_id", "house_cottage"), "DreamBusinessDef:dream_pip_bakery" },
        { "the business a dream names dropped", "BusinessDef", "biz_bakery",
            [](const platform::Value&) { return std::nullopt; }, "DreamBusinessDef:dream_pip_bakery" },
        { "a pet's dreams of a building's kind", "PetDef", "pet_pip", dreamTypes("HousingDef"), "PetDef:pet_pip" },
        { "a pet's dreams all vacations", "PetDef", "pet_pip", dreamTypes("DreamVacationDef"), "PetDef:pet_pip" },
        { "20,000 starting buildings", "TownDefaultDef", "default", huge, "TownDefaultDef:default" },
        { "a product of null values", "BuildingProductDef", "product_bakery", nullValues,
            "BuildingProductDef:product_bakery" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.type, c.identifier, c.damage);
        expectRefused(played.path(), saved, kDefinitionsFile, c.record);
    }
}

// A saved game of valid JSON that the game cannot play (no player model) or whose pet
// names a landmark as its business, on a device with the sample pack: each aborted the
// start, at every start. Now the game starts; a save it cannot play is kept beside as
// "<name>.damaged-1" and a fresh game is played and saved in its place.
TEST_F(App_DamagedContentRun, ASaveTheGameCannotPlayIsSetAsideAndAFreshGameStarts)
{
    testsupport::TemporaryFolder played("damaged-save-played");
    const std::string saved = playedSave(played.path());
    platform::Expected<platform::Value> tree = platform::parseJSON(saved);
    ASSERT_TRUE(tree.hasValue());
    // Taken for the case that puts it where the player belongs: a well-formed model of the wrong
    // class.
    const platform::Value town = (*tree)["models"]["town"];
    // Each call starts from the unchanged tree, so the cases do not build on one another. The
    // changed list is a separate value and has to be set back before the tree is written as text.
    const auto models = [&](std::function<void(platform::Value&)> change) {
        platform::Value damaged = *tree;
        platform::Value list = damaged["models"];
        change(list);
        damaged.set("models", list);
        return platform::toJSON(damaged);
    };
    // Goes one level deeper than `models`: the change sees the player's record alone, and the
    // other models are written back as they were.
    const auto player = [&](std::function<void(platform::Value&)> change) {
        return models([&](platform::Value& list) {
            platform::Value record = list["player"];
            change(record);
            list.set("player", record);
        });
    };
    // The first pet's business: the airport, building 1 of every new town. Without its
    // dreams' records, the dreams are made anew as the save is read, and the business
    // dream asks for the business.
    // The player is past the intro, or the start would replace the game by a new one.
    std::string petOfALandmark = models([](platform::Value& list) {
        platform::Value stable = list["stable"];
        stable.remove("dfst");
        list.set("stable", stable);
        platform::Value player = list["player"];
        player.remove("tutId");
        player.set("tutCmplt", platform::Value::dictionary({ { "intro_tutorial_m3", "intro_tutorial_m3" } }));
        list.set("player", player);
    });
    const size_t business = petOfALandmark.find("\"bbid\":");
    ASSERT_NE(business, std::string::npos);
    // Edits the text and not the tree, so the first "bbid" in the file is the one changed. All up
    // to the next comma or closing brace is replaced: "bbid":12, would become "bbid":1, with its
    // comma kept, and the JSON stays valid.
    petOfALandmark.replace(business, petOfALandmark.find_first_of(",}", business) - business, "\"bbid\":1");

    // setAside tells the two outcomes apart: true when the save has to make way for a fresh game,
    // false when it is still played with the bad reference dropped.
    struct Case {
        const char* name;
        std::string text;
        bool setAside;
    };
    platform::Value withoutModels = *tree;
    withoutModels.remove("models");
    // All but the last case spoil the player model: it is missing, not a record, or of a class
    // that is absent, unknown or wrong. The last keeps a playable player and breaks one pet's
    // reference.
    const Case cases[] = {
        { "no models", platform::toJSON(withoutModels), true },
        { "no player", models([](platform::Value& list) { list.remove("player"); }), true },
        { "a player that is a number", models([](platform::Value& list) { list.set("player", 7); }), true },
        { "a player without __class__", player([](platform::Value& record) { record.remove("__class__"); }), true },
        { "a player of an unknown __class__",
            player([](platform::Value& record) { record.set("__class__", "QVNoSuchModel"); }), true },
        { "a player of another model's __class__",
            player([](platform::Value& record) { record.set("__class__", "QVTrainStationModel"); }), true },
        { "the town in the player's place", models([&](platform::Value& list) { list.set("player", town); }), true },
        { "a pet whose business is a landmark", petOfALandmark, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new data root for each case also fixes the name of the set-aside copy: it is the first
        // one there, so its suffix ends in 1.
        testsupport::TemporaryFolder home("damaged-save-home");
        fs::create_directories((home / kSaveFile).parent_path());
        std::ofstream(home / kSaveFile) << c.text;
        int status = -1;
        std::string log;
        // The server still hands out the undamaged pack that playedSave put there, so whatever
        // goes wrong in this run comes from the save.
        std::string record = play(home.path(), "4 background\n5 end\n", status, log);
        EXPECT_EQ(status, 0) << record << log;
        // A bad save must not stop the start as bad content does. Both outcomes need exactly one
        // load and no alert.
        EXPECT_EQ(packRunLines(record, "loadingScreen", "loaded").size(), 1u) << record;
        EXPECT_TRUE(packRunLines(record, "loadingScreen", "alert").empty()) << record;
        const fs::path aside = home / (std::string(kSaveFile) + ".damaged-1");
        if (c.setAside) {
            // A copy that was not made reads as empty text and fails here as well, since none of
            // the damaged texts is empty.
            EXPECT_EQ(packRunFileText(aside), c.text) << "kept as it was";
            platform::Expected<platform::Value> fresh = platform::parseJSON(packRunFileText(home / kSaveFile));
            ASSERT_TRUE(fresh.hasValue()) << "a fresh game is saved in its place";
            EXPECT_TRUE((*fresh)["models"]["player"].isDictionary());
        } else {
            EXPECT_FALSE(fs::exists(aside));
            // The two log checks belong together. The first shows that the save was not given up
            // for a new game, the second that the pet's reference to building 1, set above, was
            // noticed and dropped.
            EXPECT_EQ(log.find("requires a new game"), std::string::npos) << "the saved game is played";
            EXPECT_NE(log.find("Pet 100 was saved with business 1, which is no business in the town; dropped"),
                std::string::npos)
                << log;
        }
    }
}

// Damage done to a whole file's records.
using FileDamage = std::function<void(platform::Value& records)>;

// `change` done to each record whose `key` is `value`; a change answering false drops it.
FileDamage onRecords(const char* key, const char* value, std::function<bool(platform::Value&)> change)
{
    // Captures by copy, so the function can sit in a table of cases after this call has returned.
    // Key and value are kept as pointers, which suits the literals passed in.
    return [=](platform::Value& records) {
        std::vector<platform::Value> kept;
        for (platform::Value& record : records.mutableArrayItems()) {
            // The change runs only on a record that matches, because the conditions are tested
            // from left to right. Records whose key is absent or no string are kept untouched.
            if (record[key].isString() && record[key].stringValue() == value && !change(record))
                continue;
            kept.push_back(record);
        }
        // The list is rebuilt from the kept records after the loop, so nothing is removed from it
        // while it is being walked.
        records = platform::Value::array();
        for (platform::Value& record : kept)
            records.append(std::move(record));
    };
}

// The tutorial's steps changed by `change`.
FileDamage onTutorialSteps(const char* tutorial, std::function<void(std::vector<platform::Value>&)> change)
{
    // Matches by identifier alone, where serve also compares the type. A record of another type
    // with the same identifier would be changed too.
    return onRecords("def_identifier", tutorial, [change](platform::Value& record) {
        // The steps are lifted into a vector so that a change may shorten, extend or replace them
        // freely; the result is written back as a new list. The record itself is kept, even if no
        // step is left.
        std::vector<platform::Value> steps = record["steps"].arrayItems();
        change(steps);
        platform::Value list = platform::Value::array();
        for (platform::Value& step : steps)
            list.append(std::move(step));
        record.set("steps", std::move(list));
        return true;
    });
}

// One field of one step set to a value.
FileDamage withStepField(const char* tutorial, size_t step, const char* field, platform::Value value)
{
    // The index is not checked, so the tutorial must be long enough. The cases reach step 15 of
    // the intro, which therefore needs at least 16 steps; this is also why cutting it to 12 really
    // shortens it.
    return onTutorialSteps(tutorial, [=](std::vector<platform::Value>& steps) { steps[step].set(field, value); });
}

// One field of the store record of that identifier set to a value.
FileDamage withStoreField(const char* identifier, const char* field, platform::Value value)
{
    // Store records are found by "identifier", where the definitions use "def_identifier".
    return onRecords("identifier", identifier, [=](platform::Value& record) {
        record.set(field, value);
        return true;
    });
}

FileDamage withPrice(const char* identifier, platform::Value value, const char* currency = "soft_currency")
{
    // Replaces the whole price, so the currency becomes soft_currency unless the case names
    // another. The deco_tree case does so with "gold", which leaves an ordinary amount of 20 in a
    // currency that does not exist.
    return withStoreField(
        identifier, "price", platform::Value::dictionary({ { "value", value }, { "currency", currency } }));
}

// The tutorials a player is led through and the store he buys from, damaged as a hand
// edit or a half-copied pack would: without the checks each of these loaded and left a
// tutorial that never ends (so no later one starts) or a
// store that sells nothing, the wrong thing, or pays the player for buying.
TEST_F(App_DamagedContentRun, ATutorialOrAStoreTheGameCannotPlayFailsItsLoadStepAndLeavesTheSavedGame)
{
    testsupport::TemporaryFolder played("damaged-content-played");
    const std::string saved = playedSave(played.path());
    ASSERT_FALSE(saved.empty());

    struct Case {
        const char* name;
        const char* file;
        FileDamage damage;
        const char* record; // the record the log names
    };
    const char* intro = "TutorialStepDef:intro_tutorial_m3";
    // The record in the log is often not the one damaged. Renaming house_cottage is reported under
    // its new name, house_castle, and a record's misspelt class appears as the prefix, as in
    // itme:hurry_small. Dropping clear_expansion_1 is blamed on GameplayDefaultDef:default, though
    // the file named is still the store's. For the houses' tab, the change answers false when the
    // record's class is a string, so that record is dropped.
    const Case cases[] = {
        { "the intro cut short", kDefinitionsFile,
            onTutorialSteps("intro_tutorial_m3", [](std::vector<platform::Value>& steps) { steps.resize(12); }),
            intro },
        { "the intro with a step no screen shows", kDefinitionsFile,
            onTutorialSteps(
                "intro_tutorial_m3", [](std::vector<platform::Value>& steps) { steps.push_back(steps.front()); }),
            intro },
        { "an intro dialog without its OK", kDefinitionsFile, withStepField("intro_tutorial_m3", 5, "add_ok", false),
            intro },
        { "an intro dialog without its text", kDefinitionsFile, withStepField("intro_tutorial_m3", 15, "text_key", ""),
            intro },
        { "an intro step that is not a record", kDefinitionsFile,
            onTutorialSteps("intro_tutorial_m3",
                [](std::vector<platform::Value>& steps) { steps[9] = platform::Value("intro_pick_business"); }),
            intro },
        { "an intro dialog of no width", kDefinitionsFile, withStepField("intro_tutorial_m3", 0, "width", 0), intro },
        { "the menu tutorial's steps not a list", kDefinitionsFile,
            onRecords("def_identifier", "open_menu",
                [](platform::Value& record) {
                    record.set("steps", platform::Value::dictionary());
                    return true;
                }),
            "TutorialStepDef:open_menu" },
        { "the delight tutorial missing", kDefinitionsFile,
            onRecords("def_identifier", "delight", [](platform::Value&) { return false; }), "TutorialStepDef:delight" },
        { "a house sold without its definition", kStoreFile,
            withStoreField("house_cottage", "identifier", "house_castle"), "item:house_castle" },
        { "a price that pays the player", kStoreFile, withPrice("house_cottage", -100), "item:house_cottage" },
        { "a price of 1e308", kStoreFile, withPrice("biz_bakery", 1e308), "item:biz_bakery" },
        { "a price in a currency no player holds", kStoreFile, withPrice("deco_tree", 20, "gold"), "item:deco_tree" },
        { "a currency pack taking coins", kStoreFile, withStoreField("coins_small", "soft_currency", -1000),
            "currency_pack:coins_small" },
        { "an item given twice", kStoreFile,
            [](platform::Value& records) {
                for (const platform::Value& record : records.arrayItems())
                    if (record["identifier"].stringValue() == "pet_mo") {
                        platform::Value twin = record;
                        // The copy differs from the first pet_mo in its price alone, so two
                        // records of the same name disagree about the cost.
                        twin.set(
                            "price", platform::Value::dictionary({ { "value", 1 }, { "currency", "soft_currency" } }));
                        records.append(twin);
                        // Appending may move the items the loop is walking, so the function has to
                        // leave at once.
                        return;
                    }
            },
            "item:pet_mo" },
        { "a lock that is not there", kStoreFile, withStoreField("clear_expansion_1", "lock_id", "level_99"),
            "item:clear_expansion_1" },
        { "the houses' tab without its category", kStoreFile,
            onRecords(
                "identifier", "default_housing", [](platform::Value& record) { return !record["class"].isString(); }),
            "StoreCategoryDef:housing" },
        { "an expansion the store lacks", kStoreFile,
            onRecords("identifier", "clear_expansion_1", [](platform::Value&) { return false; }),
            "GameplayDefaultDef:default" },
        { "a record of no kind", kStoreFile, withStoreField("hurry_small", "class", "itme"), "itme:hurry_small" },
        { "store data that is no list", kStoreFile,
            [](platform::Value& records) {
                // The records are all intact, but one level down under "items". Since no single
                // record is at fault, the log is expected to say "the store data" in place of a
                // record's name.
                records = platform::Value::dictionary({ { "items", records } });
            },
            "the store data" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case here may break either file, so the file goes along with the damage and is also
        // the one the log has to name.
        serveDamaged(c.file, c.damage);
        expectRefused(played.path(), saved, c.file, c.record);
    }
}

// The content tool run on the sample sources with `damage` done to the records of each
// definitions source, or of the store data's: its exit status and the problems it
// names, one a line.
std::vector<std::string> contentToolRefusals(const char* file, const FileDamage& damage, int& status)
{
    // The tool works on a copy of the content sources, so neither the damage nor its output
    // reaches the source tree.
    testsupport::TemporaryFolder sources("damaged-content-sources");
    fs::copy(testsupport::sourceTreePath("content"), sources.path(), fs::copy_options::recursive);
    std::vector<fs::path> damaged;
    // The store data is one source file, while the definitions are spread over several. The damage
    // is tried on each of those; in a file without the record it is meant for, onRecords leaves
    // all as it was. The order in which the folder is listed does not matter.
    if (std::string(file) == kStoreFile)
        damaged.push_back(sources / "store" / "store.json");
    else
        for (const fs::directory_entry& entry : fs::directory_iterator(sources / "definitions"))
            damaged.push_back(entry.path());
    for (const fs::path& path : damaged) {
        platform::Expected<platform::Value> records = platform::parseJSON(packRunFileText(path));
        EXPECT_TRUE(records && records->isArray()) << path;
        // GoogleTest's ASSERT macros need a function that returns void, so the failure is recorded
        // by EXPECT and the file is skipped by hand.
        if (!records)
            continue;
        damage(*records);
        std::ofstream(path, std::ios::trunc) << platform::toJSON(*records);
    }
    std::string output = testsupport::runShellCommand(testsupport::shellQuoted(QV_CONTENT_TOOL) + " --content "
            + testsupport::shellQuoted(sources.string()) + " --out "
            + testsupport::shellQuoted((sources / "out").string()) + " 2>&1",
        &status);
    std::vector<std::string> refusals;
    std::istringstream lines(output);
    const std::string prefix = "quillvale-content: ";
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix) && line.find("nothing written") == std::string::npos)
            refusals.push_back(line.substr(prefix.size()));
    // A refusal has to leave no pack file behind, so a status other than zero with a file written
    // would still fail.
    EXPECT_FALSE(fs::exists(sources / "out" / file)) << output;
    return refusals;
}

// The content tool refuses a pack the game would refuse, in the words the game logs.
TEST_F(App_DamagedContentRun, TheContentToolRefusesWhatTheGameRefusesInTheSameWords)
{
    testsupport::TemporaryFolder played("damaged-content-played");
    const std::string saved = playedSave(played.path());
    ASSERT_FALSE(saved.empty());
    struct Case {
        const char* name;
        const char* file;
        FileDamage damage;
        const char* record;
    };
    // The definitions and the store are both represented, so both ways of choosing the source
    // files above are run.
    const Case cases[] = {
        { "a negative town width", kDefinitionsFile,
            onRecords("def_identifier", "default_city",
                [](platform::Value& record) {
                    record.set("city_width", -30);
                    return true;
                }),
            "TownGridDef:default_city" },
        { "the intro cut short", kDefinitionsFile,
            onTutorialSteps("intro_tutorial_m3", [](std::vector<platform::Value>& steps) { steps.resize(12); }),
            "TutorialStepDef:intro_tutorial_m3" },
        { "a price that pays the player", kStoreFile, withPrice("house_cottage", -100), "item:house_cottage" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        std::vector<std::string> refusals = contentToolRefusals(c.file, c.damage, status);
        EXPECT_NE(status, 0);
        // This must stop the test: with no refusals the loop at the end would have nothing to
        // compare and would pass.
        ASSERT_FALSE(refusals.empty());
        // The same damage that went into the sources is now done to the packed records, so tool
        // and game judge the same mistake in two forms.
        serveDamaged(c.file, c.damage);
        std::string log = expectRefused(played.path(), saved, c.file, c.record);
        // Each refusal must stand in the game's log directly before " (record ", which pins the
        // end of the wording as well. A message that merely begins alike does not count.
        for (const std::string& refusal : refusals)
            EXPECT_NE(log.find(refusal + " (record "), std::string::npos) << refusal << "\n" << log;
    }
}

} // namespace
