// The server inbox against the local server: polling, deletion in batches, payloads
// delivered once after the server confirmed their deletion, and the checks on
// repeated records and senders.

#include "ServerConnectionFixture.h"

#include "base/network/LPayloadMessage.h"

#include "base/core/LGameTimer.h"

using namespace network_test;

namespace {

// Ids in the order deliverPayload ran. It lives at file level because the inbox, not the test,
// creates the TestGrantMessage objects, and SetUp empties it so that a test sees only its own
// deliveries.
std::vector<int64_t> s_delivered;

// The request log keeps bodies as JSON text inside a JSON value, so they need a second parse. Text
// that does not parse becomes a default Value, so the caller's size and equality checks fail
// instead of an empty result being dereferenced.
platform::Value parsedJSON(const platform::Value& text)
{
    platform::Expected<platform::Value> parsed = platform::parseJSON(text.stringValue());
    return parsed ? *parsed : platform::Value();
}

// A grant from the server; what it delivers is recorded.
class TestGrantMessage final : public LPayloadMessage {
public:
    static std::string messageType() { return "GrantReward"; }
    void deliverPayload() override { s_delivered.push_back(messageID()); }
};

// A logged-in user with the shared inbox. The usual order in a test is inject, advanceServerClock,
// poll, waitForPendingDeletions, deleteBatch; skipping the clock step leaves a fresh message out
// of the poll's reply, and skipping the wait can send a batch that does not yet name the grant.
class Network_MessageCenter : public ServerConnectionFixture {
protected:
    void SetUp() override
    {
        ServerConnectionFixture::SetUp();
        s_delivered.clear();
        // The login has to be complete before the user id is read, since injected messages are
        // addressed to it. A failure here leaves SetUp early, and GoogleTest then does not run the
        // test body.
        ASSERT_EQ(login().finishedCalls, 1);
        m_userId = QVUserConnection::instance()->userId();
        m_inbox = LMessageCenter::defaultCenter();
        // Ties the type text "GrantReward" to the recording class. This has to come before the
        // first poll, or the grants it brings would not be made as TestGrantMessage.
        m_inbox->registerMessageClass<TestGrantMessage>();
    }

    // Puts a message straight into the server's store and returns the id the server gave it; the
    // client learns of it only by polling. The body travels as text, not as nested JSON, which
    // lets a test store a broken one such as "{".
    int64_t inject(const std::string& type, int64_t fromUserId, const std::string& body = "{}")
    {
        platform::Value message = platform::Value::dictionary(
            { { "toUserId", m_userId }, { "fromUserId", fromUserId }, { "messageType", type }, { "body", body } });
        return control("POST", "messages", platform::toJSON(message))["id"].longLongValue();
    }

    // Messages are returned once their second has passed on the server's clock.
    void advanceServerClock(int64_t seconds)
    {
        // The server is told the total offset, not the step: two calls with 2 post 2 and then 4.
        m_clockOffset += seconds;
        control("POST", "clock", platform::stringWithFormat("{\"offsetSeconds\": %lld}", (long long)m_clockOffset));
    }

    // Runs one poll to its end, follow-up pages included. A timeout is a fatal failure, but
    // ASSERT_TRUE returns only from this helper, so the calling test carries on with its next
    // line.
    void poll()
    {
        m_inbox->pollForMessages();
        ASSERT_TRUE(runUntil([this] { return !m_inbox->pollPending(); }));
    }

    // Sends what is queued and returns once the batch is answered, whether the server confirmed or
    // refused it. Callers have to check the outcome themselves; with nothing queued it must also
    // come back.
    void deleteBatch()
    {
        m_inbox->deletePendingMessages();
        ASSERT_TRUE(runUntil([this] { return !m_inbox->deletePending(); }));
    }

    // Payload messages queue themselves for deletion shortly after arriving.
    void waitForPendingDeletions(size_t count)
    {
        // The wait ends at count or more, within 5 as the limit passed to runUntil, so a test that
        // needs an exact number checks it afterwards.
        ASSERT_TRUE(runUntil([&] { return m_inbox->pendingDeletedMessages().size() >= count; }, 5));
    }

    // Asks the server's own list rather than the inbox. An id that is not listed gives false just
    // like one that is listed and not deleted.
    bool deletedOnServer(int64_t messageId)
    {
        platform::Value reply = control("GET", "messages");
        for (const platform::Value& message : reply["messages"].arrayItems()) {
            if (message["id"].longLongValue() == messageId)
                return message["deleted"].boolValue();
        }
        return false;
    }

    int64_t m_userId = 0;
    int64_t m_clockOffset = 0;
    Ref<LMessageCenter> m_inbox;
};

} // namespace

