/*
 * Checks the keychain from outside: items go in through add, come back through copyMatching, and
 * change or vanish through update and deleteMatching, with the returned status compared at each
 * step. The fixture points the data root at a temporary folder and clears injected failures, so a
 * case starts with an empty store. Its helpers build the item and query dictionaries that the
 * cases then adjust. Some cases also look below the interface, at the folders, permissions and
 * bytes of the items.plist files, because those files are what other processes share.
 */
#include "platform/foundation/Keychain.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Keychain;
using platform::Value;

namespace {

// A group other than the application's own. The name is used unchanged as a folder name, so its
// items end up under SharedKeychains/ in a folder called exactly this.
constexpr const char* kSharedGroup = "QV4LRX7T2M.org.example.SharedKeychain";

// Each case has a data root of its own; the shared keychain folder is then inside it.
class Foundation_Keychain : public ::testing::Test {
protected:
    // The initialisers depend on the declaration order of the members: the folder must exist
    // before its path is taken, and m_home receives a pointer to m_rootString. The null pointer
    // leaves the shared folder unconfigured, which puts it below the data root.
    Foundation_Keychain()
        : m_root("keychain")
        , m_rootString(m_root.string())
        , m_home("QUILLVALE_HOME", &m_rootString)
        , m_shared("QUILLVALE_SHARED_KEYCHAIN", nullptr)
    {
        // Runs after the settings are in place. A failure injected by an earlier case in the same
        // process would otherwise still be answered here.
        Keychain::reset();
    }
    // The body of a destructor runs before the members are destroyed, so this reset happens while
    // the settings and the temporary folder still exist.
    ~Foundation_Keychain() override { Keychain::reset(); }

    // Builds a generic password. The group and the data are optional parts: a null group or an
    // empty data string leaves its key out of the dictionary altogether, which is what lets
    // query() start from the same function.
    static Value password(const std::string& account, const std::string& data = "secret", const char* group = nullptr,
        const std::string& service = "svc")
    {
        Value item = Value::dictionary({
            { Keychain::kClass, Value(Keychain::kClassGenericPassword) },
            { Keychain::kAccount, Value(account) },
            { Keychain::kService, Value(service) },
        });
        // An item without this key is stored in the application's own group.
        if (group)
            item.set(Keychain::kAccessGroup, Value(group));
        // Empty text means no value key, not a value of zero bytes. Queries rely on this, since a
        // query that carries a value is refused with errSecParam.
        if (!data.empty())
            item.set(Keychain::kValueData, Value::data(data.data(), data.size()));
        return item;
    }

    // Selects by class, account and service, and by group if one is given. The two flags choose
    // the shape of the result: data alone gives the bare bytes, data with attributes gives a
    // dictionary holding the bytes under kValueData. The cases pass data = false for update and
    // deleteMatching, which return no item.
    static Value query(
        const std::string& account, const char* group = nullptr, bool data = true, bool attributes = false)
    {
        Value q = password(account, "", group);
        if (data)
            q.set(Keychain::kReturnData, Value(true));
        if (attributes)
            q.set(Keychain::kReturnAttributes, Value(true));
        return q;
    }

    // Expects a value of the data kind. The text is built from the byte range and not from a C
    // string, so a zero byte would not cut it short.
    static std::string dataText(const Value& data)
    {
        return std::string(data.dataValue().begin(), data.dataValue().end());
    }

    // Declared first and therefore destroyed last, after the settings that lead into it.
    testsupport::TemporaryFolder m_root;
    std::string m_rootString;
    testsupport::ScopedPathsSetting m_home;
    testsupport::ScopedPathsSetting m_shared;
};

// Masks the result down to the permission bits, so comparing it with owner_all also proves that
// group and others have no access.
fs::perms permissionsOf(const fs::path& path)
{
    return fs::status(path).permissions() & fs::perms::mask;
}

} // namespace

