#include "game/model/analytics/QVAnalyticsManager.h"

#include "../saved/ModelTestFixture.h"
#include "base/core/LAnalyticsUploadServices.h"
#include "base/network/QVAnalyticsConnectionServices.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/analytics/QVCheckInFiguresServices.h"
#include "game/model/analytics/QVCourierMissionFiguresServices.h"
#include "game/model/analytics/QVNetPromoter.h"
#include "game/model/analytics/QVStableFiguresServices.h"
#include "game/model/analytics/QVTownFiguresServices.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPlayerModel.h"
#include "platform/foundation/Services.h"
#include "platform/services/OutsideAnalytics.h"

#include <filesystem>

namespace {

// Keeps what is handed over and drops the finished callback, so the sender is not told that a
// batch has arrived.
struct RecordingUpload final : LAnalyticsUploadServices {
    std::vector<platform::Value> batches;
    void sendEvents_finished(const platform::Value& events, std::function<void()>) override
    {
        batches.push_back(events);
    }
    // Every event sent, in order, as "cat.act name=value".
    std::vector<platform::Value> events() const
    {
        // Flattens the batches in sending order: a batch of three events followed by one of two
        // gives five values, so tests need not know how events were grouped.
        std::vector<platform::Value> all;
        for (const platform::Value& batch : batches)
            all.insert(all.end(), batch.arrayItems().begin(), batch.arrayItems().end());
        return all;
    }
};

// The three counts differ so that a mixed-up field shows: the session end expects 3 in Field3 and
// 7 in Field4.
struct Town final : QVTownFiguresServices {
    BuildingCounts buildingCounts() override { return { 3, 5, 7 }; }
};
// Expected as Field1 of the session end.
struct Stable final : QVStableFiguresServices {
    int64_t petCount() override { return 4; }
};
// Expected as Field2 of the session end.
struct Missions final : QVCourierMissionFiguresServices {
    int64_t petsOnCourierMissionsCount() override { return 1; }
};
struct CheckIns final : QVCheckInFiguresServices {
    // Only status 2 gives the 2 expected in Field8; asking for another status would put a 9 there
    // and fail the test.
    int8_t numPetsForCheckinStatus(int32_t status) override { return status == 2 ? 2 : 9; }
    int32_t numberOfAvailableCheckIns() override { return 6; }
};

// Shows nothing: it stores the alert and the click handler, and the test presses a button by
// calling the handler with its index.
struct Presenter final : QVAlertPresenterServices {
    std::vector<Alert> shown;
    // Holds the handler of the latest alert only, and is empty until one was shown; calling it
    // empty would throw.
    std::function<void(int)> clicked;
    void showAlert(const Alert& alert, std::function<void(int)> onClick) override
    {
        shown.push_back(alert);
        clicked = std::move(onClick);
    }
};

// Derives from platform::Object so that a test can hold it in a Ref while the promoter has a plain
// pointer to it.
struct PromoterDelegate final : platform::Object, QVNetPromoterDelegate {
    int closed = 0;
    void netPromoterClosed() override { ++closed; }
};

class Model_QVAnalyticsManager : public ModelTestFixture {
protected:
    void SetUp() override
    {
        // Both resets come before the manager is fetched, so m_manager is not a pointer taken
        // ahead of the reset.
        LAnalytics::resetSharedAnalytics();
        platform::OutsideAnalytics::reset();
        m_manager = QVAnalyticsManager::getInstance();
        // Files cached by an earlier test or run would otherwise still lie there when this test's
        // events are counted.
        std::filesystem::remove_all(m_manager->cacheDirectory());
        std::filesystem::create_directories(m_manager->cacheDirectory());
        m_upload = makeRef<RecordingUpload>();
        platform::Services::set<LAnalyticsUploadServices>(m_upload);
        // Starts from user 1000, switched on, with three empty lists; one test replaces these
        // controls and must not affect the next.
        platform::Services::get<QVAnalyticsConnectionServices>()->setFromAnalyticsControl(
            1000, true, platform::Value::array(), platform::Value::array(), platform::Value::array());
        m_manager->setDeviceId("0cc175b9c0f1b6a831c399e269772661");
        // User defaults outlive a test, and with this flag left set runNetPromoter would return
        // nothing.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(QVNetPromoter::kRanDefaultsKey);
    }
    void TearDown() override
    {
        LAnalytics::resetSharedAnalytics();
        platform::OutsideAnalytics::reset();
    }