TEST_F(Network_MessageCenter, ThreeQueuedMessagesArePolledAndThePayloadIsDeliveredOnceAfterItsDeletion)
{
    int64_t first = inject("Note", 0, R"({"text":"hello"})");
    int64_t grant = inject("GrantReward", 0, R"({"rewardDef":"gift"})");
    // An unfinished JSON object as the body: the message must still arrive, with an empty
    // dictionary in place of the body, instead of being dropped or stopping the poll.
    int64_t last = inject("Note", 0, "{");
    advanceServerClock(2);

    poll();
    ASSERT_EQ(m_inbox->incomingMessages().size(), 3u);
    EXPECT_EQ(m_inbox->incomingMessages()[0]->messageID(), first);
    EXPECT_EQ(m_inbox->incomingMessages()[0]->bodyDictionary()["text"].stringValue(), "hello");
    EXPECT_TRUE(m_inbox->incomingMessages()[2]->bodyDictionary().isDictionary());
    EXPECT_TRUE(m_inbox->incomingMessages()[2]->bodyDictionary().empty());
    EXPECT_GT(m_inbox->lastServerPollTS(), 0);

    waitForPendingDeletions(1);
    // Of the three held messages the grant has moved to the deletion queue and the two notes
    // remain. Queuing alone delivers nothing.
    EXPECT_EQ(m_inbox->incomingMessages().size(), 2u);
    EXPECT_EQ(m_inbox->incomingMessagesOfType("Note").size(), 2u);
    EXPECT_TRUE(s_delivered.empty());

    // Called directly instead of through deleteBatch, so that the state between sending and the
    // reply can be checked before runUntil lets the answer in.
    m_inbox->deletePendingMessages();
    EXPECT_TRUE(m_inbox->deletePending());
    EXPECT_TRUE(s_delivered.empty()) << "delivered before the server confirmed";
    ASSERT_TRUE(runUntil([this] { return !m_inbox->deletePending(); }));
    EXPECT_EQ(s_delivered, (std::vector<int64_t> { grant }));
    EXPECT_TRUE(deletedOnServer(grant));
    // The note was never queued, so the batch must have left it alone on the server.
    EXPECT_FALSE(deletedOnServer(last));

    // Later polls and batches never bring it back.
    advanceServerClock(2);
    // The size stays at 2 only if the notes already held are not added again and the deleted grant
    // is not returned.
    poll();
    deleteBatch();
    EXPECT_EQ(m_inbox->incomingMessages().size(), 2u);
    EXPECT_EQ(s_delivered.size(), 1u);
}

TEST_F(Network_MessageCenter, ARecordAlreadyHeldIsDropped)
{
    int64_t grant = inject("GrantReward", 0);
    advanceServerClock(2);
    poll();
    // Copies the raw record while the grant is still the first incoming message; after
    // waitForPendingDeletions it would no longer be in that list.
    platform::Value again = platform::Value::array({ m_inbox->incomingMessages()[0]->properties() });
    m_inbox->addIncomingMessages(again);
    waitForPendingDeletions(1);
    // The same record again, now that the grant sits in the deletion queue: the duplicate check
    // has to look there as well as in the incoming list.
    m_inbox->addIncomingMessages(again);
    // The sum covers both lists, so a second copy would show up in whichever one it landed.
    EXPECT_EQ(m_inbox->incomingMessages().size() + m_inbox->pendingDeletedMessages().size(), 1u);
    deleteBatch();
    EXPECT_EQ(s_delivered, (std::vector<int64_t> { grant }));
}

TEST_F(Network_MessageCenter, ARecordTheServerSendsTwiceIsDeletedAndDeliveredOnce)
{
    int64_t grant = inject("GrantReward", 0);
    advanceServerClock(2);
    // Makes the server repeat the records within one reply, which tests the duplicate check inside
    // a single batch of incoming records.
    addRule(R"({"match": {"path": "messaging/retrieve"}, "action": {"duplicate": true}})");
    // Empties the request log after the login, so that the counts below cover just this poll and
    // this delete.
    control("DELETE", "requests");
    poll();
    waitForPendingDeletions(1);
    deleteBatch();

    // The poll's reply held the record twice; the delete batch named it once.
    std::vector<platform::Value> retrieved, deleted;
    platform::Value records = control("GET", "requests")["requests"];
    for (const platform::Value& record : records.arrayItems()) {
        if (record["path"].stringValue() == "/messaging/retrieve.signed")
            retrieved.push_back(parsedJSON(record["replyBody"]));
        else if (record["path"].stringValue() == "/messaging/delete.signed")
            deleted.push_back(parsedJSON(record["body"]));
    }
    // Fatal checks, because the lines below index into these lists.
    ASSERT_EQ(retrieved.size(), 1u);
    ASSERT_EQ(retrieved[0]["message"].size(), 2u);
    EXPECT_EQ(retrieved[0]["message"][0]["id"].longLongValue(), grant);
    EXPECT_EQ(retrieved[0]["message"][1]["id"].longLongValue(), grant);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0]["messageId"], platform::Value::array({ grant }));

    EXPECT_EQ(s_delivered, (std::vector<int64_t> { grant }));
    EXPECT_TRUE(m_inbox->incomingMessages().empty());
    EXPECT_TRUE(m_inbox->pendingDeletedMessages().empty());
    EXPECT_TRUE(deletedOnServer(grant));
}