// Follows two passwords through their whole life. Within a group an item is identified by account
// and service together, and the value plays no part in that.
TEST_F(Foundation_Keychain, GenericPasswordsAreAddedFoundUpdatedAndDeleted)
{
    ASSERT_EQ(Keychain::add(password("alice", "one")), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::add(password("bob", "two")), Keychain::errSecSuccess);
    // A duplicate is refused and does not overwrite: the read below still returns "one", not
    // "again".
    EXPECT_EQ(Keychain::add(password("alice", "again")), Keychain::errSecDuplicateItem);
    // Same account in another service is another item.
    EXPECT_EQ(Keychain::add(password("alice", "three", nullptr, "other")), Keychain::errSecSuccess);

    Value found;
    // With kReturnData alone the result is the data itself, not a dictionary around it.
    ASSERT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found), "one");

    // Asking for attributes as well turns the result into a dictionary. It includes things the
    // caller did not supply when adding, namely the access group and the creation date.
    ASSERT_EQ(Keychain::copyMatching(query("alice", nullptr, true, true), &found), Keychain::errSecSuccess);
    EXPECT_EQ(found[Keychain::kClass].stringValue(), Keychain::kClassGenericPassword);
    EXPECT_EQ(found[Keychain::kAccessGroup].stringValue(), Keychain::applicationAccessGroup());
    EXPECT_TRUE(found[Keychain::kCreationDate].isDate());
    EXPECT_EQ(dataText(found[Keychain::kValueData]), "one");

    // With attributes alone the secret must stay out of the result.
    ASSERT_EQ(Keychain::copyMatching(query("alice", nullptr, false, true), &found), Keychain::errSecSuccess);
    EXPECT_FALSE(found.contains(Keychain::kValueData));

    // Leaving the account out matches all accounts of the service. Three items are stored, but the
    // one in "other" does not match, so the result is a list of two: alice, then bob, in the order
    // they were added.
    Value everyone = Value::dictionary(
        { { Keychain::kClass, Value(Keychain::kClassGenericPassword) }, { Keychain::kService, Value("svc") },
            { Keychain::kMatchLimit, Value(Keychain::kMatchLimitAll) }, { Keychain::kReturnData, Value(true) } });
    ASSERT_EQ(Keychain::copyMatching(everyone, &found), Keychain::errSecSuccess);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(dataText(found[1]), "two");

    // An update names just the attributes to change. The value goes from "one" to "uno" and a
    // label appears, while the account and service stay, so the same query finds the item
    // afterwards.
    Value changes
        = Value::dictionary({ { Keychain::kValueData, Value::data("uno", 3) }, { Keychain::kLabel, Value("A") } });
    ASSERT_EQ(Keychain::update(query("alice", nullptr, false), changes), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::copyMatching(query("alice", nullptr, true, true), &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found[Keychain::kValueData]), "uno");
    EXPECT_EQ(found[Keychain::kLabel].stringValue(), "A");

    ASSERT_EQ(Keychain::deleteMatching(query("alice", nullptr, false)), Keychain::errSecSuccess);
    // A failed lookup also clears the output. The dictionary left in `found` by the previous read
    // must not survive as if it were an answer.
    EXPECT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecItemNotFound);
    EXPECT_TRUE(found.isNull());
    EXPECT_EQ(Keychain::copyMatching(query("bob"), &found), Keychain::errSecSuccess);
}

// Key items are identified by another pair of attributes than passwords: the label and the
// application label. Sharing one of the two is allowed, sharing both is a duplicate.
TEST_F(Foundation_Keychain, KeyItemsAreOnePerLabelAndApplicationLabel)
{
    // A null data pointer leaves the value out, so the same lambda makes both items to add and the
    // query further down.
    auto key = [](const char* label, const char* app, const char* data) {
        Value item = Value::dictionary({ { Keychain::kClass, Value(Keychain::kClassKey) },
            { Keychain::kLabel, Value(label) }, { Keychain::kApplicationLabel, Value(app) } });
        if (data)
            item.set(Keychain::kValueData, Value::data(data, std::strlen(data)));
        return item;
    };
    ASSERT_EQ(Keychain::add(key("login", "quill_vale", "a")), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::add(key("login", "other_game", "b")), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::add(key("token", "quill_vale", "c")), Keychain::errSecSuccess);
    EXPECT_EQ(Keychain::add(key("login", "quill_vale", "d")), Keychain::errSecDuplicateItem);
    // A generic password with the same label is another class of item.
    Value generic = password("login");
    generic.set(Keychain::kLabel, Value("login"));
    EXPECT_EQ(Keychain::add(generic), Keychain::errSecSuccess);

    // Both "login" keys fit the label, so the application label has to decide: "other_game" must
    // give "b" and not "a".
    Value q = key("login", "other_game", nullptr);
    q.set(Keychain::kReturnData, Value(true));
    Value found;
    ASSERT_EQ(Keychain::copyMatching(q, &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found), "b");
}

