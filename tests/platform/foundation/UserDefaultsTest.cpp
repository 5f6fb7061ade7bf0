/*
 * Checks that preferences written through one defaults object come back from disk in another, with
 * their kinds, and that failures lose nothing. The fixture points the data root at a folder of its
 * own through an environment variable, and dropping the shared instance stands in for a restart. A
 * typical case sets values, calls `synchronize`, reloads and reads again. Others damage the file,
 * block its folder or starve the reader, then look at `lastOutcome` and the folder listing.
 * Changes sit in memory until a synchronize or until the instance goes away, so the order of
 * resets and file removals matters throughout.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ValueStorage.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::UserDefaults;
using platform::Value;

namespace {

// Every case runs under its own data root, so "a reload" reads only what the
// case itself wrote.
class Foundation_UserDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An outer data root is used when it is set and not empty, otherwise the system's
        // temporary folder. The test name in the folder keeps cases apart.
        const char* previous = std::getenv("QUILLVALE_HOME");
        m_root = fs::path(previous && *previous ? previous : fs::temp_directory_path().string())
            / ("defaults-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by an interrupted run would otherwise be read as saved defaults.
        fs::remove_all(m_root);
        // The variable changes before the two resets, so that what is made after them sees the new
        // root.
        m_environment.set("QUILLVALE_HOME", m_root.string());
        platform::Paths::reset();
        UserDefaults::resetStandardUserDefaults();
    }

    void TearDown() override
    {
        // Dropping the shared defaults can write pending changes, so it comes first, while the
        // variable still names this case's folder. The folder is removed last so that such a write
        // leaves nothing behind.
        UserDefaults::resetStandardUserDefaults();
        m_environment.restore();
        platform::Paths::reset();
        fs::remove_all(m_root);
    }

    // As a new run of the game would see them.
    static Ref<UserDefaults> reloaded()
    {
        // The next `standardUserDefaults` call has to build an instance from the file, since the
        // shared one is gone. A caller that still holds the old Ref keeps the old instance, not
        // the new one.
        UserDefaults::resetStandardUserDefaults();
        return UserDefaults::standardUserDefaults();
    }

    // The Preferences folder must exist, or the directory iterator throws. Names are sorted
    // because directory order is unspecified, and the tests compare whole lists.
    std::vector<std::string> preferencesListing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_root / "Library" / "Preferences"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::ScopedEnvironment m_environment;
    fs::path m_root;
};

} // namespace

TEST_F(Foundation_UserDefaults, ValuesSurviveAReloadWithTheirKinds)
{
    Value nested
        = Value::dictionary({ { "music", true }, { "volume", 0.5 }, { "tags", Value::array({ Value("a"), 2 }) } });
    struct Case {
        const char* key;
        Value value;
    };
    // The rows favour values whose kind is easily lost in text: 2.0 must come back as Double and
    // not Int, 5u as UInt, and empty data as data rather than an empty string. The largest
    // unsigned value does not fit a signed 64-bit integer and would lose digits as a double.
    const Case cases[] = {
        { "flag", Value(true) },
        { "count", Value(42) },
        { "negative", Value(-7) },
        { "whole double", Value(2.0) },
        { "fraction", Value(0.1) },
        { "small unsigned", Value(5u) },
        { "large unsigned", Value(std::numeric_limits<unsigned long long>::max()) },
        { "text", Value("héllo \"quoted\"\n") },
        { "date", Value(platform::Date { 1341064800.25 }) },
        { "data", Value::data(std::vector<uint8_t> { 0, 0x7f, 0xff }) },
        { "empty data", Value::data(std::vector<uint8_t> {}) },
        { "list", Value::array({ Value(1), Value(platform::Date { 3 }), Value::array({}) }) },
        { "settings", nested },
        // Dictionaries that look like the file's own markers stay plain dictionaries.
        { "looks like a date", Value::dictionary({ { "$date", 5 } }) },
        { "looks like a wrapper", Value::dictionary({ { "$dict", Value::dictionary({ { "$uint", 1 } }) } }) },
        { "empty dictionary", Value::dictionary() },
    };
    {
        // This reference ends with the block, so the values checked below cannot come from the
        // instance that wrote them.
        Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
        for (const Case& c : cases)
            defaults->setObject_forKey(c.value, c.key);
        ASSERT_TRUE(defaults->synchronize());
    }
    Ref<UserDefaults> defaults = reloaded();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Value read = defaults->objectForKey(c.key);
        // The type is checked apart from the value because numbers of different kinds compare
        // equal: Value(2) == Value(2.0) would hide a changed kind.
        EXPECT_EQ(read.type(), c.value.type());
        EXPECT_EQ(read, c.value) << read.description();
    }
    EXPECT_EQ(defaults->objectForKey("settings")["tags"][1].type(), Value::Type::Int);
    EXPECT_EQ(defaults->objectForKey("list")[1].type(), Value::Type::Date);
    // The keys are all different, so an equal count shows that no entry was dropped and no marker
    // leaked out as an entry.
    EXPECT_EQ(defaults->dictionaryRepresentation().size(), std::size(cases));
}

TEST_F(Foundation_UserDefaults, TypedAccessorsStoreTheirKindAndReadWithConversions)
{
    Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
    // Five billion does not fit 32 bits, so any narrowing on the way to the file or back would
    // show.
    defaults->setInteger_forKey(5000000000LL, "user_id");
    defaults->setBool_forKey(true, "locSvcEnabled");
    defaults->setDouble_forKey(1341064800.5, "inactiveTime");
    // 0.25 is exact in binary, so the trip from float to the stored Double and back can be
    // compared with plain equality.
    defaults->setFloat_forKey(0.25f, "volume");
    defaults->setObject_forKey(Value("YES"), "disable_tutorials");
    defaults->setObject_forKey(Value("12"), "text number");
    ASSERT_TRUE(defaults->synchronize());

    // From here the kinds come from the file and not from the setters.
    defaults = reloaded();
    EXPECT_EQ(defaults->objectForKey("user_id").type(), Value::Type::Int);
    EXPECT_EQ(defaults->integerForKey("user_id"), 5000000000LL);
    EXPECT_EQ(defaults->stringForKey("user_id"), "5000000000");
    EXPECT_EQ(defaults->objectForKey("locSvcEnabled").type(), Value::Type::Bool);
    EXPECT_TRUE(defaults->boolForKey("locSvcEnabled"));
    EXPECT_EQ(defaults->stringForKey("locSvcEnabled"), "1");
    EXPECT_EQ(defaults->doubleForKey("inactiveTime"), 1341064800.5);
    EXPECT_EQ(defaults->floatForKey("volume"), 0.25f);
    EXPECT_EQ(defaults->objectForKey("volume").type(), Value::Type::Double);
    EXPECT_TRUE(defaults->boolForKey("disable_tutorials"));
    EXPECT_EQ(defaults->integerForKey("text number"), 12);
    // Missing keys read as nothing.
    EXPECT_TRUE(defaults->objectForKey("missing").isNull());
    EXPECT_EQ(defaults->stringForKey("missing"), "");
    EXPECT_EQ(defaults->integerForKey("missing"), 0);
    EXPECT_FALSE(defaults->boolForKey("missing"));
    EXPECT_EQ(defaults->doubleForKey("missing"), 0.0);
}

TEST_F(Foundation_UserDefaults, WritesWaitForSynchronizeAndGoToAnOwnerOnlyFile)
{
    Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
    const std::string path = UserDefaults::preferencesFilePath();
    EXPECT_EQ(defaults->filePath(), path);
    defaults->setBool_forKey(true, "showIntroMovie");
    defaults->setInteger_forKey(3, "count");
    EXPECT_FALSE(fs::exists(path)); // coalesced: nothing written yet

    ASSERT_TRUE(defaults->synchronize());
    ASSERT_TRUE(fs::exists(path));
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps all permission bits with the setuid, setgid and sticky bits, so 0600 means
    // read and write for the owner and nothing else.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // A listing of exactly one name also shows that writing left no temporary file behind.
    EXPECT_EQ(preferencesListing(), std::vector<std::string> { fs::path(path).filename().string() });

    // Nothing pending: synchronize does not touch the file.
    fs::remove(path);
    // The removed file acts as a probe: a needless write would bring it back.
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(Foundation_UserDefaults, PendingChangesAreWrittenWhenTheDefaultsGoAway)
{
    UserDefaults::standardUserDefaults()->setObject_forKey(Value("b"), "a");
    // No synchronize was called, so the value can reach the new instance only if the old one is
    // saved as the reset drops it.
    EXPECT_EQ(reloaded()->stringForKey("a"), "b");

    // An instance of its own writes when its last reference goes.
    const std::string path = (m_root / "own.json").string();
    // The temporary Ref dies at the end of this statement, so the file must be complete before the
    // next line opens it.
    makeRef<UserDefaults>(path)->setInteger_forKey(9, "n");
    EXPECT_EQ(makeRef<UserDefaults>(path)->integerForKey("n"), 9);
}

TEST_F(Foundation_UserDefaults, DamagedFileIsSetAsideAndDefaultsStartEmpty)
{
    // Four kinds of damage: text cut off in the middle, valid JSON whose top level is not an
    // object, an empty file, and raw bytes. The last one gives its length because a zero byte
    // would otherwise end the string.
    const std::string contents[] = { "{\"settings\": {\"music\": tru", "[1, 2]", "", std::string("\0\xff\x01", 3) };
    for (const std::string& damaged : contents) {
        SCOPED_TRACE(damaged);
        // The instance left from the previous round goes before the folder does, so it can neither
        // write into the new round nor be handed out again.
        UserDefaults::resetStandardUserDefaults();
        fs::remove_all(m_root);
        const std::string path = UserDefaults::preferencesFilePath();
        ASSERT_TRUE(platform::writeFileAtomically(path, damaged));

        Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults->dictionaryRepresentation().size(), 0u);
        // Starting empty is not silent: the failed load stays readable here.
        ASSERT_FALSE(defaults->lastOutcome());
        EXPECT_FALSE(fs::exists(path));
        std::vector<std::string> names = preferencesListing();
        ASSERT_EQ(names.size(), 1u);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check. The rest of the name is left open.
        EXPECT_EQ(names[0].rfind("UserDefaults.json.damaged-", 0), 0u) << names[0];
        // The damaged bytes are kept, untouched, for a person to look at.
        EXPECT_EQ(*platform::readTextFile(m_root / "Library" / "Preferences" / names[0]), damaged);

        // The defaults work on and save a fresh file beside the set-aside one.
        defaults->setBool_forKey(true, "fresh");
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_TRUE(reloaded()->boolForKey("fresh"));
    }
}

// Running out of memory while reading the file says nothing of it: it is not set aside,
// and the defaults that started without it never write over it.
TEST_F(Foundation_UserDefaults, AFileReadWithoutEnoughMemoryIsKeptAndNotWrittenOver)
{
    Ref<UserDefaults> first = UserDefaults::standardUserDefaults();
    first->setBool_forKey(true, "kept");
    ASSERT_TRUE(first->synchronize());
    const std::string path = UserDefaults::preferencesFilePath();
    const std::string saved = platform::readTextFile(path).value();

    // One byte less than the saved text is just too little to read it. The limit is not tied to an
    // instance, so it is lifted right after the reload, before anything else is parsed.
    platform::detail::limitJSONTextsForTesting(saved.size() - 1);
    Ref<UserDefaults> starved = reloaded();
    platform::detail::limitJSONTextsForTesting(SIZE_MAX);
    EXPECT_FALSE(starved->boolForKey("kept"));
    ASSERT_FALSE(starved->lastOutcome());
    starved->setBool_forKey(true, "changed");
    // Saving has to be refused: this instance lacks "kept", and writing its contents would erase
    // that entry from a file that is still good.
    EXPECT_FALSE(starved->synchronize());
    EXPECT_EQ(platform::readTextFile(path).value(), saved);
    EXPECT_EQ(preferencesListing(), std::vector<std::string> { "UserDefaults.json" });

    // With the limit lifted the same bytes load normally, which shows that the earlier failure lay
    // in the memory and not in the file.
    EXPECT_TRUE(reloaded()->boolForKey("kept"));
}

TEST_F(Foundation_UserDefaults, RemovedKeysStayRemovedAfterAReload)
{
    Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
    defaults->setObject_forKey(Value("x"), "apnsUserInfo");
    defaults->setObject_forKey(Value(1), "inactiveTime");
    defaults->setObject_forKey(Value(2), "keep");
    ASSERT_TRUE(defaults->synchronize());

    defaults = reloaded();
    defaults->removeObjectForKey("apnsUserInfo");
    defaults->setObject_forKey(Value(), "inactiveTime"); // storing nothing removes the entry
    // Removing an absent key must do no harm, neither here nor to the save that follows.
    defaults->removeObjectForKey("never there");
    ASSERT_TRUE(defaults->synchronize());

    defaults = reloaded();
    EXPECT_FALSE(defaults->dictionaryRepresentation().contains("apnsUserInfo"));
    EXPECT_FALSE(defaults->dictionaryRepresentation().contains("inactiveTime"));
    EXPECT_EQ(defaults->dictionaryRepresentation().keys(), std::vector<std::string> { "keep" });
}

TEST_F(Foundation_UserDefaults, FailedWriteKeepsChangesPendingUntilAWriteSucceeds)
{
    // A file standing where the folder should be makes every write fail.
    const fs::path blocker = m_root / "blocked";
    // SetUp removes the root without making it again, so it is created before the blocking file is
    // put there.
    fs::create_directories(m_root);
    ASSERT_TRUE(platform::writeFileAtomically(blocker, std::string_view("not a folder")));
    const std::string path = (blocker / "prefs.json").string();
    {
        Ref<UserDefaults> defaults = makeRef<UserDefaults>(path);
        defaults->setInteger_forKey(7, "level");
        EXPECT_FALSE(defaults->synchronize());
        ASSERT_FALSE(defaults->lastOutcome());
        EXPECT_EQ(defaults->lastOutcome().error().domain, "FileErrorDomain");

        // Nothing is set again between the two calls, so the second can save level 7 only if the
        // failed write left the change pending.
        fs::remove(blocker);
        EXPECT_TRUE(defaults->synchronize());
    }
    EXPECT_EQ(makeRef<UserDefaults>(path)->integerForKey("level"), 7);
}

TEST_F(Foundation_UserDefaults, ObjectsCannotBeStored)
{
    Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
    Ref<platform::Object> object = makeRef<platform::Object>();
    EXPECT_THROW(defaults->setObject_forKey(Value(object), "node"), platform::AssertionFailedException);
    // The check has to look inside containers: the object here is the second item of an array.
    EXPECT_THROW(defaults->setObject_forKey(Value::array({ Value(1), Value(object) }), "nodes"),
        platform::AssertionFailedException);
    // The throw must come before anything is stored, so neither key may exist afterwards.
    EXPECT_TRUE(defaults->objectForKey("node").isNull());
    EXPECT_TRUE(defaults->objectForKey("nodes").isNull());
}

TEST_F(Foundation_UserDefaults, ConcurrentWritersAndSynchronizeLoseNothing)
{
    Ref<UserDefaults> defaults = UserDefaults::standardUserDefaults();
    constexpr int threads = 4;
    constexpr int perThread = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&defaults, t] {
            for (int i = 0; i < perThread; ++i) {
                std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                // The factor 1000 is larger than `perThread`, so each thread's values stay
                // distinct: thread 3 writes 3000 to 3049. Keys carry the thread number too, so no
                // two threads touch the same one and the read below must see this write at once.
                defaults->setInteger_forKey(t * 1000 + i, key);
                EXPECT_EQ(defaults->integerForKey(key), t * 1000 + i);
                // Saves happen at i = 0, 10, 20, 30 and 40, in the middle of the other threads'
                // writes. Keys 41 to 49 follow a thread's own last save and may still be pending
                // when it ends.
                if (i % 10 == 0)
                    defaults->synchronize();
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    // `defaults` still holds the old instance while `reloaded` runs, so writing the pending keys
    // cannot wait for its last reference to go. The reset itself has to save them for all 4 * 50 =
    // 200 to arrive.
    defaults = reloaded();
    EXPECT_EQ(defaults->dictionaryRepresentation().size(), size_t(threads * perThread));
    EXPECT_EQ(defaults->integerForKey("k3-49"), 3049);
}