TEST_F(Network_MessageCenter, GrantsFromPlayersAreDeletedButNeverDelivered)
{
    // Sender 77 instead of 0, the sender of the grants that are delivered in the other tests. The
    // message takes the same path into the deletion queue and is deleted on the server; only the
    // delivery is withheld.
    int64_t forged = inject("GrantReward", 77);
    advanceServerClock(2);
    poll();
    waitForPendingDeletions(1);
    deleteBatch();
    EXPECT_TRUE(s_delivered.empty());
    EXPECT_TRUE(deletedOnServer(forged));
}

TEST_F(Network_MessageCenter, AFailedDeleteKeepsThePayloadUntilALaterConfirmation)
{
    int64_t grant = inject("GrantReward", 0);
    advanceServerClock(2);
    poll();
    waitForPendingDeletions(1);
    // Added after the poll so that it meets the first delete. The rule gives no count and is not
    // removed, yet the last batches of this test are expected to succeed.
    addRule(R"({"match": {"path": "messaging/delete"}, "action": {"fault": {"errorCode": "UNKNOWN_ERROR"}}})");
    deleteBatch();
    EXPECT_TRUE(s_delivered.empty());
    EXPECT_EQ(m_inbox->pendingDeletedMessages().size(), 1u);

    // A delete answered after the application went to the background puts them back too.
    m_inbox->deletePendingMessages();
    // Has to come while the batch is in flight, after deletePendingMessages and before runUntil
    // lets its answer in; the grant must then return to the queue undelivered.
    m_inbox->applicationDidEnterBackground();
    ASSERT_TRUE(runUntil([this] { return !m_inbox->deletePending(); }));
    EXPECT_TRUE(s_delivered.empty());
    EXPECT_EQ(m_inbox->pendingDeletedMessages().size(), 1u);

    // The same grant is sent for the third time and delivered on this confirmation. The batch
    // after it finds the queue empty and must not deliver again.
    deleteBatch();
    EXPECT_EQ(s_delivered, (std::vector<int64_t> { grant }));
    deleteBatch();
    EXPECT_EQ(s_delivered.size(), 1u);
}

TEST_F(Network_MessageCenter, PollingOnTheGameTimerPollsAtTheFirstTick)
{
    inject("Note", 0);
    advanceServerClock(2);
    // With an interval of 60 and a wait limit of 10, the message can arrive in time only if the
    // first tick polls at once instead of waiting out an interval.
    m_inbox->setPollingIntervalSeconds(60);
    m_inbox->setEnablePolling(true);
    LGameTimer::sharedTimer()->startTimer();
    EXPECT_TRUE(runUntil([this] { return m_inbox->incomingMessages().size() == 1; }, 10));
    m_inbox->setEnablePolling(false);
    EXPECT_EQ(LGameTimer::sharedTimer()->listenerCount(), 1u) << "removed at the next tick";
    // The timer is shared by the whole process; without the reset it would keep running with this
    // listener into later tests.
    LGameTimer::resetSharedTimer();
}

TEST(Network_MessageCenterSettings, IntervalsAreClampedAndDeleteOnlyMovesHeldMessages)
{
    Ref<LMessageCenter> inbox = makeRef<LMessageCenter>();
    // Polling has a floor of 15 and deleting a floor of 1: setting 10 gives 15 and 10, setting 0
    // gives 15 and 1, and 600 passes through both unchanged.
    const struct {
        uint32_t set;
        uint32_t polling;
        uint32_t deleting;
    } cases[] = { { 10, 15, 10 }, { 0, 15, 1 }, { 15, 15, 15 }, { 600, 600, 600 } };
    for (const auto& entry : cases) {
        inbox->setPollingIntervalSeconds(entry.set);
        inbox->setDeleteIntervalSeconds(entry.set);
        EXPECT_EQ(inbox->pollingIntervalSeconds(), entry.polling);
        EXPECT_EQ(inbox->deleteIntervalSeconds(), entry.deleting);
    }
    // A message that was never added to this inbox. Queuing it would make a later batch name an id
    // the inbox does not hold.
    Ref<LMessage> stranger = makeRef<LMessage>();
    stranger->initWithDict(platform::Value::dictionary({ { "id", 9 } }));
    inbox->deleteMessage(*stranger);
    EXPECT_TRUE(inbox->pendingDeletedMessages().empty());
}