    static void loadWhitelist(std::string_view events)
    {
        // The argument must be a whole JSON array, as it is pasted unquoted as the value of
        // "event" in a single definition record.
        loadDefinitions(
            std::string(R"([{"def_type": "AnalyticsEventDef", "def_identifier": "event_whitelist", "event": )")
            + std::string(events) + "}]");
    }

    // Looks only at events already handed to the upload service, which is why the tests stop the
    // session before calling it. The result keeps the sending order and drops the other fields.
    std::vector<platform::Value> namesAndValues(const std::string& category, const std::string& action) const
    {
        std::vector<platform::Value> pairs;
        for (const platform::Value& event : m_upload->events()) {
            if (event["cat"].stringValue() == category && event["act"].stringValue() == action)
                pairs.push_back(platform::Value::array({ event["nme"], event["val"] }));
        }
        return pairs;
    }

    Ref<QVAnalyticsManager> m_manager;
    Ref<RecordingUpload> m_upload;
};

TEST_F(Model_QVAnalyticsManager, WhitelistedEventsWhoseConditionHoldsAreForwardedWithAllEightFields)
{
    loadWhitelist(R"([
        {"category": "Button", "action": "Click"},
        {"category": "Store", "action": "Buy", "expression": "name == \"hut\""},
        {"category": "Store", "action": "Sell", "expression": "(("},
        {"category": "Dream", "action": "Done", "expression": "false"},
        {"category": "Dream", "action": "Done"}
    ])");
    // The six events below leave three forwarded: "barn" fails the condition on the name, "((" is
    // no valid expression, and Other.Thing is not listed.
    m_manager->setEnabled(false); // the game server's switch does not stop forwarding
    m_manager->addButtonClick_fromPage("Play", "Town");
    m_manager->addEvent_action_name_value("Store", "Buy", "hut", 40);
    m_manager->addEvent_action_name_value("Store", "Buy", "barn", 90);
    m_manager->addEvent_action_name_value("Store", "Sell", "hut", 10);
    m_manager->addEvent_action_name_value("Dream", "Done", {}, {}); // a later entry wins
    m_manager->addEvent_action_name_value("Other", "Thing", {}, {});

    std::vector<platform::OutsideAnalytics::Event> forwarded = platform::OutsideAnalytics::recentEvents();
    ASSERT_EQ(forwarded.size(), 3u);
    EXPECT_EQ(forwarded[0].name, "Button.Click");
    // All eight keys are present even when nothing was given for them, and the page of the click
    // arrives as "source".
    EXPECT_EQ(forwarded[0].parameters,
        (platform::OutsideAnalytics::Parameters { { "category", "Button" }, { "action", "Click" }, { "name", "Play" },
            { "value", "" }, { "status", "" }, { "type", "" }, { "ident", "" }, { "source", "Town" } }));
    EXPECT_EQ(forwarded[1].name, "Store.Buy");
    // The number 40 was passed in; parameters are forwarded as text.
    EXPECT_EQ(forwarded[1].parameters.at("value"), "40");
    EXPECT_EQ(forwarded[2].name, "Dream.Done");
}

