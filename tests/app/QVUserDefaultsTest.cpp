/*
 * Checks how the game's user defaults name, save and read back their values, and how the resource
 * addresses are chosen. The fixture gives each test an empty preferences file, no logged-in user
 * and a clock that stands still. The tests write through the static accessors, then look at the
 * raw keys or at a fresh read of the file. Values kept per user carry the user id in their key, so
 * logging in as someone else changes which entry the same accessor reaches.
 */
#include "game/model/saved/QVUserDefaults.h"
#include "app/QVResources.h"

#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

class App_QVUserDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops any login left by another test, since the user id becomes part of the keys.
        QVUserConnection::resetInstance();
        platform::UserDefaults::resetStandardUserDefaults();
        // The file is removed between two resets: the first lets go of the shared object, and the
        // second makes sure that no values read before the removal remain in use.
        std::remove(platform::UserDefaults::preferencesFilePath().c_str());
        platform::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override { QVUserConnection::resetInstance(); }

    static void logInAs(int64_t userId)
    {
        // The login answer as the server gives it, without a server: only the user id matters here.
        Ref<QVNetworkRequests> api = QVNetworkRequests::instance();
        QVUserConnection::instance()->userDidLoginWithResponse(
            platform::Value::dictionary({ { "userId", userId }, { "session", "s" }, { "serverTime", 1700000000.0 } }));
    }

    static Ref<platform::UserDefaults> defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // Declared before the override that refers to it. Members are destroyed in reverse order, so
    // the override ends while the clock still exists.
    platform::ManualClock m_clock { 0, 1700000000.0 };
    platform::Clock::ScopedOverride m_useClock { m_clock };
};

} // namespace

TEST_F(App_QVUserDefaults, KeysAreTheGameKeysAndPerUserForms)
{
    EXPECT_EQ(QVUserDefaults::gameKey("inactiveTime"), "org.example.quillvale.QV.inactiveTime");
    // Before any login the user id is 0, and the per-user form still carries it.
    EXPECT_EQ(QVUserDefaults::userSpecificKey(QVUserDefaults::gameKey("inactiveTime")),
        "org.example.quillvale.QV.inactiveTime?userId=0");
    QVUserDefaults::setShowIntroMovie(false);
    QVUserDefaults::setLocationServicesEnabled(true);
    QVUserDefaults::setSettingsInfo(platform::Value::dictionary({ { "music", true } }));
    QVUserDefaults::setLoadingImagesInfo(platform::Value::dictionary({ { "loadingImagePath", "a.png" } }));
    QVUserDefaults::setLastServerSynchTime(12.0);
    // The setters that save at once: a fresh read of the file sees them.
    platform::UserDefaults::resetStandardUserDefaults();
    // A separate object on the same path, so these checks see what reached the file and not what
    // the shared object holds in memory.
    platform::UserDefaults fromDisk(platform::UserDefaults::preferencesFilePath());
    EXPECT_TRUE(fromDisk.boolForKey("org.example.quillvale.QV.locSvcEnabled"));
    // The stored value is false, so its type is checked: a false reading alone would not show that
    // the key was written.
    EXPECT_TRUE(fromDisk.objectForKey("org.example.quillvale.QV.showIntroMovie").isBool());
    EXPECT_TRUE(fromDisk.objectForKey("org.example.quillvale.QV.settings")["music"].boolValue());
    EXPECT_EQ(
        fromDisk.objectForKey("org.example.quillvale.QV.loadingImgsInfo")["loadingImagePath"].stringValue(), "a.png");
    EXPECT_EQ(fromDisk.doubleForKey("org.example.quillvale.QV.lastServerSynch"), 12.0);
    EXPECT_FALSE(QVUserDefaults::showIntroMovie());
}