// Goes through requests that must be refused and checks the status of each. Malformed requests
// give errSecParam even where another status would fit too: the unknown attribute is added for
// alice, who already exists, and the answer is still not errSecDuplicateItem.
TEST_F(Foundation_Keychain, MalformedRequestsAndMissingItemsHaveTheirStatus)
{
    // The one item that is really stored. The final count of this case depends on no other add
    // succeeding.
    ASSERT_EQ(Keychain::add(password("alice")), Keychain::errSecSuccess);
    Value noClass = password("alice");
    noClass.remove(Keychain::kClass);
    Value unknownClass = password("alice");
    unknownClass.set(Keychain::kClass, Value("certificate"));
    Value unknownAttribute = password("alice");
    unknownAttribute.set("colour", Value("red"));
    Value numberAttribute = password("alice");
    numberAttribute.set(Keychain::kAccount, Value(7));
    // Uses an account that is not stored yet, so a duplicate cannot be the reason for the refusal.
    Value keyAttributeOnPassword = password("carol");
    keyAttributeOnPassword.set(Keychain::kApplicationLabel, Value("app"));
    Value badLimit = query("alice");
    badLimit.set(Keychain::kMatchLimit, Value("two"));
    Value textData = password("carol");
    textData.set(Keychain::kValueData, Value("not data"));
    Value dataInQuery = query("alice");
    dataInQuery.set(Keychain::kValueData, Value::data("x", 1));

    // Holds a status that has already been returned, not a request still to be made.
    struct Case {
        const char* name;
        Keychain::Status status;
        Keychain::Status expected;
    };
    Value ignored;
    // The requests run here, while the array is being filled, and a braced list is evaluated from
    // first to last. The loop below merely compares results. A request added to the table
    // therefore acts on the same store as those after it.
    const Case cases[] = {
        { "query that is not a dictionary", Keychain::copyMatching(Value("alice"), &ignored), Keychain::errSecParam },
        { "no class", Keychain::copyMatching(noClass, &ignored), Keychain::errSecParam },
        { "unknown class", Keychain::add(unknownClass), Keychain::errSecParam },
        { "unknown attribute", Keychain::add(unknownAttribute), Keychain::errSecParam },
        { "number as account", Keychain::copyMatching(numberAttribute, &ignored), Keychain::errSecParam },
        { "key attribute on a password", Keychain::add(keyAttributeOnPassword), Keychain::errSecParam },
        { "group that would leave its folder", Keychain::add(password("carol", "x", "../escape")),
            Keychain::errSecParam },
        { "group starting with a point", Keychain::copyMatching(query("alice", ".hidden"), &ignored),
            Keychain::errSecParam },
        { "match limit of two", Keychain::copyMatching(badLimit, &ignored), Keychain::errSecParam },
        { "value that is not data", Keychain::add(textData), Keychain::errSecParam },
        { "value in a query", Keychain::copyMatching(dataInQuery, &ignored), Keychain::errSecParam },
        { "class changed by an update",
            Keychain::update(query("alice", nullptr, false), Value::dictionary({ { Keychain::kClass, Value("key") } })),
            Keychain::errSecParam },
        { "return option in an update",
            Keychain::update(
                query("alice", nullptr, false), Value::dictionary({ { Keychain::kReturnData, Value(true) } })),
            Keychain::errSecParam },
        { "reading a missing item", Keychain::copyMatching(query("nobody"), &ignored), Keychain::errSecItemNotFound },
        { "updating a missing item",
            Keychain::update(query("nobody", nullptr, false), Value::dictionary({ { Keychain::kLabel, Value("x") } })),
            Keychain::errSecItemNotFound },
        { "deleting a missing item", Keychain::deleteMatching(query("nobody", nullptr, false)),
            Keychain::errSecItemNotFound },
        { "missing in an existing but other group", Keychain::copyMatching(query("alice", kSharedGroup), &ignored),
            Keychain::errSecItemNotFound },
        { "adding a duplicate", Keychain::add(password("alice")), Keychain::errSecDuplicateItem },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, c.expected);
    }
    // The numbers themselves are part of the contract. They are the values these names have in
    // Apple's Security framework, so code that compares or logs plain numbers keeps working.
    EXPECT_EQ(Keychain::errSecSuccess, 0);
    EXPECT_EQ(Keychain::errSecParam, -50);
    EXPECT_EQ(Keychain::errSecDuplicateItem, -25299);
    EXPECT_EQ(Keychain::errSecItemNotFound, -25300);
    EXPECT_EQ(Keychain::errSecInteractionNotAllowed, -25308);
    EXPECT_EQ(Keychain::errSecDecode, -26275);
    // The refused requests stored nothing.
    Value all = Value::dictionary({ { Keychain::kClass, Value(Keychain::kClassGenericPassword) },
        { Keychain::kMatchLimit, Value(Keychain::kMatchLimitAll) }, { Keychain::kReturnAttributes, Value(true) } });
    // The query names no account, service or group, so a stray carol or a second alice would raise
    // the count above one.
    ASSERT_EQ(Keychain::copyMatching(all, &ignored), Keychain::errSecSuccess);
    EXPECT_EQ(ignored.size(), 1u);
}