TEST_F(Model_QVAnalyticsManager, AnEventWithABrokenConditionIsStillRecordedForTheGameServer)
{
    // The same broken expression as above, but here the other receiver is checked: a condition
    // decides about forwarding, not about recording.
    loadWhitelist(R"([{"category": "Store", "action": "Sell", "expression": "(("}])");
    m_manager->startSession();
    m_manager->addEvent_action_name_value("Store", "Sell", "hut", 10);
    m_manager->stopSession();
    EXPECT_EQ(namesAndValues("Store", "Sell").size(), 1u);
    for (const platform::OutsideAnalytics::Event& event : platform::OutsideAnalytics::recentEvents())
        EXPECT_NE(event.name, "Store.Sell");
}

TEST_F(Model_QVAnalyticsManager, SessionFiguresAreReportedOnceEachInsideTheSession)
{
    loadStandardDefinitions();
    Ref<QVSaveGame> game = QVSaveGame::createDefaultSaveGameForPlayer(1000);
    QVSaveGame::setLocalSaveGame(game);
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    ASSERT_TRUE(player);
    player->setXp(12);
    // The stored level counts from zero: 1 here is reported as "2" at the session end.
    player->setLevel(1);
    platform::Services::set<QVTownFiguresServices>(makeRef<Town>());
    platform::Services::set<QVStableFiguresServices>(makeRef<Stable>());
    platform::Services::set<QVCourierMissionFiguresServices>(makeRef<Missions>());
    platform::Services::set<QVCheckInFiguresServices>(makeRef<CheckIns>());
    m_manager->setTestId("t1");

    // Starting and stopping are both called twice; the second call must add nothing, or the counts
    // of 10 and 12 below would grow.
    m_manager->startSession();
    m_manager->startSession();
    // Read while the session is open, to compare with the id on the last event after it was
    // stopped.
    const std::string session = m_manager->sessionId();
    m_manager->stopSession();
    m_manager->stopSession();

    std::vector<platform::Value> start = namesAndValues("Session", "Start");
    ASSERT_EQ(start.size(), 10u);
    std::vector<std::string> startNames;
    for (const platform::Value& pair : start)
        startNames.push_back(pair[0].stringValue());
    // The order is compared too, since the checks below pick their values by index.
    EXPECT_EQ(startNames,
        (std::vector<std::string> { "Locale", "DeviceType", "DeviceModel", "DeviceSystemVersion", "AppVersion",
            "AppBuildNumber", "TestId", "GroupId", "Timezone", "ClientGuid" }));
    EXPECT_EQ(start[1][1], platform::Value("IOS"));
    EXPECT_EQ(start[5][1], platform::Value("29"));
    EXPECT_EQ(start[6][1], platform::Value("t1"));

    std::vector<platform::Value> end = namesAndValues("Session", "End");
    ASSERT_EQ(end.size(), 12u);
    // Only the name is checked, as the duration depends on how long the test took; the remaining
    // eleven are compared in full.
    EXPECT_EQ(end[0][0], platform::Value("Duration"));
    std::vector<platform::Value> rest(end.begin() + 1, end.end());
    EXPECT_EQ(platform::Value::array(rest),
        *platform::parseJSON(R"([["XP", "12"], ["Level", "2"], ["HardCash", "10"], ["SoftCash", "500"],
            ["Field1", "4"], ["Field2", "1"], ["Field8", "2"], ["Field3", "3"], ["Field4", "7"], ["Field5", "6"],
            ["FirstPurchaseTier", "0"]])"));
    // The end figures belong to the session: its id and the numbers after the start figures.
    std::vector<platform::Value> events = m_upload->events();
    EXPECT_EQ(events.back()["sid"], platform::Value(session));
    // Ten start figures and twelve end figures make 22, so the numbering runs on through the
    // session without a gap.
    EXPECT_EQ(events.back()["seq"], platform::Value(22));

    std::vector<std::string> outside;
    for (const platform::OutsideAnalytics::Event& event : platform::OutsideAnalytics::recentEvents())
        outside.push_back(event.name);
    // The 22 figures do not go outside one by one: that side gets a single event for the start and
    // one for the end.
    EXPECT_EQ(outside, (std::vector<std::string> { "Session.Start", "Session.End" }));
}

TEST_F(Model_QVAnalyticsManager, TheSavedGamesProgressionEventsReachTheGameServer)
{
    loadStandardDefinitions();
    QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1000));
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    ASSERT_TRUE(player);
    player->setLevel(2);
    m_manager->startSession();
    player->sendProgressionAnalytic();
    m_manager->stopSession();
    // Stored level 2 is reported as 3, both as the value and in the action name LevelUp_3. The
    // empty first value stands for an event sent without a name.
    const std::vector<platform::Value> noNameValueThree = { platform::Value::array({ platform::Value(), "3" }) };
    EXPECT_EQ(namesAndValues("Progression", "LevelUp"), noNameValueThree);
    EXPECT_EQ(namesAndValues("Progression", "LevelUp_3"), noNameValueThree);
}

