/*
 * Moves each message through three lists: incoming, pending deletion, and deleting while a request
 * is in flight. A timer tick runs update(), which starts a poll or a delete batch once its
 * interval has passed; the replies come back through callbacks that change the lists. One poll and
 * one delete may be in flight at a time, each guarded by its own flag. Callbacks compare the
 * generation they were sent under with the current one, so a reply from before reset() changes
 * nothing.
 */
#include "base/network/LMessageCenter.h"

#include "base/network/LNetworkRequests.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace {

} // namespace

Ref<LMessageCenter> LMessageCenter::defaultCenter()
{
    static platform::SharedSlot<Ref<LMessageCenter>> slot;
    static std::mutex making;
    // The lock makes the empty check and the creation one step, so two first callers cannot each
    // make a center.
    std::lock_guard guard(making);
    Ref<LMessageCenter>& shared = slot.value();
    if (!shared)
        shared = makeRef<LMessageCenter>();
    return shared;
}

double LMessageCenter::deviceTime()
{
    return platform::wallTimeSinceReferenceDate();
}

void LMessageCenter::registerMessageFactory(const std::string& messageType, MessageFactory factory)
{
    m_messageTypeClassMap[messageType] = std::move(factory);
}

void LMessageCenter::setEnablePolling(bool enable)
{
    // Returning on an unchanged value keeps the timer calls paired: one add for each switch on,
    // one remove for each switch off.
    if (enable == m_enablePolling)
        return;
    m_enablePolling = enable;
    if (enable)
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kTickIntervalSeconds);
    else
        LGameTimer::sharedTimer()->removeTimerListener(*this);
}

void LMessageCenter::setPollingIntervalSeconds(uint32_t seconds)
{
    m_pollingIntervalSeconds = std::max(seconds, kMinimumPollingIntervalSeconds);
}

void LMessageCenter::setDeleteIntervalSeconds(uint32_t seconds)
{
    m_deleteIntervalSeconds = std::max<uint32_t>(seconds, 1);
}

std::vector<Ref<LMessage>> LMessageCenter::incomingMessagesOfType(const std::string& messageType) const
{
    std::vector<Ref<LMessage>> matching;
    for (const Ref<LMessage>& message : m_incomingMessages) {
        if (message->messageType() == messageType)
            matching.push_back(message);
    }
    return matching;
}

void LMessageCenter::deleteMessage(LMessage& message)
{
    auto it = std::find_if(m_incomingMessages.begin(), m_incomingMessages.end(),
        [&message](const Ref<LMessage>& held) { return held.get() == &message; });
    if (it == m_incomingMessages.end())
        return;
    // Copied before the erase, which invalidates the iterator; the copied reference also keeps the
    // message alive between lists.
    m_pendingDeletedMessages.push_back(*it);
    m_incomingMessages.erase(it);
}

void LMessageCenter::deleteAllMessagesOfType(const std::string& messageType)
{
    // Loops over the copy that incomingMessagesOfType returns, because deleteMessage erases from
    // m_incomingMessages.
    for (const Ref<LMessage>& message : incomingMessagesOfType(messageType))
        deleteMessage(*message);
}

std::unordered_set<int64_t> LMessageCenter::heldMessageIds() const
{
    std::unordered_set<int64_t> ids;
    ids.reserve(m_incomingMessages.size() + m_pendingDeletedMessages.size() + m_deletingMessages.size());
    // Messages awaiting deletion count as held: the server may still return them until the delete
    // is done, and they must not come in again.
    for (const auto* list : { &m_incomingMessages, &m_pendingDeletedMessages, &m_deletingMessages })
        for (const Ref<LMessage>& message : *list)
            ids.insert(message->messageID());
    return ids;
}

void LMessageCenter::addIncomingMessages(const platform::Value& records)
{
    // Gathered once per page: looking through every held message for each record made a
    // long poll quadratic.
    std::unordered_set<int64_t> held = heldMessageIds();
    for (const platform::Value& record : records.arrayItems()) {
        if (!record.isDictionary())
            continue;
        int64_t messageId = record["id"].longLongValue();
        // The same record twice (a repeated reply) would deliver its payload twice.
        if (!held.insert(messageId).second) {
            LLOG_INFO(
                LogGroup::LMessageCenter, "Dropped message %lld: already held", static_cast<long long>(messageId));
            continue;
        }
        const platform::Value& type = record["messageType"];
        // A type that is not a string is treated like an unregistered one and gives a plain
        // LMessage.
        auto factory = type.isString() ? m_messageTypeClassMap.find(type.stringValue()) : m_messageTypeClassMap.end();
        Ref<LMessage> message = factory != m_messageTypeClassMap.end() ? factory->second() : makeRef<LMessage>();
        // Appended before its set-up, so a payload message's delayed deletion finds it.
        m_incomingMessages.push_back(message);
        message->initWithDict(record);
    }
}

void LMessageCenter::pollForMessages()
{
    if (m_pollPending)
        return;
    m_pagesThisPoll = 0;
    requestPage();
}