// Pins down the layout on disk: one folder per group, one items.plist in it, with own and shared
// groups under different parents.
TEST_F(Foundation_Keychain, GroupsLiveInOwnerOnlyFilesOfTheirFolder)
{
    ASSERT_EQ(Keychain::add(password("mine")), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::add(password("ours", "x", kSharedGroup)), Keychain::errSecSuccess);

    fs::path own = m_root / "Library" / "Keychains" / Keychain::applicationAccessGroup();
    fs::path shared = m_root / "Library" / "SharedKeychains" / kSharedGroup;
    EXPECT_EQ(fs::path(Keychain::directoryForAccessGroup(Keychain::applicationAccessGroup())), own);
    EXPECT_EQ(fs::path(Keychain::directoryForAccessGroup(kSharedGroup)), shared);
    for (const fs::path& folder : { own, shared }) {
        SCOPED_TRACE(folder.string());
        ASSERT_TRUE(fs::exists(folder / "items.plist"));
        // The folder has mode 0700 and the file 0600. The comparison is exact, so an extra read
        // bit for the group would fail it as well.
        EXPECT_EQ(permissionsOf(folder), fs::perms::owner_all);
        EXPECT_EQ(permissionsOf(folder / "items.plist"), fs::perms::owner_read | fs::perms::owner_write);
        // The file is a binary property list of the group's items.
        auto file = platform::valueFromBinaryPropertyList(*platform::readFile(folder / "items.plist"));
        ASSERT_TRUE(file.hasValue());
        // Two items were added in total, and one in each file shows that they were split by group.
        EXPECT_EQ(file->get("items").size(), 1u);
    }

    // A query without a group searches the application's group and the shared ones;
    // one with a group searches only that group.
    Value found;
    EXPECT_EQ(Keychain::copyMatching(query("ours"), &found), Keychain::errSecSuccess);
    EXPECT_EQ(Keychain::copyMatching(query("mine", kSharedGroup), &found), Keychain::errSecItemNotFound);
    EXPECT_EQ(Keychain::copyMatching(query("mine", Keychain::applicationAccessGroup().c_str()), &found),
        Keychain::errSecSuccess);

    // The setting moves the shared folder.
    std::string elsewhere = (m_root / "elsewhere").string();
    testsupport::ScopedPathsSetting configured("QUILLVALE_SHARED_KEYCHAIN", &elsewhere);
    // The folder is worked out again when asked for, so a changed setting takes effect without a
    // reset.
    EXPECT_EQ(Keychain::sharedKeychainDirectory(), elsewhere);
    // The item still lies in the old folder, but that folder is no longer searched. For the same
    // reason the add that follows succeeds and is not a duplicate.
    EXPECT_EQ(Keychain::copyMatching(query("ours"), &found), Keychain::errSecItemNotFound);
    ASSERT_EQ(Keychain::add(password("ours", "y", kSharedGroup)), Keychain::errSecSuccess);
    EXPECT_TRUE(fs::exists(fs::path(elsewhere) / kSharedGroup / "items.plist"));
}

