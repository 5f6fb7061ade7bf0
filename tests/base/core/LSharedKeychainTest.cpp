/*
 * Checks that a device keeps one identifier, held in two copies: a shared keychain item on disk
 * and a mirror in the user defaults. The usual path is to call uuid(), damage or remove a copy,
 * call restart() so that nothing is answered from memory, and call uuid() again. Whichever copy is
 * still well formed must win and be written back to the other; a new identifier is made when
 * neither is. Failures injected into the keychain must leave the identifier stable and be reported
 * once.
 */
#include "base/core/LSharedKeychain.h"

#include "KeychainTestCase.h"
#include "support/TraceCapture.h"

#include "base/core/LLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using platform::Keychain;
using platform::Value;

namespace {

class Core_LSharedKeychain : public KeychainTestCase {
protected:
    // Asks for the shared instance on each call instead of keeping a pointer, so that a call after
    // restart() reaches the instance of the new run.
    static std::string uuid() { return LSharedKeychain::sharedKeychain()->lorvexUUID(); }

    static bool isCanonicalUUID(const std::string& text)
    {
        // Upper case only, with version digit 4 and variant digit 8, 9, A or B. regex_match must
        // cover the whole text, so a valid identifier followed by CR/LF is refused. The pattern is
        // static because building a regex is slow and one test matches 200 texts.
        static const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
        return std::regex_match(text, form);
    }

    // The file that holds the keychain copy: tests look for it to see that the item was stored,
    // and delete it to lose that copy alone.
    fs::path sharedItemsFile() const
    {
        return m_root / "Library" / "SharedKeychains" / "QV4LRX7T2M.org.example.SharedKeychain" / "items.plist";
    }

    // Made of a prefix, the service name and the item's identifier; the access group is not part
    // of it.
    static constexpr const char* kMirrorKey = "LKC.org.example.SharedKeychain.lorvex_uuid";
};

} // namespace

TEST_F(Core_LSharedKeychain, AFreshDeviceGetsANewIdentifierThatEveryReaderSees)
{
    std::string first = uuid();
    EXPECT_TRUE(isCanonicalUUID(first)) << first;
    EXPECT_EQ(uuid(), first);
    EXPECT_TRUE(fs::exists(sharedItemsFile()));
    EXPECT_EQ(LSharedKeychain::sharedKeychain()->accessGroup(), "QV4LRX7T2M.org.example.SharedKeychain");

    // A second wrapper opened on the same item reads the same identifier.
    auto item = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
        "lorvex_uuid", std::string("QV4LRX7T2M.org.example.SharedKeychain"), std::string("org.example.SharedKeychain"));
    EXPECT_EQ(item->getValue()["uuid"].stringValue(), first);
    EXPECT_EQ(mirrored(kMirrorKey)["uuid"].stringValue(), first);
    // Finding neither copy on a fresh device is a normal start, not an error to report.
    EXPECT_TRUE(errors().empty());
}

TEST_F(Core_LSharedKeychain, TheIdentifierSurvivesRestartsAndTheLossOfEitherCopy)
{
    std::string first = uuid();
    restart();
    EXPECT_EQ(uuid(), first);

    // Without the mirror (the game's data cleared): the keychain still has it.
    restart();
    fs::remove_all(m_root / "Library" / "Preferences");
    // The folder is deleted behind the running instance, so only a restart makes the next call
    // depend on what is left on disk.
    restart();
    EXPECT_EQ(uuid(), first);
    EXPECT_EQ(mirrored(kMirrorKey)["uuid"].stringValue(), first);

    // Without the keychain item: the mirror has it and puts it back.
    fs::remove(sharedItemsFile());
    restart();
    EXPECT_EQ(uuid(), first);
    EXPECT_TRUE(fs::exists(sharedItemsFile()));
    EXPECT_TRUE(errors().empty());

    // Every device makes its own.
    fs::remove_all(m_root.path());
    // With the whole root gone neither copy is left, which is the one case here where the
    // identifier may change.
    restart();
    EXPECT_NE(uuid(), first);
}

TEST_F(Core_LSharedKeychain, OnlyAWellFormedUUIDIsTheIdentifierADamagedCopyGivesWayToTheOther)
{
    const std::string good = LSharedKeychain::makeUUIDString();
    std::string flipped = good;
    // Position 3 lies in the first hex group, so length and hyphens stay right and only a check of
    // the characters themselves can refuse the text.
    flipped[3] = 'G'; // one bit off an 'F' or an 'E', say: still text, no longer a UUID
    // Every character is a valid hex digit; the length and the missing hyphens are what rule it
    // out.
    const std::string huge(1 << 20, 'A');
    // Keychain and Mirror name the copy that holds the good identifier, and both are checked
    // against the same text. Only New takes another branch below.
    enum class Expect { Keychain, Mirror, New };
    struct Case {
        const char* name;
        Value keychain; // the keychain copy's "uuid"
        Value mirror; // the user-defaults copy's "uuid"
        Expect expect;
    };
    const Case cases[] = {
        { "keychain copy with a flipped bit", Value(flipped), Value(good), Expect::Mirror },
        { "keychain copy holding a path", Value("/etc/passwd"), Value(good), Expect::Mirror },
        { "keychain copy with CR/LF", Value(good + "\r\nX-Injected: yes"), Value(good), Expect::Mirror },
        { "keychain copy of a megabyte", Value(huge), Value(good), Expect::Mirror },
        { "keychain copy of another kind", Value(42), Value(good), Expect::Mirror },
        { "user-defaults copy damaged", Value(good), Value("/etc/passwd"), Expect::Keychain },
        { "both damaged", Value(flipped), Value(huge), Expect::New },
    };
    // The rows share one root, so each must overwrite both copies or it would read what the row
    // before left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Both copies as a damaged device left them.
        LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName("lorvex_uuid",
            std::string("QV4LRX7T2M.org.example.SharedKeychain"), std::string("org.example.SharedKeychain"))
            ->setValue(Value::dictionary({ { "uuid", c.keychain } }));
        // Written after the wrapper's setValue, so that the mirror holds this row's value whatever
        // the wrapper stored there.
        platform::UserDefaults::standardUserDefaults()->setObject_forKey(
            Value::dictionary({ { "uuid", c.mirror } }), kMirrorKey);
        platform::UserDefaults::standardUserDefaults()->synchronize();
        restart();

        std::string identity = uuid();
        if (c.expect == Expect::New) {
            // The message is cut to 80 characters because a wrongly accepted copy could be a
            // megabyte long.
            EXPECT_TRUE(isCanonicalUUID(identity)) << identity.substr(0, 80);
            EXPECT_NE(identity, good);
        } else {
            EXPECT_EQ(identity, good);
        }
        // Both copies hold it now, and the next run reads the same.
        EXPECT_EQ(mirrored(kMirrorKey)["uuid"].stringValue(), identity);
        restart();
        EXPECT_EQ(uuid(), identity);
    }
}

