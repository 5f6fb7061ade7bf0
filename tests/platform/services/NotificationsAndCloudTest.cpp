#include "StandInTestSupport.h"

#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include "platform/services/CloudStore.h"
#include "platform/services/Notifications.h"

using namespace platform;

namespace {

class Platform_Notifications : public StandInTest {
protected:
    // The fire date is absolute wall time, so the delay counts from this call on the fixture's
    // manual clock.
    static LocalNotification inSeconds(const std::string& id, double seconds)
    {
        LocalNotification n;
        n.identifier = id;
        n.fireDate = Clock::shared().wallTime() + seconds;
        n.body = "body of " + id;
        return n;
    }
};

TEST_F(Platform_Notifications, ThosePassingInTheBackgroundAreDeliveredAndCanBeOpened)
{
    Ref<Notifications> notifications = Notifications::shared();
    std::vector<std::string> handed;
    // Both handlers write to one list, so the order between fired, opened and pushed entries is
    // checked too.
    notifications->setHandlers([&](const LocalNotification& n,
                                   bool opened) { handed.push_back((opened ? "opened " : "fired ") + n.identifier); },
        [&](const Value& payload) { handed.push_back("push " + payload["type"].stringValue()); });
    // The script is in the background from 5 to 20: 1 falls while active, 10 and 12 while away,
    // and 100 lies beyond the 25 seconds run in all.
    notifications->schedule(inSeconds("active", 1));
    notifications->schedule(inSeconds("away", 10));
    notifications->schedule(inSeconds("cancelled", 12));
    notifications->schedule(inSeconds("later", 100));
    notifications->cancel("cancelled");
    // Nothing named "gone" is scheduled, so opening it leaves "open-unknown" in the record and
    // reaches no handler.
    auto script = RunScript::parse("5 background\n20 foreground\n21 open-notification away\n22 open-notification gone\n"
                                   "23 push {\"type\":\"gift\"}\n",
        "n.run");
    ASSERT_TRUE(script);
    DeviceQueue::shared()->schedule(*script);
    // Stops between the date of "away" at 10 and the return at 20, while it still waits in the
    // centre.
    runFor(15);
    EXPECT_EQ(handed, std::vector<std::string>({ "fired active" })) << "delivered to the centre, not the game";
    ASSERT_EQ(notifications->delivered().size(), 1u);
    // Reaches 25, past the last script line at 23. Opening "away" also takes it off the delivered
    // list.
    runFor(10);
    EXPECT_EQ(handed, std::vector<std::string>({ "fired active", "opened away", "push gift" }));
    EXPECT_TRUE(notifications->delivered().empty());
    EXPECT_EQ(calls("notifications"),
        std::vector<std::string>({ "schedule", "schedule", "schedule", "schedule", "cancel", "fired-while-active",
            "delivered", "opened", "open-unknown", "push-received" }));
}

TEST_F(Platform_Notifications, ScheduledOnesSurviveARestartAndThosePassedMeanwhileAreDelivered)
{
    Notifications::shared()->schedule(inSeconds("soon", 30));
    Notifications::shared()->schedule(inSeconds("tomorrow", 86400));
    restart();
    // Moved by hand and not with runFor, so no loop turn happens at 30: the new instance has to
    // find "soon" overdue by itself, while "tomorrow" at 86400 stays scheduled.
    clock.advance(60); // the game was not running
    Ref<Notifications> notifications = Notifications::shared();
    ASSERT_EQ(notifications->delivered().size(), 1u);
    EXPECT_EQ(notifications->delivered()[0].identifier, "soon");
    ASSERT_EQ(notifications->scheduled().size(), 1u);
    EXPECT_EQ(notifications->scheduled()[0].body, "body of tomorrow");

    std::string token;
    notifications->registerForRemoteNotifications([&](const std::string& t) { token = t; });
    runFor(1);
    EXPECT_EQ(token.size(), 64u);
    std::string again;
    notifications->registerForRemoteNotifications([&](const std::string& t) { again = t; });
    runFor(1);
    EXPECT_EQ(again, token) << "made from the device identity";
    // The record holds a placeholder where the token would stand; lines of other calls are passed
    // over.
    for (const Value& line : DeviceQueue::readRecord())
        if (line["call"].stringValue() == "token")
            EXPECT_EQ(line["token"].stringValue(), "<cut>");

    // The running service is dropped first, so that the next shared() reads the cut-off file.
    restart();
    writeDeviceFile("notifications.json", "{\"scheduled\": [{\"identifier\": ");
    EXPECT_TRUE(Notifications::shared()->scheduled().empty());
    EXPECT_EQ(damagedCopies(standin::deviceFolder(), "notifications.json"), 1u);
}

class Platform_CloudStore : public StandInTest { };

TEST_F(Platform_CloudStore, TwoDataRootsSharingACloudFolderSeeEachOthersWritesOnActivation)
{
    testsupport::TemporaryFolder cloud("cloud");
    testsupport::TemporaryFolder phone("phone");
    testsupport::TemporaryFolder tablet("tablet");
    testsupport::ScopedEnvironment environment("QUILLVALE_CLOUD", cloud.string());
    // Services go before the root changes, and the cached paths after it, so the next shared()
    // works out its folders from the new root. The cloud folder stays the same for both.
    auto become = [&](const testsupport::TemporaryFolder& root) {
        Services::reset();
        environment.set("QUILLVALE_HOME", root.string());
        Paths::reset();
    };

    become(phone);
    CloudStore::shared()->setObject("settings", Value::dictionary({ { "music", false } }));
    become(tablet);
    Ref<CloudStore> tabletStore = CloudStore::shared();
    EXPECT_FALSE(tabletStore->objectForKey("settings")["music"].boolValue());
    std::vector<std::string> announced;
    tabletStore->setChangeHandler([&](const std::vector<std::string>& keys) { announced = keys; });

    // The phone writes while the tablet runs; the tablet hears of it when it becomes active.
    {
        // A second store beside the shared one, so that the change reaches tabletStore through the
        // cloud folder and not through its own setObject.
        Ref<CloudStore> phoneWriter = makeRef<CloudStore>();
        phoneWriter->setObject("settings", Value::dictionary({ { "music", true } }));
        phoneWriter->setObject("lastLevel", 4);
    }
    EXPECT_TRUE(announced.empty());
    post(DeviceEvent::Kind::Lifecycle, "activate");
    runFor(0.1);
    EXPECT_EQ(announced, std::vector<std::string>({ "settings", "lastLevel" }));
    EXPECT_TRUE(tabletStore->objectForKey("settings")["music"].boolValue());
    // The two sets are those of phoneWriter, made while the tablet's root was current; the phone's
    // first set went to the phone's own record.
    EXPECT_EQ(calls("cloud"), std::vector<std::string>({ "set", "set", "changed-externally" }));

    // The same order as in become: services, then environment, then paths.
    Services::reset();
    environment.restore();
    Paths::reset();
}

TEST_F(Platform_CloudStore, ADamagedCloudFileIsSetAsideAndTheStoreStartsEmpty)
{
    testsupport::TemporaryFolder cloud("cloud-damaged");
    testsupport::ScopedEnvironment environment("QUILLVALE_CLOUD", cloud.string());
    ASSERT_TRUE(writeFileAtomically(cloud / "kvs.json", "{\"values\": {\"a\": "));
    EXPECT_TRUE(CloudStore::shared()->objectForKey("a").isNull());
    EXPECT_EQ(damagedCopies(cloud.string(), "kvs.json"), 1u);
    // The store still takes writes after setting the file aside, and the value read after the
    // restart comes from the newly written one.
    CloudStore::shared()->setObject("a", 1);
    restart();
    EXPECT_EQ(CloudStore::shared()->objectForKey("a").intValue(), 1);
}

} // namespace
