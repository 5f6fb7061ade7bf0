/*
 * Checks that analytics batches written to disk reach the server and that their files go only once
 * it has taken them. A session flushes its events to files in the cache directory, the installed
 * HTTP upload sends them through the network manager's queue, and the server's recorded requests
 * show what arrived. The tests watch the number of files for the result and then compare sequence
 * numbers, which must run without a gap through one session and keep their values when a batch is
 * sent again later.
 */
#include "NetworkServerFixture.h"

#include "base/core/LAnalytics.h"
#include "base/network/LAnalyticsHTTPUpload.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace network_test {
namespace {

class Network_LAnalyticsUpload : public NetworkServerFixture {
protected:
    void SetUp() override
    {
        NetworkServerFixture::SetUp();
        LAnalytics::resetSharedAnalytics();
        m_analytics = LAnalytics::sharedAnalytics();
        // Batches left by an earlier test would be uploaded as well and would count in
        // batchFileCount(), so the folder is emptied before the first session.
        std::filesystem::remove_all(m_analytics->cacheDirectory());
        std::filesystem::create_directories(m_analytics->cacheDirectory());
        m_analytics->setAppName("QVL");
        m_analytics->setUserId(1000);
        m_analytics->setDeviceId("0cc175b9c0f1b6a831c399e269772661");
        m_analytics->setEnabled(true);
        LAnalyticsHTTPUpload::install();
    }
    void TearDown() override
    {
        // Undoes SetUp() in reverse order: the shared analytics is reset while the server fixture
        // still stands.
        LAnalytics::resetSharedAnalytics();
        NetworkServerFixture::TearDown();
    }

    // Each batch is one file in this folder and loses it when the upload succeeds, so zero means
    // that everything went out.
    size_t batchFileCount() const
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_analytics->cacheDirectory()))
            ++count;
        return count;
    }

    // A session of 45 clicks: two full batches while it runs, the rest at its stop.
    void playOneSession()
    {
        m_analytics->startSession();
        for (int i = 0; i < 45; ++i)
            m_analytics->recordEvent_action_name_value("Button", "Click", "play", i);
        m_analytics->stopSession();
    }

    // Every event the server received on "util/analytics", batch by batch, in arrival order.
    std::vector<platform::Value> receivedBatches()
    {
        std::vector<platform::Value> batches;
        const platform::Value recorded = control("GET", "requests");
        for (const platform::Value& request : recorded["requests"].arrayItems()) {
            if (request["path"].stringValue().find("util/analytics") == std::string::npos)
                continue;
            // Expects success for each upload, so this helper fits only a test in which the server
            // refuses none.
            EXPECT_EQ(request["status"], platform::Value(200));
            platform::Expected<platform::Value> body = platform::parseJSON(request["body"].stringValue());
            EXPECT_TRUE(body) << request["body"].description();
            if (body)
                batches.push_back((*body)["event"]);
        }
        return batches;
    }

    // Puts the "seq" values of all batches into one sorted list, since uploads may arrive in any
    // order, and gathers the "sid" values in a set whose size tells how many sessions they came
    // from. Repeated numbers stay in the list, so an event sent twice breaks the comparison with
    // oneTo().
    static std::vector<uint64_t> sequenceNumbers(
        const std::vector<platform::Value>& batches, std::set<std::string>* sessions)
    {
        std::vector<uint64_t> numbers;
        for (const platform::Value& batch : batches) {
            for (const platform::Value& event : batch.arrayItems()) {
                numbers.push_back(event["seq"].unsignedLongLongValue());
                sessions->insert(event["sid"].stringValue());
            }
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    static std::vector<uint64_t> oneTo(uint64_t last)
    {
        std::vector<uint64_t> numbers;
        for (uint64_t n = 1; n <= last; ++n)
            numbers.push_back(n);
        return numbers;
    }

    // The transfers end on the dispatcher's workers, which do not wake the main loop: look often.
    bool uploadsEnded()
    {
        // 600 slices of 0.05 seconds allow about 30 seconds in all, and the end of each slice is a
        // fresh look at the queue.
        for (int slice = 0; slice < 600; ++slice) {
            if (runUntil([] { return manager().networkQueue().operationCount() == 0; }, 0.05))
                return true;
        }
        return false;
    }

    Ref<LAnalytics> m_analytics;
};

TEST_F(Network_LAnalyticsUpload, ASessionUploadsBatchesWithContinuousSequenceNumbersAndDropsTheirFiles)
{
    playOneSession();
    ASSERT_TRUE(runUntil([this] { return batchFileCount() == 0; }));
    std::vector<platform::Value> batches = receivedBatches();
    ASSERT_EQ(batches.size(), 3u);
    std::set<std::string> sessions;
    EXPECT_EQ(sequenceNumbers(batches, &sessions), oneTo(45));
    EXPECT_EQ(sessions.size(), 1u);

    // The upload is a bare operation: gzip JSON, no signature, no session or application headers.
    const platform::Value recorded = control("GET", "requests");
    for (const platform::Value& request : recorded["requests"].arrayItems()) {
        if (request["path"].stringValue().find("util/analytics") == std::string::npos)
            continue;
        const platform::Value& headers = request["headers"];
        // Searching the text of all headers at once catches any field whose name or value contains
        // X-Lorvex, not just one known name.
        std::string all = headers.description();
        EXPECT_NE(all.find("gzip"), std::string::npos) << all;
        EXPECT_EQ(all.find("X-Lorvex"), std::string::npos) << all;
    }
}

TEST_F(Network_LAnalyticsUpload, WithTheServerDownBatchesStayOnDiskAndGoOutAtTheNextSession)
{
    // Nothing is expected to listen on this port, so the connections are refused instead of
    // answered.
    manager().addServer(*LNetworkServer::serverWithName_andBaseURL("Down", "http://127.0.0.1:1/"));
    ASSERT_TRUE(manager().useServer("Down"));
    playOneSession();
    // Each failed transfer leaves its file: wait until all three have been tried.
    ASSERT_TRUE(uploadsEnded());
    // Lets the work that the ended transfers left for the main loop run first, so the files are
    // counted after the last chance to drop one.
    drainMainLoop();
    EXPECT_EQ(batchFileCount(), 3u);

    ASSERT_TRUE(manager().useServer("Production"));
    // A session without events adds no batch of its own; it serves to pick up the three files left
    // behind.
    m_analytics->startSession();
    m_analytics->stopSession();
    ASSERT_TRUE(runUntil([this] { return batchFileCount() == 0; }));
    std::set<std::string> sessions;
    EXPECT_EQ(sequenceNumbers(receivedBatches(), &sessions), oneTo(45)); // as they were first flushed
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(Network_LAnalyticsUpload, ARefusedBatchIsKeptForTheNextSession)
{
    // Count 0 leaves the rule in force for each upload, so all three batches are refused until the
    // rules are deleted below.
    addRule(R"({"match": {"path": "util/analytics", "count": 0}, "action": {"status": 503}})");
    playOneSession();
    ASSERT_TRUE(uploadsEnded());
    drainMainLoop();
    EXPECT_EQ(batchFileCount(), 3u);

    control("DELETE", "rules");
    m_analytics->startSession();
    ASSERT_TRUE(runUntil([this] { return batchFileCount() == 0; }));
}

} // namespace
} // namespace network_test
