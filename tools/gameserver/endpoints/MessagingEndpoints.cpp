#include "gameserver/endpoints/MessagingEndpoints.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"

#include <cmath>

namespace gameserver {

namespace {

constexpr const char* kApplicationCode = "QVL";

ServerReply invalid(std::string message)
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
        return invalid("\"sinceTime\" must be a number");
    double sinceSeconds = since.isNumber() ? since.doubleValue() : 0;
    if (!std::isfinite(sinceSeconds))
        return invalid("\"sinceTime\" must be a finite number");
    int64_t now = m_flags.serverTime();
    int64_t from = static_cast<int64_t>(std::ceil(std::clamp(sinceSeconds, -1e15, 1e15)));
    platform::Value messages = m_store->messagesFor(request.userId, kApplicationCode, from, now);
    if (request.duplicateRecords) {
        // Each record right after itself, the way a repeated row would arrive.
        platform::Value twice = platform::Value::array();
        for (const platform::Value& record : messages.arrayItems()) {
            twice.append(record);
            twice.append(record);
        }
        messages = std::move(twice);
    }
    return ServerReply::json(platform::Value::dictionary({ { "message", messages }, { "serverTime", now } }));
}

MessagingDeleteEndpoint::MessagingDeleteEndpoint(ServerStore& store)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
{
}

ServerReply MessagingDeleteEndpoint::handle(const GameRequest& request)
{
    const platform::Value& ids = request.body["messageId"];
    if (!ids.isArray())
        return invalid("\"messageId\" must be an array of ids");
    std::vector<int64_t> messageIds;
    for (const platform::Value& id : ids.arrayItems()) {
        if (!id.isInteger())
            return invalid("message ids are integers");
        messageIds.push_back(id.longLongValue());
    }
    m_store->deleteMessages(request.userId, messageIds);
    return ServerReply::json(platform::Value::dictionary());
}

MessagingSendEndpoint::MessagingSendEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({ .signing = Traits::Signing::Signed })
    , m_store(&store)
    , m_flags(flags)
{
}

ServerReply MessagingSendEndpoint::handle(const GameRequest& request)
{
    const platform::Value& list = request.body["message"];
    if (!list.isArray() || list.empty())
        return invalid("\"message\" must be a non-empty array");
    // Checked whole before anything is stored: a bad element stores nothing.
    for (const platform::Value& message : list.arrayItems()) {
        if (!message["toUserId"].isInteger() || !m_store->userExists(message["toUserId"].longLongValue()))
            return invalid("\"toUserId\" must name a user");
        if (!message["toApp"].isString() || message["toApp"].stringValue() != kApplicationCode)
            return invalid("\"toApp\" must be QVL");
        // Grants from the server itself never come from a player.
        if (!message["messageType"].isString() || message["messageType"].stringValue() != "GrantFriendGift")
            return invalid("players may send only GrantFriendGift");
        const platform::Value& body = message["body"];
        if (!body.isString() || body.stringValue().size() > kMaxBodyBytes || !platform::parseJSON(body.stringValue()))
            return invalid("\"body\" must be JSON text of at most 4 KiB");
    }
    for (const platform::Value& message : list.arrayItems()) {
        platform::Expected<int64_t> stored = m_store->addMessage(request.userId, message["toUserId"].longLongValue(),
            kApplicationCode, "GrantFriendGift", message["body"].stringValue(), m_flags.serverTime());
        if (!stored) {
            ServerLog::shared().error("store: %@", stored.error().localizedDescription());
            return ServerReply::fault(ServerFault::unknownError("the message could not be stored"));
        }
    }
    return ServerReply::json(platform::Value::dictionary());
}

} // namespace gameserver