// Plays two applications in one process by changing the data root halfway through.
TEST_F(Foundation_Keychain, AnotherApplicationSeesTheSharedGroupButNotTheOwnOne)
{
    // The shared folder is set explicitly because its default lies inside the data root. It would
    // otherwise move along with the root, and the second application would look in a folder of its
    // own.
    std::string shared = (m_root / "maker-shared").string();
    testsupport::ScopedPathsSetting sharedSetting("QUILLVALE_SHARED_KEYCHAIN", &shared);
    ASSERT_EQ(Keychain::add(password("device", "6F1C", kSharedGroup)), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::add(password("private", "mine")), Keychain::errSecSuccess);

    std::string otherRoot = (m_root / "other-app").string();
    testsupport::ScopedPathsSetting otherApplication("QUILLVALE_HOME", &otherRoot);
    Value found;
    ASSERT_EQ(Keychain::copyMatching(query("device", kSharedGroup), &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found), "6F1C");
    // This query names no group, so it covers the second application's own group and the shared
    // ones. The item in the first application's group must not show up in either.
    EXPECT_EQ(Keychain::copyMatching(query("private"), &found), Keychain::errSecItemNotFound);
}

// An update can change the attributes that identify an item, including its group, so it has to
// respect the same uniqueness rule as an add.
TEST_F(Foundation_Keychain, UpdatesMoveItemsBetweenGroupsAndRefuseCollisions)
{
    ASSERT_EQ(Keychain::add(password("alice", "a")), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::add(password("bob", "b")), Keychain::errSecSuccess);

    // Renaming bob to alice would make two items of one key: nothing changes.
    Value rename = Value::dictionary({ { Keychain::kAccount, Value("alice") } });
    EXPECT_EQ(Keychain::update(query("bob", nullptr, false), rename), Keychain::errSecDuplicateItem);
    Value found;
    ASSERT_EQ(Keychain::copyMatching(query("bob"), &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found), "b");

    // Changing the group means changing the file that holds the item. It must be gone from the old
    // group and complete in the new one, with its value carried over although the update did not
    // mention it.
    Value move = Value::dictionary({ { Keychain::kAccessGroup, Value(kSharedGroup) } });
    ASSERT_EQ(Keychain::update(query("bob", nullptr, false), move), Keychain::errSecSuccess);
    EXPECT_EQ(Keychain::copyMatching(query("bob", Keychain::applicationAccessGroup().c_str()), &found),
        Keychain::errSecItemNotFound);
    ASSERT_EQ(Keychain::copyMatching(query("bob", kSharedGroup, true, true), &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found[Keychain::kValueData]), "b");
    EXPECT_EQ(found[Keychain::kAccessGroup].stringValue(), kSharedGroup);
}

TEST_F(Foundation_Keychain, InjectedFailuresStopTheOperationBeforeAnyFile)
{
    ASSERT_EQ(Keychain::add(password("alice", "a")), Keychain::errSecSuccess);
    fs::path file = fs::path(Keychain::directoryForAccessGroup(Keychain::applicationAccessGroup())) / "items.plist";
    // The raw bytes are kept, so that even a rewrite with the same items but different bytes would
    // be noticed.
    auto before = platform::readFile(file);

    // The four operations get four different statuses, which shows that each one answers with its
    // own and not with the last one set.
    Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
    Keychain::setFailureInjection(Keychain::Operation::Add, Keychain::errSecAllocate);
    Keychain::setFailureInjection(Keychain::Operation::Update, Keychain::errSecNotAvailable);
    Keychain::setFailureInjection(Keychain::Operation::Delete, Keychain::errSecAuthFailed);
    // Starts with a value so that the null check proves the output is cleared on an injected
    // failure too.
    Value found = Value("stale");
    EXPECT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecInteractionNotAllowed);
    EXPECT_TRUE(found.isNull());
    EXPECT_EQ(Keychain::add(password("bob")), Keychain::errSecAllocate);
    EXPECT_EQ(Keychain::update(query("alice", nullptr, false), Value::dictionary({ { Keychain::kLabel, Value("x") } })),
        Keychain::errSecNotAvailable);
    EXPECT_EQ(Keychain::deleteMatching(query("alice", nullptr, false)), Keychain::errSecAuthFailed);
    EXPECT_EQ(*platform::readFile(file), *before);

    // One operation can be let through again on its own.
    Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecSuccess);
    EXPECT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecSuccess);
    EXPECT_EQ(Keychain::add(password("bob")), Keychain::errSecAllocate);
    Keychain::reset();
    // Success here, and not errSecDuplicateItem, also shows that the two refused adds of bob
    // stored nothing.
    EXPECT_EQ(Keychain::add(password("bob")), Keychain::errSecSuccess);
}