TEST_F(Network_MessageCenter, AFloodedInboxIsDrainedInPagesThatStayBelowTheReplyLimit)
{
    // More than the client's 16 MiB reply limit waits: in one reply it could never arrive.
    constexpr int64_t kMessages = 4600;
    const std::string body = "{\"text\":\"" + std::string(4000, 'g') + "\"}";
    // Guards the test's own premise: each body is 4011 bytes, so 4600 of them make 18,450,600
    // bytes against a limit of 16,777,216. A shorter body or a smaller count could let everything
    // fit in one reply and prove nothing.
    ASSERT_GT(kMessages * int64_t(body.size()), 16 << 20);
    platform::Value flood = platform::Value::dictionary({ { "toUserId", m_userId }, { "fromUserId", 0 },
        { "messageType", "Note" }, { "body", body }, { "count", kMessages } });
    // The count field makes the server store all the copies in one control call.
    control("POST", "messages", platform::toJSON(flood));
    advanceServerClock(2);

    // Written out instead of calling poll, because draining this many pages needs the longer limit
    // of 120.
    m_inbox->pollForMessages();
    ASSERT_TRUE(runUntil([this] { return !m_inbox->pollPending(); }, 120));
    ASSERT_EQ(m_inbox->incomingMessages().size(), size_t(kMessages));
    // Strictly rising ids show that the pages were joined in order and that no record at a page
    // border came twice.
    for (size_t i = 1; i < m_inbox->incomingMessages().size(); ++i)
        EXPECT_LT(m_inbox->incomingMessages()[i - 1]->messageID(), m_inbox->incomingMessages()[i]->messageID());
    EXPECT_FALSE(m_inbox->pageCursorId());
}

TEST_F(Network_MessageCenter, OnePollFollowsABoundedNumberOfPages)
{
    // Tiny messages: more pages than one poll follows.
    constexpr size_t kMessages = LMessageCenter::kMaxPagesPerPoll * 100 + 50;
    platform::Value flood = platform::Value::dictionary({ { "toUserId", m_userId }, { "fromUserId", 0 },
        { "messageType", "Note" }, { "body", "{}" }, { "count", int64_t(kMessages) } });
    control("POST", "messages", platform::toJSON(flood));
    advanceServerClock(2);
    m_inbox->pollForMessages();
    ASSERT_TRUE(runUntil([this] { return !m_inbox->pollPending(); }, 240));
    // Pages of these messages hold 100 records, so the first poll stops after kMaxPagesPerPoll
    // full pages and leaves exactly the 50 extra ones.
    EXPECT_EQ(m_inbox->incomingMessages().size(), kMessages - 50);
    EXPECT_TRUE(m_inbox->pageCursorId()) << "the next poll goes on from here";
    // Starts from the kept cursor, fetches the last 50 and clears the cursor, since nothing more
    // waits.
    poll();
    EXPECT_EQ(m_inbox->incomingMessages().size(), kMessages);
    EXPECT_FALSE(m_inbox->pageCursorId());
}

TEST_F(Network_MessageCenter, APageThatDoesNotMoveForwardIsNotFollowed)
{
    // A made-up record that is not in the server's store; the rule below returns it as the whole
    // reply, always with "more" set, which would invite the client to ask forever.
    platform::Value record = platform::Value::dictionary(
        { { "id", 5000 }, { "fromUserId", 0 }, { "toUserId", m_userId }, { "messageType", "Note" }, { "body", "{}" } });
    platform::Value stuck = platform::Value::dictionary(
        { { "message", platform::Value::array({ record }) }, { "serverTime", 0 }, { "more", true } });
    // The count of 0 keeps the rule in force for repeated retrieves; both requests counted below
    // get this same page.
    addRule(platform::toJSON(platform::Value::dictionary(
        { { "match", platform::Value::dictionary({ { "path", "messaging/retrieve" }, { "count", 0 } }) },
            { "action", platform::Value::dictionary({ { "body", stuck } }) } })));
    control("DELETE", "requests");
    poll();

    // The first reply moves the position from nothing to id 5000; the second ends at 5000 again,
    // so the poll stops there, drops the repeated record and keeps no cursor.
    size_t retrieves = 0;
    platform::Value requests = control("GET", "requests")["requests"];
    for (const platform::Value& request : requests.arrayItems())
        retrieves += request["path"].stringValue() == "/messaging/retrieve.signed";
    EXPECT_EQ(retrieves, 2u) << "the first page, and one more that repeated it";
    EXPECT_EQ(m_inbox->incomingMessages().size(), 1u);
    EXPECT_FALSE(m_inbox->pageCursorId());
}
