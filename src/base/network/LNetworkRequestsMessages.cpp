/*
 * Builds the JSON bodies for push notifications and player messages and passes them to the shared
 * creation method, which queues them as signed requests. Sending a message also needs a live
 * instance, since the body names the game through it.
 */
#include "base/network/LNetworkRequests.h"

#include "base/network/LNetworkRequestBodies.h"

// ---------------------------------------------------------------------------------------------
// Builders: messages and push

Ref<LNetworkJSONRequest> LNetworkRequests::requestPushNotificationSend_type_toUser_finishedBlock_failedBlock(
    const std::string& message, const std::string& type, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    // The server path takes a list of recipients, so the single user is wrapped: user 7 gives
    // "recipientIds": [7]. The badge count is fixed at 1.
    platform::Value body = platform::Value::dictionary({
        { "recipientIds", platform::Value::array({ userId }) },
        { "message", message },
        { "numBadges", 1 },
        { "sound", "" },
        { "type", type },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "push/send", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestMessageSend_type_toUser_finishedBlock_failedBlock(
    const std::string& body, const std::string& type, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    // One message is built as a dictionary and then wrapped in a one-element array under
    // "message", so the body has the form {"message": [{...}]}.
    platform::Value message = platform::Value::dictionary({
        { "fromAppVersion", kClientVersion },
        { "toUserId", userId },
        { "toApp", LNetworkRequestBodies::appName() },
        { "messageType", type },
        { "body", body },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("messaging/send",
        platform::Value::dictionary({ { "message", platform::Value::array({ message }) } }), true, std::move(finished),
        std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestMessageRetrieve_finishedBlock_failedBlock(
    double sinceTime, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary();
    // A negative time means no lower limit: -1 sends an empty dictionary, while 0 sends
    // "sinceTime": 0. NaN fails the comparison and is left out as well.
    if (sinceTime >= 0)
        body.set("sinceTime", sinceTime);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "messaging/retrieve", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestMessageDelete_finishedBlock_failedBlock(
    const std::vector<int64_t>& messageIds, FinishedBlock finished, FailedBlock failed)
{
    // The key "messageId" is singular but holds an array: ids 3 and 5 give {"messageId": [3, 5]}.
    // Order and duplicates are kept, and an empty list is still sent, as an empty array.
    platform::Value ids = platform::Value::array();
    for (int64_t id : messageIds)
        ids.append(id);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock("messaging/delete",
        platform::Value::dictionary({ { "messageId", ids } }), true, std::move(finished), std::move(failed));
}