// Damage must cost the items of one file at most and must not block the group. The unreadable
// bytes are kept beside the file for inspection.
TEST_F(Foundation_Keychain, ADamagedFileIsSetAsideAndItsGroupStartsOver)
{
    ASSERT_EQ(Keychain::add(password("alice", "a")), Keychain::errSecSuccess);
    fs::path file = fs::path(Keychain::directoryForAccessGroup(Keychain::applicationAccessGroup())) / "items.plist";
    // Begins with the signature of a binary property list, so a check of the first bytes alone
    // would not detect the damage.
    const std::string damaged = "bplist00 this is not what the keychain wrote";
    ASSERT_TRUE(platform::writeFileAtomically(file, damaged).hasValue());

    Value found;
    // The lookup itself moves the file aside, and the caller sees an empty group instead of a
    // decoding error.
    EXPECT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecItemNotFound);
    fs::path aside = file;
    // Appends to the file name without a separator, giving items.plist.damaged-1. The operator /=
    // would name a file inside a folder instead.
    aside += ".damaged-1";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(*platform::readTextFile(aside), damaged);
    ASSERT_EQ(Keychain::add(password("alice", "restored")), Keychain::errSecSuccess);
    ASSERT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecSuccess);
    EXPECT_EQ(dataText(found), "restored");

    // A second damaged file gets its own copy; the first one kept stays as it was.
    const std::string damagedAgain = "bplist00 damaged a second time";
    // Replaces the healthy file written by the "restored" add, so there is something new to set
    // aside while damaged-1 is already taken.
    ASSERT_TRUE(platform::writeFileAtomically(file, damagedAgain).hasValue());
    EXPECT_EQ(Keychain::copyMatching(query("alice"), &found), Keychain::errSecItemNotFound);
    EXPECT_EQ(*platform::readTextFile(aside), damaged);
    fs::path secondAside = file;
    secondAside += ".damaged-2";
    EXPECT_EQ(*platform::readTextFile(secondAside), damagedAgain);
}

// An add has to read the group's file, extend it and write it back. If two writers did that at
// once without excluding each other, the later write would drop the earlier item, and the count at
// the end would be too low.
TEST_F(Foundation_Keychain, WritersInSeveralThreadsAndProcessesLoseNothing)
{
    constexpr int kPerWriter = 15;
    // Two other processes (another application of the maker, say) and two threads of
    // this one add items to one group at the same time.
    std::vector<pid_t> children;
    // The processes are forked before the threads start. A child gets a copy of the forking thread
    // alone, so a lock held by another thread at that moment would stay locked in the child.
    for (int process = 0; process < 2; ++process) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Expectations that fail in a child would not reach the parent's test result, so
            // failures are counted and passed on as the exit status. At most 15 are possible,
            // which fits the eight bits available. Leaving through _exit skips the fixture's
            // destructor, which belongs to the parent.
            int failures = 0;
            for (int i = 0; i < kPerWriter; ++i)
                failures += Keychain::add(
                                password("p" + std::to_string(process) + "-" + std::to_string(i), "x", kSharedGroup))
                    != Keychain::errSecSuccess;
            ::_exit(failures);
        }
        children.push_back(child);
    }
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 2; ++thread) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs. Prefix, index and counter make the accounts distinct, from p0-0 to t1-14, so a
        // duplicate cannot explain a failed add.
        threads.emplace_back([thread] {
            for (int i = 0; i < kPerWriter; ++i)
                EXPECT_EQ(
                    Keychain::add(password("t" + std::to_string(thread) + "-" + std::to_string(i), "x", kSharedGroup)),
                    Keychain::errSecSuccess);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so WIFEXITED is tested first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Value all = Value::dictionary(
        { { Keychain::kClass, Value(Keychain::kClassGenericPassword) }, { Keychain::kAccessGroup, Value(kSharedGroup) },
            { Keychain::kMatchLimit, Value(Keychain::kMatchLimitAll) }, { Keychain::kReturnAttributes, Value(true) } });
    Value found;
    ASSERT_EQ(Keychain::copyMatching(all, &found), Keychain::errSecSuccess);
    // Two processes and two threads with 15 items each make 60.
    EXPECT_EQ(found.size(), 4u * kPerWriter);
}