bool LMessageCenter::takePageCursor(const platform::Value& reply)
{
    int64_t serverTime = reply["serverTime"].longLongValue();
    const platform::Value& records = reply["message"];
    const platform::Value& last
        = records.isArray() && !records.empty() ? records[records.size() - 1] : platform::Value();
    // Without an integer id on the last record there is no cursor to continue from, so "more" is
    // ignored.
    bool more = reply["more"].boolValue() && last["id"].isInteger();
    // A page must move the cursor forward: a server that repeats itself is not followed.
    if (more) {
        int64_t lastId = last["id"].longLongValue();
        // With a stored time of 1000 and cursor 50, a reply at time 1000 ending in id 80 is
        // forward, one ending in id 50 is not, and one at time 1001 is forward whatever its id.
        bool forward = serverTime > m_lastServerPollTS
            || (serverTime == m_lastServerPollTS && (!m_pageCursorId || lastId > *m_pageCursorId));
        if (!forward) {
            LLOG_ERROR(LogGroup::LMessageCenter, "Message page does not move forward; waiting for the next poll");
            more = false;
        } else {
            m_pageCursorId = lastId;
        }
    }
    if (!more)
        m_pageCursorId.reset();
    m_lastServerPollTS = serverTime;
    // On the 100th page with more behind it the count reaches 100 and this returns false, but the
    // cursor stays set, so the next poll resumes there.
    return more && ++m_pagesThisPoll < kMaxPagesPerPoll;
}

void LMessageCenter::requestPage()
{
    m_pollPending = true;
    Ref<LMessageCenter> self { *this };
    uint32_t generation = m_generation;
    auto finished = [self, generation](const platform::Value& reply) {
        // Leaves m_pollPending alone, since after a reset the flag may belong to a newer poll.
        if (generation != self->m_generation)
            return;
        // Runs before requestPage(), which builds the next request from the time and cursor stored
        // here.
        bool nextPage = self->takePageCursor(reply);
        self->m_pollPending = false;
        self->addIncomingMessages(reply["message"]);
        if (nextPage)
            self->requestPage();
    };
    auto failed = [self, generation](const platform::Error& error) {
        if (generation != self->m_generation)
            return;
        LLOG_ERROR(LogGroup::LMessageCenter, "Error polling for messages: %@", error);
        self->m_pollPending = false;
    };
    if (m_pageCursorId) {
        platform::Value body = platform::Value::dictionary(
            { { "sinceTime", static_cast<double>(m_lastServerPollTS) }, { "afterId", *m_pageCursorId } });
        LNetworkRequests::createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
            "messaging/retrieve", std::move(body), true, std::move(finished), std::move(failed));
    } else {
        LNetworkRequests::requestMessageRetrieve_finishedBlock_failedBlock(
            static_cast<double>(m_lastServerPollTS), std::move(finished), std::move(failed));
    }
    // Stamped when a request is sent, not when it succeeds, so a failed poll waits a full interval
    // before the next try.
    m_lastPollTS = deviceTime();
}

void LMessageCenter::deletePendingMessages()
{
    if (m_deletePending)
        return;
    // Stamped before the empty check, so an empty batch also waits out the interval.
    m_lastDeleteTS = deviceTime();
    if (m_pendingDeletedMessages.empty())
        return;
    m_deletePending = true;
    m_deletingMessages.insert(
        m_deletingMessages.end(), m_pendingDeletedMessages.begin(), m_pendingDeletedMessages.end());
    m_pendingDeletedMessages.clear();
    std::vector<int64_t> ids;
    for (const Ref<LMessage>& message : m_deletingMessages)
        ids.push_back(message->messageID());

    Ref<LMessageCenter> self { *this };
    int32_t taskId = m_backgroundTaskId;
    uint32_t generation = m_generation;
    // Returns the whole batch to the pending list and frees the flag, so a later tick sends the
    // same ids again.
    auto putBack = [self] {
        auto& pending = self->m_pendingDeletedMessages;
        pending.insert(pending.end(), self->m_deletingMessages.begin(), self->m_deletingMessages.end());
        self->m_deletingMessages.clear();
        self->m_deletePending = false;
    };
    LNetworkRequests::requestMessageDelete_finishedBlock_failedBlock(
        ids,
        [self, taskId, generation, putBack](const platform::Value&) {
            if (generation != self->m_generation)
                return;
            // A batch sent at task id 3 and answered after a move to the background (4) and back
            // (5) does not match; it is put back and willBeDeleted is not called yet.
            if (taskId != self->m_backgroundTaskId) {
                putBack();
                return;
            }
            // Taken into a local, with the list and flag settled first, so a willBeDeleted that
            // calls back into the center cannot disturb this loop.
            std::vector<Ref<LMessage>> deleted = std::move(self->m_deletingMessages);
            self->m_deletingMessages.clear();
            self->m_deletePending = false;
            for (const Ref<LMessage>& message : deleted)
                message->willBeDeleted();
        },
        [self, generation, putBack](const platform::Error& error) {
            if (generation != self->m_generation)
                return;
            LLOG_ERROR(LogGroup::LMessageCenter, "Encountered error deleting messages: %@", error);
            putBack();
        });
}

void LMessageCenter::update()
{
    double now = deviceTime();
    // The comparison is strict: with ticks exactly 2 seconds apart and an interval of 180, the
    // next poll starts at 182. A zero m_lastPollTS makes the first tick poll at once.
    if (m_enablePolling && now - m_lastPollTS > m_pollingIntervalSeconds)
        pollForMessages();
    if (now - m_lastDeleteTS > m_deleteIntervalSeconds)
        deletePendingMessages();
}

void LMessageCenter::timerFired(float)
{
    update();
}

void LMessageCenter::reset()
{
    // Replies still under way now fail their generation check, which is why both pending flags can
    // be cleared below without waiting for them.
    ++m_generation;
    m_incomingMessages.clear();
    m_pendingDeletedMessages.clear();
    m_deletingMessages.clear();
    // Message classes must be registered again before the next poll, or their records become plain
    // LMessage objects.
    m_messageTypeClassMap.clear();
    setEnablePolling(false);
    m_pollPending = false;
    m_deletePending = false;
    m_lastPollTS = 0;
    m_lastServerPollTS = 0;
    m_pageCursorId.reset();
    m_pagesThisPoll = 0;
    m_lastDeleteTS = 0;
}