TEST_F(App_QVUserDefaults, TwoUsersKeepTheirOwnValues)
{
    logInAs(41);
    QVUserDefaults::setInactiveTime(1000.5);
    QVUserDefaults::setManualLocation(48.85, 2.35);
    QVUserDefaults::setLastLoginDate(platform::Date { 1600000000 });
    EXPECT_NE(defaults()->objectForKey("org.example.quillvale.QV.inactiveTime?userId=41").doubleValue(), 0);

    // The second user starts with nothing: the first user's entries stay in the store under
    // ?userId=41, and the reads now ask for ?userId=42.
    logInAs(42);
    EXPECT_EQ(QVUserDefaults::inactiveTime(), 0);
    EXPECT_FALSE(QVUserDefaults::haveLastManualLocation());
    EXPECT_EQ(QVUserDefaults::getLastLoginDate(), std::nullopt);
    QVUserDefaults::setInactiveTime(2000);

    // Back to the first user, whose 1000.5 must have survived the 2000 written for the other one.
    logInAs(41);
    EXPECT_EQ(QVUserDefaults::inactiveTime(), 1000.5);
    ASSERT_TRUE(QVUserDefaults::haveLastManualLocation());
    EXPECT_EQ(QVUserDefaults::lastManualLocation(), std::make_pair(48.85, 2.35));
    EXPECT_EQ(QVUserDefaults::getLastLoginDate(), platform::Date { 1600000000 });
    // 0 removes the key.
    QVUserDefaults::setInactiveTime(0);
    // Looks at the raw key, because the accessor answers 0 both for a missing entry and for a
    // stored 0.
    EXPECT_TRUE(defaults()->objectForKey("org.example.quillvale.QV.inactiveTime?userId=41").isNull());
    EXPECT_EQ(QVUserDefaults::inactiveTime(), 0);
}

TEST_F(App_QVUserDefaults, LastServerSynchInTheFutureReadsAsNow)
{
    // Absolute times start 978307200 s later than the clock's wall time, so the clock's 1700000000
    // becomes 721692800.
    const double now = 1700000000.0 - 978307200.0;
    EXPECT_EQ(QVUserDefaults::deviceAbsoluteTime(), now);
    EXPECT_EQ(QVUserDefaults::lastServerSynchTime(), 0);
    // A minute in the past is a normal value and comes back unchanged.
    QVUserDefaults::setLastServerSynchTime(now - 60);
    EXPECT_EQ(QVUserDefaults::lastServerSynchTime(), now - 60);
    QVUserDefaults::setLastServerSynchTime(now + 3600);
    EXPECT_EQ(QVUserDefaults::lastServerSynchTime(), now);
    // Must follow the read above. The correction is not just in the answer: the stored time is now
    // the present one too, so the value an hour ahead can't come back later.
    EXPECT_EQ(defaults()->doubleForKey(QVUserDefaults::gameKey("lastServerSynch")), now);
}

TEST_F(App_QVUserDefaults, ResourcesFollowTheLoginOrTheDataOverride)
{
    // A manifest address given by the login is used as it stands, not built from the base address.
    QVResources::configureWithBaseURL_manifestURL_testId_testGroup(
        "http://data.example/base/", std::string("http://data.example/m.json"), std::nullopt, std::nullopt);
    EXPECT_EQ(QVResources::baseURL(), "http://data.example/base/");
    EXPECT_EQ(QVResources::manifestURL(), "http://data.example/m.json");

    // The override holds only host and port; scheme and path are added to it. It replaces both
    // addresses, even the manifest given explicitly above.
    defaults()->setObject_forKey("dev.example:8000", QVUserDefaults::kDataOverrideKey);
    EXPECT_EQ(QVResources::baseURL(), "http://dev.example:8000/Pets/");
    EXPECT_EQ(QVResources::manifestURL(), "http://dev.example:8000/Pets/manifest.json");

    // The override has to go first, or it would hide the addresses configured next. With no
    // manifest given, the address is the base followed by manifest.json.
    defaults()->removeObjectForKey(QVUserDefaults::kDataOverrideKey);
    QVResources::configureWithBaseURL_manifestURL_testId_testGroup(
        "http://data.example/other/", std::nullopt, std::string("7"), std::nullopt);
    EXPECT_EQ(QVResources::manifestURL(), "http://data.example/other/manifest.json");
    // Without a group the cache looks names up as asked.
    EXPECT_FALSE(LResourceCache::sharedCache()->nameFunction());
    // Only the group differs from the call before, so the name function must come from the group
    // and not from the test id alone.
    QVResources::configureWithBaseURL_manifestURL_testId_testGroup(
        "http://data.example/other/", std::nullopt, std::string("7"), std::string("2"));
    EXPECT_TRUE(LResourceCache::sharedCache()->nameFunction());

    EXPECT_EQ(QVResources::stringResourceName().substr(0, 8), "strings_");
    EXPECT_TRUE(QVResources::stringResourceName().ends_with(".json.gz"));
}