TEST_F(Model_QVAnalyticsManager, TheSavedGamesFullEventsKeepEveryFieldTheyGive)
{
    loadWhitelist(R"([{"category": "CourierMission", "action": "Finish"}])");
    QVAnalyticsEventFields fields;
    fields.name = "mission_beach";
    fields.value = "the Beach";
    fields.status = "0 m";
    // "ident" is given as empty text and "type" is left unset; both must come out as an empty
    // parameter.
    fields.ident = "";
    fields.source = "station";
    m_manager->startSession();
    // Goes through the service interface rather than the manager, so its registration and the
    // copying of fields are covered as well.
    platform::Services::get<QVModelAnalyticsServices>()->recordAnalyticsEventFields("CourierMission", "Finish", fields);
    m_manager->stopSession();
    std::vector<platform::OutsideAnalytics::Event> forwarded = platform::OutsideAnalytics::recentEvents();
    // Anything else that was forwarded is dropped, so that the count concerns the mission event
    // alone.
    std::erase_if(forwarded, [](const auto& event) { return event.name != "CourierMission.Finish"; });
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].parameters,
        (platform::OutsideAnalytics::Parameters { { "category", "CourierMission" }, { "action", "Finish" },
            { "name", "mission_beach" }, { "value", "the Beach" }, { "status", "0 m" }, { "type", "" }, { "ident", "" },
            { "source", "station" } }));
    EXPECT_EQ(namesAndValues("CourierMission", "Finish"),
        (std::vector<platform::Value> { platform::Value::array({ "mission_beach", "the Beach" }) }));
}

TEST_F(Model_QVAnalyticsManager, TheServerConnectionSetsTheControlsAndReportsApplicationErrors)
{
    Ref<QVAnalyticsConnectionServices> connection = platform::Services::get<QVAnalyticsConnectionServices>();
    connection->setFromAnalyticsControl(77, false, *platform::parseJSON(R"([{"cat": "Application", "act": "Error"}])"),
        platform::Value::array(), *platform::parseJSON(R"([{"cat": "Application", "act": "Error"}])"));
    EXPECT_EQ(m_manager->userId(), 77);
    EXPECT_FALSE(m_manager->enabled());
    m_manager->startSession();
    // Clears what the session start may have sent, so that the one batch counted below is the
    // error's.
    m_upload->batches.clear();
    connection->addApplicationError_type("timed out", "data/get");
    // Counted before the session stops, and with the switch off: a listed event waits for neither.
    ASSERT_EQ(m_upload->batches.size(), 1u); // a real-time event goes at once
    const platform::Value& error = m_upload->batches[0][0];
    EXPECT_EQ(error["val"], platform::Value("timed out"));
    EXPECT_EQ(error["typ"], platform::Value("data/get"));
    m_manager->stopSession();
}

TEST_F(Model_QVAnalyticsManager, TheNetPromoterAsksOnceAndReportsTheAnswer)
{
    LStringTable::setSharedStrings(LStringTable::initWithStrings(*platform::parseJSON(
        R"({"netPromoter.message": "Would you recommend us?", "netPromoter.no": "No", "netPromoter.yes": "Yes"})")));
    Ref<Presenter> presenter = makeRef<Presenter>();
    platform::Services::set<QVAlertPresenterServices>(presenter);
    // Button 1 is yes and 0 is no; 5 is neither, and the vote is then reported as empty text.
    struct Case {
        int button;
        std::string vote;
    };
    for (const Case& c : { Case { 1, "YES" }, Case { 0, "NO" }, Case { 5, "" } }) {
        // A finished round sets this flag, so without removing it the second case would get no
        // promoter.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(QVNetPromoter::kRanDefaultsKey);
        Ref<QVNetPromoter> promoter = QVNetPromoter::runNetPromoter();
        ASSERT_TRUE(promoter);
        Ref<PromoterDelegate> delegate = makeRef<PromoterDelegate>();
        // Handed over as a plain pointer, so the Ref above must live until the click is handled.
        promoter->setNetPromoterDelegate(delegate.get());
        ASSERT_FALSE(presenter->shown.empty());
        EXPECT_FALSE(presenter->shown.back().title.has_value()); // no title entry: no title
        EXPECT_EQ(presenter->shown.back().otherButtonTitle, "Yes");
        presenter->clicked(c.button);
        EXPECT_EQ(delegate->closed, 1);
        EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(QVNetPromoter::kRanDefaultsKey));
        // No session is started here, so the answer is read from the end of the waiting batch
        // instead of the recorded upload.
        EXPECT_EQ(
            m_manager->defaultBatch().events()[m_manager->defaultBatch().count() - 1]["val"], platform::Value(c.vote));
    }
    size_t shown = presenter->shown.size();
    EXPECT_FALSE(QVNetPromoter::runNetPromoter()); // answered: never again
    EXPECT_EQ(presenter->shown.size(), shown);
    // The string table is shared by the process; later tests must not find these texts.
    LStringTable::setSharedStrings({});
}

} // namespace
