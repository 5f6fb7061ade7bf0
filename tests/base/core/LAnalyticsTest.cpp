/*
 * Tests the analytics client from recording an event to the moment the server takes it. Events
 * wait in a batch; a flush stamps them with session, application, user, device and sequence
 * number, writes them to a file in the cache folder and passes them to the upload service. The
 * recording service here answers nothing by itself, so a test plays the server by calling the
 * stored callbacks, which delete the files. The client is a process-wide singleton, so the fixture
 * resets it and empties its folder around the cases. Uploads left unanswered stay cached and come
 * back at a later session start.
 */
#include "base/core/LAnalytics.h"

#include "base/core/LAnalyticsUploadServices.h"
#include "base/core/UIDeviceHelpers.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/FolderContents.h"
#include "platform/foundation/Services.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// The server side of the seam: keeps every upload; a test decides which the server takes.
struct RecordingUpload final : LAnalyticsUploadServices {
    struct Upload {
        // Holds the events as they were at sending, stamps included.
        platform::Value events;
        // Calling this tells the client that the server took the batch; leaving it alone stands
        // for a refusal.
        std::function<void()> finished;
    };
    std::vector<Upload> uploads;
    void sendEvents_finished(const platform::Value& events, std::function<void()> finished) override
    {
        uploads.push_back({ events, std::move(finished) });
    }
    // Answers the uploads but keeps them in the list, so a test that goes on must clear it before
    // looking for new ones. The loop walks the vector itself, so a callback must not cause another
    // send.
    void acceptAll()
    {
        for (Upload& upload : uploads)
            upload.finished();
    }
};

class Core_LAnalytics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first so that the client is a new one without settings or a session from
        // an earlier case. Its folder is on disk and survives the reset, hence the separate
        // removal: old batches would be sent again at the next session start.
        LAnalytics::resetSharedAnalytics();
        m_analytics = LAnalytics::sharedAnalytics();
        std::filesystem::remove_all(m_analytics->cacheDirectory());
        std::filesystem::create_directories(m_analytics->cacheDirectory());
        m_analytics->setAppName("QVL");
        m_analytics->setUserId(42);
        m_analytics->setDeviceId("0cc175b9c0f1b6a831c399e269772661");
        m_analytics->setEnabled(true);
        m_upload = makeRef<RecordingUpload>();
        // Must be registered before anything flushes, as that is when the client needs the
        // service.
        platform::Services::set<LAnalyticsUploadServices>(m_upload);
    }
    void TearDown() override { LAnalytics::resetSharedAnalytics(); }

    // Names run from "0" on each call, and the value stays empty.
    void record(int count, const std::string& category = "Button", const std::string& action = "Click")
    {
        for (int i = 0; i < count; ++i)
            m_analytics->recordEvent_action_name_value(category, action, std::to_string(i), {});
    }

    // Directory order is unspecified, so callers use the number of names, or the name itself when
    // there is just one.
    std::vector<std::string> batchFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_analytics->cacheDirectory()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Numbers are listed in the order of sending, which need not be the order of recording when
    // several batches are in use.
    std::vector<uint64_t> sequenceNumbers() const
    {
        std::vector<uint64_t> numbers;
        for (const RecordingUpload::Upload& upload : m_upload->uploads) {
            for (const platform::Value& event : upload.events.arrayItems())
                numbers.push_back(event["seq"].unsignedLongLongValue());
        }
        return numbers;
    }

    Ref<LAnalytics> m_analytics;
    Ref<RecordingUpload> m_upload;
};

