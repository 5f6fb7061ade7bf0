/*
 * Serves a player's inbox: reading it in pages, deleting from it and sending gifts into it. The
 * handlers take the caller's identity from the request's session user and the time from the server
 * flags, so neither is read from the body. A request is checked in full before the store is asked
 * to change anything, and bad input ends in a validation fault with a text for the client. The
 * store does the paging, the deleting and the counting against caps; the handlers choose the
 * limits and turn the outcome into a reply.
 */
#include "gameserver/endpoints/MessagingEndpoints.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"

#include <cmath>

namespace gameserver {

namespace {

constexpr const char* kMessagingAppCode = "QVL";

ServerReply invalidMessaging(std::string message)
{
    return ServerReply::fault(ServerFault::validationError(std::move(message)));
}

} // namespace

MessagingRetrieveEndpoint::MessagingRetrieveEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
    , m_flags(flags)
{
}

ServerReply MessagingRetrieveEndpoint::handle(const GameRequest& request)
{
    const platform::Value& since = request.body["sinceTime"];
    if (!since.isNull() && !since.isNumber())
        return invalidMessaging("\"sinceTime\" must be a number");
    // A missing "sinceTime" counts as 0, which asks for messages from the epoch on.
    double sinceSeconds = since.isNumber() ? since.doubleValue() : 0;
    if (!std::isfinite(sinceSeconds))
        return invalidMessaging("\"sinceTime\" must be a finite number");
    const platform::Value& after = request.body["afterId"];
    if (!after.isNull() && !after.isInteger())
        return invalidMessaging("\"afterId\" must be a message id");
    // An absent id stays nullopt rather than becoming 0, so the store can tell a first request
    // from one that continues after a record.
    std::optional<int64_t> afterId = after.isInteger() ? std::optional<int64_t>(after.longLongValue()) : std::nullopt;
    // Read once, so that the page's upper bound and the "serverTime" in the reply are the same
    // second. A message created later in that second is outside this page and is found by the next
    // request, which starts there.
    int64_t now = m_flags.serverTime();
    // Rounding up keeps whole-second times that are not before the asked one: 10.2 becomes 11,
    // while 10 stays 10. The clamp comes first because casting a double outside the int64_t range
    // is undefined; 1e15 seconds is far beyond real times and still fits.
    int64_t from = static_cast<int64_t>(std::ceil(std::clamp(sinceSeconds, -1e15, 1e15)));
    ServerStore::MessagePage page = m_store->messagesFor(
        request.userId, kMessagingAppCode, from, afterId, now, kMaxRecordsPerPage, kMaxPageBodyBytes);
    platform::Value messages = std::move(page.records);
    // Doubling happens after the page was cut, so a full page of 100 records goes out as 200, and
    // "more" and the last creation time still describe the undoubled page.
    if (request.duplicateRecords) {
        // Each record right after itself, the way a repeated row would arrive.
        platform::Value twice = platform::Value::array();
        for (const platform::Value& record : messages.arrayItems()) {
            twice.append(record);
            twice.append(record);
        }
        messages = std::move(twice);
    }
    // A final page hands out now as the next starting point. An unfinished one must hand out its
    // last record's time instead, or the rest would be skipped: if record 100 was created at 5000,
    // the next request sends 5000 with that record's id and still gets the others of second 5000.
    if (!page.more)
        return ServerReply::json(platform::Value::dictionary({ { "message", messages }, { "serverTime", now } }));
    // A client that ignores "more" asks again from the last record's second and
    // drops the records it already holds: nothing is lost either way.
    return ServerReply::json(platform::Value::dictionary(
        { { "message", messages }, { "serverTime", page.lastCreatedAt }, { "more", true } }));
}

// Deleted messages count against a sender's cap: they must outlive its window.
static_assert(ServerStore::kDeletedMessageKeepSeconds >= MessagingSendEndpoint::kRecipientCapSeconds);
static_assert(ServerStore::kDeletedMessageKeepSeconds >= MessagingSendEndpoint::kReceivedCapSeconds);

MessagingDeleteEndpoint::MessagingDeleteEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
    , m_flags(flags)
{
}

ServerReply MessagingDeleteEndpoint::handle(const GameRequest& request)
{
    const platform::Value& ids = request.body["messageId"];
    if (!ids.isArray())
        return invalidMessaging("\"messageId\" must be an array of ids");
    // Ids are gathered first, so one element of the wrong type refuses the request before any
    // message is deleted. An empty array passes and is confirmed like any other.
    std::vector<int64_t> messageIds;
    for (const platform::Value& id : ids.arrayItems()) {
        if (!id.isInteger())
            return invalidMessaging("message ids are integers");
        messageIds.push_back(id.longLongValue());
    }
    // The caller's user id goes along with the ids, as the ids alone do not say whose inbox they
    // belong to.
    m_store->deleteMessages(request.userId, messageIds, m_flags.serverTime());
    return ServerReply::json(platform::Value::dictionary());
}

MessagingSendEndpoint::MessagingSendEndpoint(
    ServerStore& store, const ServerFlags& flags, std::set<std::string> giftRewards)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
    , m_flags(flags)
    , m_giftRewards(std::move(giftRewards))
{
}

// Works in two passes over the same array: the first only checks, the second copies the checked
// fields into store messages. Limits within one request are tested here, while those that depend
// on earlier messages are left to the store.
ServerReply MessagingSendEndpoint::handle(const GameRequest& request)
{
    const platform::Value& list = request.body["message"];
    if (!list.isArray() || list.empty())
        return invalidMessaging("\"message\" must be a non-empty array");
    if (list.size() > kMaxMessagesPerRequest)
        return invalidMessaging("at most " + std::to_string(kMaxMessagesPerRequest) + " messages per request");
    // Checked whole before anything is stored: a bad element stores nothing.
    for (const platform::Value& message : list.arrayItems()) {
        // The type test stands first, so the number is read and looked up only when the value is
        // an integer.
        if (!message["toUserId"].isInteger() || !m_store->userExists(message["toUserId"].longLongValue()))
            return invalidMessaging("\"toUserId\" must name a user");
        if (!message["toApp"].isString() || message["toApp"].stringValue() != kMessagingAppCode)
            return invalidMessaging("\"toApp\" must be QVL");
        // Grants from the server itself never come from a player.
        if (!message["messageType"].isString() || message["messageType"].stringValue() != "GrantFriendGift")
            return invalidMessaging("players may send only GrantFriendGift");
        const platform::Value& body = message["body"];
        // The size is tested before parsing, so the parser is never given more than 4096 bytes.
        // The limit counts bytes of the text, not characters.
        if (!body.isString() || body.stringValue().size() > kMaxBodyBytes)
            return invalidMessaging("\"body\" must be JSON text of at most 4 KiB");
        platform::Expected<platform::Value> gift = platform::parseJSON(body.stringValue());
        if (!gift || !gift->isDictionary())
            return invalidMessaging("\"body\" must be JSON text of at most 4 KiB");
        // The recipient's game trusts a gift's sender and reward: a player speaks only
        // for himself and gives only what the game gives.
        const platform::Value& sender = (*gift)["uid"];
        if (!sender.isInteger() || sender.longLongValue() != request.userId)
            return invalidMessaging("a gift's \"uid\" must be the sender's own user id");
        const platform::Value& reward = (*gift)["rwd"];
        if (!reward.isString() || !m_giftRewards.contains(reward.stringValue()))
            return invalidMessaging("a gift's \"rwd\" must be the game's gift reward");
        const platform::Value& alias = (*gift)["als"];
        // The alias is optional: a missing or null one passes, but a present one must be a text
        // within the limit.
        if (!alias.isNull() && (!alias.isString() || alias.stringValue().size() > kMaxAliasBytes))
            return invalidMessaging("a gift's \"als\" must be a text of at most 64 bytes");
    }
    // Reads the fields without testing them again, which relies on the loop above having covered
    // every element. The body is passed on as the text the sender wrote, not as the parsed gift.
    std::vector<ServerStore::NewMessage> messages;
    for (const platform::Value& message : list.arrayItems())
        messages.push_back({ message["toUserId"].longLongValue(), "GrantFriendGift", message["body"].stringValue() });
    int64_t now = m_flags.serverTime();
    // The + 1 makes a window exactly as long as its name says when both ends count: with now at
    // 10000, the hour runs from 6401 to 10000, which is 3600 seconds. The day's window is built
    // the same way, sliding with now instead of starting at midnight. The waiting cap has no
    // window.
    ServerStore::MessageCaps caps { .senderWindowStart = now - kRecipientCapSeconds + 1,
        .perSender = kMaxMessagesPerRecipient,
        .recipientWindowStart = now - kReceivedCapSeconds + 1,
        .perRecipient = kMaxGiftsReceivedPerDay,
        .waiting = kMaxGiftsWaiting };
    // The whole list goes to the store in one call together with the caps. The result has two
    // layers: an error means the storage failed, a value says which cap was reached, if any.
    platform::Expected<ServerStore::CapReached> stored
        = m_store->addMessagesCapped(request.userId, kMessagingAppCode, messages, now, caps);
    if (!stored) {
        ServerLog::shared().error("store: %@", stored.error().localizedDescription());
        return ServerReply::fault(ServerFault::unknownError("the message could not be stored"));
    }
    // Reached caps are answered as validation faults with a text that says when to try again,
    // unlike the storage failure above, which is an unknown error.
    switch (*stored) {
    case ServerStore::CapReached::None:
        break;
    case ServerStore::CapReached::Sender:
        return invalidMessaging("at most " + std::to_string(kMaxMessagesPerRecipient)
            + " messages to one player per hour; try again later");
    case ServerStore::CapReached::Recipient:
        return invalidMessaging(
            "this player has received " + std::to_string(kMaxGiftsReceivedPerDay) + " gifts today; try again tomorrow");
    case ServerStore::CapReached::Waiting:
        return invalidMessaging(
            "this player has " + std::to_string(kMaxGiftsWaiting) + " gifts waiting; try again once some are opened");
    }
    return ServerReply::json(platform::Value::dictionary());
}

} // namespace gameserver