TEST_F(Core_LSharedKeychain, AKeychainThatRefusesReadsServesTheMirrorAndIsReportedOnce)
{
    std::string first = uuid();
    restart();
    // Injected after the first run has stored both copies, so the mirror has an answer when the
    // keychain read fails.
    Keychain::setFailureInjection(Keychain::Operation::CopyMatching, Keychain::errSecInteractionNotAllowed);
    EXPECT_EQ(uuid(), first);
    EXPECT_EQ(uuid(), first);
    // Two calls but one report. The assertion stops the test here, since the next check indexes
    // the list.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].domain,
        "LKeychainItemWrapper:initWithIdentifier(lorvex_uuid,QV4LRX7T2M.org.example.SharedKeychain,"
        "org.example.SharedKeychain) - error (-25308) from SecItemCopyMatching");
    EXPECT_TRUE(LSharedKeychain::sharedKeychain()->item()->isUsingUserDefaultsOnly());
}

TEST_F(Core_LSharedKeychain, AFailingKeychainOnAFreshDeviceStillGivesOneStableIdentifier)
{
    // Must be set before the first uuid(), because that call is the one that adds the item.
    Keychain::setFailureInjection(Keychain::Operation::Add, Keychain::errSecInteractionNotAllowed);
    std::string first = uuid();
    EXPECT_TRUE(isCanonicalUUID(first));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].domain.find("writeToKeychain"), std::string::npos);
    restart();
    Keychain::reset();
    // The mirror kept it, and the keychain gets it now.
    EXPECT_EQ(uuid(), first);
    EXPECT_TRUE(fs::exists(sharedItemsFile()));
}

TEST_F(Core_LSharedKeychain, LogLinesNeverShowTheWholeIdentifier)
{
    // Debug lines of the logger's "Keychain" group, hidden at the default level.
    LLogger::sharedLogger().configureGroup_level("Keychain", LLogLevel::Debug);
    // Capturing starts before the first uuid(), as the lines looked for are written once, during
    // the first use of the instance.
    testsupport::TraceCapture trace;
    std::string id = uuid();
    uuid();
    LLogger::sharedLogger().reset();
    std::vector<std::string> lines = trace.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "D [Keychain] Lorvex UUID: " + id.substr(0, 4) + "\u2026"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                  "D [Keychain] [LSharedKeychain] Using access group: QV4LRX7T2M.org.example.SharedKeychain"),
        1);
    // Four characters may be shown, so the search is for the first eight: a line that gives away
    // the whole first group fails.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(id.substr(0, 8)), std::string::npos) << line;
}

TEST_F(Core_LSharedKeychain, AnotherGameOfTheMakerReadsTheSameIdentifier)
{
    std::string sharedFolder = (m_root / "maker-shared").string();
    testsupport::ScopedPathsSetting shared("QUILLVALE_SHARED_KEYCHAIN", &sharedFolder);
    std::string first = uuid();

    std::string otherRoot = (m_root / "other-game").string();
    testsupport::ScopedPathsSetting otherGame("QUILLVALE_HOME", &otherRoot);
    // The second game has its own home and therefore no mirror yet, so the shared keychain folder
    // is the only place the same identifier can come from.
    restart();
    EXPECT_EQ(uuid(), first);
    EXPECT_TRUE(fs::exists(fs::path(otherRoot) / "Library" / "Preferences"));
}

TEST_F(Core_LSharedKeychain, ConcurrentFirstCallsGetTheOneInstance)
{
    // Sized before the threads start: each thread writes its own element and the vector never
    // reallocates, so no lock is needed. The elements are read only after every join.
    std::vector<const LSharedKeychain*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = LSharedKeychain::sharedKeychain().get(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<const LSharedKeychain*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0], LSharedKeychain::sharedKeychain().get());
}

TEST_F(Core_LSharedKeychain, NewIdentifiersAreRandomVersionFourUUIDs)
{
    std::set<std::string> made;
    for (int i = 0; i < 200; ++i) {
        std::string text = LSharedKeychain::makeUUIDString();
        ASSERT_TRUE(isCanonicalUUID(text)) << text;
        made.insert(text);
    }
    // A set drops duplicates, so 200 entries mean 200 different texts. With 122 random bits in a
    // version 4 UUID, a chance collision is out of the question.
    EXPECT_EQ(made.size(), 200u);
}