TEST_F(Core_LAnalytics, RecordingFilterLetsEnabledNamesWinOverDisabledOnesAndTheSwitch)
{
    struct Case {
        bool enabled;
        std::set<std::string, std::less<>> enabledNames;
        std::set<std::string, std::less<>> disabledNames;
        bool recorded;
    };
    // The enabled names are looked at first, then the disabled ones, and the switch decides for
    // names on neither list. In the fifth case the name is on both lists and is recorded even with
    // the switch off; in the last one the lists hold another name, so the switch alone counts.
    const Case cases[] = {
        { false, {}, {}, false },
        { true, {}, {}, true },
        { false, { "Button.Click" }, {}, true },
        { true, {}, { "Button.Click" }, false },
        { false, { "Button.Click" }, { "Button.Click" }, true },
        { true, { "Other.Click" }, { "Other.Click" }, true },
    };
    for (const Case& c : cases) {
        m_analytics->setEnabled(c.enabled);
        // Each round replaces both sets completely, so no name carries over from the case before.
        m_analytics->setEnabledEvents({ c.enabledNames.begin(), c.enabledNames.end() });
        m_analytics->setDisabledEvents({ c.disabledNames.begin(), c.disabledNames.end() });
        Ref<LAnalyticsBatch> batch = m_analytics->newBatch();
        batch->addEvent_action_name_value("Button", "Click", {}, {});
        EXPECT_EQ(batch->count(), c.recorded ? 1u : 0u) << "enabled " << c.enabled;
    }
}

TEST_F(Core_LAnalytics, ControlArrayNamesAreCategoryPointActionAndSkipDamagedEntries)
{
    // An entry counts only if it is a dictionary with both parts as text. "Button" lacks an
    // action, the 3 is not text and the 7 is no dictionary, so two of five remain. The order of
    // the keys does not matter.
    platform::Expected<platform::Value> entries = platform::parseJSON(
        R"([{"cat": "Session", "act": "Start"}, {"cat": "Button"}, {"act": 3, "cat": "X"}, 7, {"cat": "A", "act": "B"}])");
    ASSERT_TRUE(entries);
    EXPECT_EQ(
        LAnalytics::setFromAnalyticsControlArray(*entries), (LAnalytics::EventNameSet { "Session.Start", "A.B" }));
}

TEST_F(Core_LAnalytics, RecordKeepsOnlyTheGivenFieldsUnderTheirShortKeys)
{
    // A fixed time makes the "cts" field predictable, so the whole event can be compared.
    m_analytics->setTimeBlock([] { return 1700000000u; });
    m_analytics->recordEvent_action_name_value_status_type_ident_source(
        "Store", "Buy", "hut", 12, {}, "item", {}, "town");
    // No session runs, so the event is still waiting and carries no session fields or number;
    // those are added by the flush. The status and identifier passed as empty leave no key at all.
    const platform::Value& event = m_analytics->defaultBatch().events()[0];
    EXPECT_EQ(event,
        *platform::parseJSON(
            R"({"cts": 1700000000, "cat": "Store", "act": "Buy", "nme": "hut", "val": 12, "typ": "item", "src": "town"})"));
}

// The limit is 20: 19 events wait and the next one sends them together. Afterwards two ordinary
// events wait, and the realtime "Store.Buy" takes them along, giving 3 in recording order.
TEST_F(Core_LAnalytics, DuringASessionTheTwentiethEventOrARealtimeEventSendsEverythingWaiting)
{
    m_analytics->setRealtimeEvents({ "Store.Buy" });
    m_analytics->startSession();
    record(19);
    EXPECT_TRUE(m_upload->uploads.empty());
    record(1);
    ASSERT_EQ(m_upload->uploads.size(), 1u);
    EXPECT_EQ(m_upload->uploads[0].events.size(), 20u);

    record(2);
    m_analytics->recordEvent_action_name_value("Store", "Buy", "hut", {});
    ASSERT_EQ(m_upload->uploads.size(), 2u);
    EXPECT_EQ(m_upload->uploads[1].events.size(), 3u);
    EXPECT_EQ(m_upload->uploads[1].events[2]["cat"], platform::Value("Store"));
}

TEST_F(Core_LAnalytics, EventsBeforeTheFirstSessionGoOutAtItsStartWithItsFields)
{
    record(25); // no limit while no session runs
    EXPECT_TRUE(m_upload->uploads.empty());
    m_analytics->startSession();
    ASSERT_EQ(m_upload->uploads.size(), 1u);
    const platform::Value& events = m_upload->uploads[0].events;
    ASSERT_EQ(events.size(), 25u);
    // The events were recorded before this identifier existed, so it can only have been added when
    // the session start sent them.
    EXPECT_EQ(events[0]["sid"].stringValue(), m_analytics->sessionId());
    // 36 characters is the length of a UUID in text form.
    EXPECT_EQ(m_analytics->sessionId().size(), 36u);
    EXPECT_EQ(events[0]["app"], platform::Value("QVL"));
    EXPECT_EQ(events[0]["uid"], platform::Value(42));
    EXPECT_EQ(events[0]["did"], platform::Value("0cc175b9c0f1b6a831c399e269772661"));
    EXPECT_EQ(events[0]["seq"], platform::Value(1));
    EXPECT_EQ(events[24]["seq"], platform::Value(25));
}

TEST_F(Core_LAnalytics, SequenceNumbersContinueAcrossBatchesAndRestartWithTheNextSession)
{
    m_analytics->startSession();
    record(3);
    Ref<LAnalyticsBatch> figures = m_analytics->newBatch();
    figures->addEvent_action_name_value("Session", "Start", "Locale", "en_US");
    figures->flush();
    record(2);
    m_analytics->stopSession();
    // 3 recorded, 1 in the separate batch and 2 more make 6. The list follows the order of sending
    // and rises without a gap, so batches draw their numbers from one shared counter.
    EXPECT_EQ(sequenceNumbers(), (std::vector<uint64_t> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_FALSE(m_analytics->isSessionInProgress());
    EXPECT_TRUE(m_analytics->sessionId().empty());
    EXPECT_EQ(m_analytics->sessionDuration(), 0);

    // The batches must be accepted before the list is cleared, because clearing drops the
    // callbacks. Unaccepted files would be sent again by the next start and mix old numbers into
    // the result.
    m_upload->acceptAll();
    m_upload->uploads.clear();
    m_analytics->startSession();
    record(1);
    m_analytics->stopSession();
    EXPECT_EQ(sequenceNumbers(), (std::vector<uint64_t> { 1 }));
}

TEST_F(Core_LAnalytics, ABatchFileLivesFromItsFlushUntilTheServerTookIt)
{
    m_analytics->startSession();
    // Reaches the limit of 20 exactly, so one flush happens and one file appears.
    record(20);
    ASSERT_EQ(batchFiles().size(), 1u);
    EXPECT_TRUE(batchFiles()[0].ends_with(".json"));
    platform::Expected<std::string> text
        = platform::readTextFile(m_analytics->cacheDirectory() + "/" + batchFiles()[0]);
    ASSERT_TRUE(text);
    // The file holds the stamped events just as they were sent, which is what allows a later
    // session to send them unchanged.
    EXPECT_EQ(*platform::parseJSON(*text), m_upload->uploads[0].events);
    m_upload->acceptAll();
    EXPECT_TRUE(batchFiles().empty());
}

TEST_F(Core_LAnalytics, BatchesFlushedAtTheSameInstantKeepAFileEach)
{
    // With time standing still, three flushes cannot be told apart by time, so the file names need
    // something more. The override is declared after the clock and is therefore gone before the
    // clock is.
    platform::ManualClock clock;
    platform::Clock::ScopedOverride pinned(clock);
    m_analytics->startSession();
    for (int i = 0; i < 3; ++i) {
        Ref<LAnalyticsBatch> batch = m_analytics->newBatch();
        batch->addEvent_action_name_value("Session", "End", "XP", std::to_string(i));
        batch->flush();
    }
    EXPECT_EQ(batchFiles().size(), 3u);
    m_upload->uploads[0].finished(); // one taken: the other two stay
    EXPECT_EQ(batchFiles().size(), 2u);
}

TEST_F(Core_LAnalytics, SessionStartResendsCachedBatchesAsTheyWereAndDeletesDamagedOnes)
{
    m_analytics->startSession();
    record(20);
    // A copy, because the upload list is cleared before the comparison.
    const platform::Value firstSession = m_upload->uploads[0].events;
    m_analytics->stopSession();
    const std::string folder = m_analytics->cacheDirectory();
    // Three kinds of damage: text that is not JSON, an empty file, and valid JSON that is a
    // dictionary where a list of events is needed.
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/1.0000.json", std::string_view("not json")));
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/2.0000.json", std::string_view("")));
    ASSERT_TRUE(platform::writeFileAtomically(folder + "/3.0000.json", std::string_view("{\"a\": 1}")));

    m_upload->uploads.clear();
    m_analytics->startSession();
    ASSERT_EQ(m_upload->uploads.size(), 1u);
    EXPECT_EQ(m_upload->uploads[0].events, firstSession); // its own session fields and numbers
    // Only the good batch is left; the three damaged files went during the start, and the good one
    // stays until it is accepted.
    EXPECT_EQ(batchFiles().size(), 1u);
    m_upload->acceptAll();
    EXPECT_TRUE(batchFiles().empty());
}

// While the server refuses every upload, each return to the foreground starts a session: the
// folder keeps the newest batches only and one start sends the oldest few of them.
TEST_F(Core_LAnalytics, AFailingServerLeavesABoundedFolderAndEachStartSendsTheOldestFew)
{
    const size_t kept = LAnalytics::kMaxCachedBatches;
    const size_t perStart = LAnalytics::kMaxCachedBatchesSentPerStart;
    const std::string folder = m_analytics->cacheDirectory();
    // Five more files than the folder may keep. File 100 + i holds the event named i, so names and
    // contents can be matched: 101 to 105 are too many, and 106 with the event 6 is the oldest
    // that stays.
    for (size_t i = 1; i <= kept + 5; ++i) {
        const std::string batch = "[{\"cat\": \"Old\", \"act\": \"Batch\", \"nme\": " + std::to_string(i) + "}]";
        ASSERT_TRUE(platform::writeFileAtomically(
            folder + "/" + std::to_string(100 + i) + ".0000.json", std::string_view(batch)));
    }
    testsupport::TraceCapture capture;

    m_analytics->startSession();
    ASSERT_EQ(m_upload->uploads.size(), perStart);
    for (size_t i = 0; i < perStart; ++i)
        EXPECT_EQ(m_upload->uploads[i].events[0]["nme"].longLongValue(), int64_t(6 + i)) << "oldest kept first";
    EXPECT_EQ(batchFiles().size(), kept);
    EXPECT_FALSE(platform::pathExists(folder + "/105.0000.json")) << "the oldest are dropped";

    m_upload->uploads.clear();
    // The folder is full, so the new file pushes out 106 and leaves 107, holding event 7, as the
    // oldest.
    record(20); // a new batch: the oldest kept one makes room for it
    EXPECT_EQ(batchFiles().size(), kept);
    EXPECT_FALSE(platform::pathExists(folder + "/106.0000.json"));
    m_analytics->stopSession();
    m_upload->uploads.clear();
    m_analytics->startSession(); // the server still refuses: the same few go again, no more
    EXPECT_EQ(m_upload->uploads.size(), perStart);
    const std::vector<std::string> lines = capture.lines();
    // Files were dropped twice, five at the first start and one for the new batch, yet the line is
    // expected once.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.find("the oldest are dropped") != std::string::npos; }),
        1)
        << capture.text();

    m_upload->acceptAll(); // the server takes them: the next start sends the next few
    m_upload->uploads.clear();
    m_analytics->stopSession();
    m_upload->uploads.clear();
    m_analytics->startSession();
    ASSERT_EQ(m_upload->uploads.size(), perStart);
    // The accepted batches were 7 to 6 + perStart, so the next start begins at 7 + perStart.
    EXPECT_EQ(m_upload->uploads[0].events[0]["nme"].longLongValue(), int64_t(7 + perStart));
}

TEST_F(Core_LAnalytics, FlushWithoutTheStampsIsAProgrammingError)
{
    struct Case {
        std::function<void(LAnalytics&)> breakIt;
        std::string message;
    };
    const Case cases[] = {
        { [](LAnalytics& a) { a.setAppName(""); }, "Empty application name" },
        { [](LAnalytics& a) { a.setSessionId(""); }, "Empty session identifier" },
        { [](LAnalytics& a) { a.setDeviceId(""); }, "Empty device identifier" },
        { [](LAnalytics& a) { a.setUserId(0); }, "Empty user identifier" },
    };
    for (const Case& c : cases) {
        // Called by hand for a new client in each round; otherwise the stamp blanked by one case
        // would still be missing in the next.
        SetUp();
        // Starting the session creates its identifier, so the stamp can only be blanked after
        // this.
        m_analytics->startSession();
        c.breakIt(*m_analytics);
        Ref<LAnalyticsBatch> batch = m_analytics->newBatch();
        batch->addEvent_action_name_value("A", "B", {}, {});
        try {
            batch->flush();
            // Reached only if flush returns normally, which would mean that the missing stamp went
            // unnoticed.
            ADD_FAILURE() << "no assertion for " << c.message;
        } catch (const platform::AssertionFailedException& e) {
            EXPECT_EQ(e.failure().message, c.message);
        }
        EXPECT_EQ(batch->count(), 1u); // nothing is lost to the failed flush
    }
}

// A machine with the loopback interface alone (a container, a network namespace).
TEST_F(Core_LAnalytics, WithoutANetworkInterfaceBatchesCarryTheInstallationsDeviceIdentifier)
{
    const testsupport::TemporaryFolder root("qv-analytics-device");
    const std::filesystem::path loopback = root / "sys" / "class" / "net" / "lo";
    std::filesystem::create_directories(loopback);
    // The temporary stream is closed at the end of this statement, so the address is on disk
    // before the profile is read.
    std::ofstream(loopback / "address") << "00:00:00:00:00:00\n";
    testsupport::ScopedEnvironment environment;
    environment.set("QUILLVALE_HW_ADDRESS", "");
    platform::DeviceProfile profile = platform::DeviceProfile::phone();
    profile.systemRoot = root.string();
    // Pinned before the cached values are dropped, so that the device identifier is worked out
    // again from the prepared folder.
    platform::DeviceProfile::pin(profile);
    UIDevice::resetCachedValues();

    // The client from SetUp was given a device identifier. This new one gets none, so the value in
    // the batch has to come from the device itself.
    LAnalytics::resetSharedAnalytics();
    Ref<LAnalytics> client = LAnalytics::sharedAnalytics();
    client->setAppName("QVL");
    client->setUserId(42);
    client->setEnabled(true);
    client->startSession();
    client->recordEvent_action_name_value("Button", "Click", "Play", {});
    // Sends the single event now, without waiting for the limit of 20.
    client->submitPendingEvents();

    ASSERT_EQ(m_upload->uploads.size(), 1u);
    const std::string deviceId = m_upload->uploads[0].events[0]["did"].stringValue();
    EXPECT_EQ(deviceId.size(), 32u);
    // Compared while the profile is still pinned, since the identifier depends on it.
    EXPECT_EQ(deviceId, UIDevice::lorvexUniqueDeviceId());
    platform::DeviceProfile::reset();
    UIDevice::resetCachedValues();
}

// The first request decides the type of the shared client. Once the subclass exists, the plain
// accessor returns that same object. If the base class was made first, it cannot serve as the
// subclass, and asking for it raises an assertion.
TEST_F(Core_LAnalytics, ASubclassBecomesTheSharedClientWhenItIsAskedForFirst)
{
    struct GameAnalytics : LAnalytics { };
    LAnalytics::resetSharedAnalytics();
    Ref<GameAnalytics> game = LAnalytics::sharedAnalyticsAs<GameAnalytics>();
    EXPECT_EQ(LAnalytics::sharedAnalytics().get(), game.get());
    LAnalytics::resetSharedAnalytics();
    LAnalytics::sharedAnalytics();
    EXPECT_THROW(LAnalytics::sharedAnalyticsAs<GameAnalytics>(), platform::AssertionFailedException);
}

} // namespace
