/*
 * Builds the user account requests: login, registration, validation, login linking, external id
 * lookup, test group, config and newsletter signup. Each builder packs its arguments into a JSON
 * body and passes it, with the server path and both callbacks, to a shared create function, whose
 * request object goes back to the caller. Login and registration go out unsigned, the rest signed.
 * Login also needs the shared LNetworkRequests instance, because it reads the push token and app
 * name from it.
 */
#include "base/network/LNetworkRequests.h"

#include "base/network/LNetworkRequestBodies.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Locale.h"

// ---------------------------------------------------------------------------------------------
// Builders: users

Ref<LNetworkJSONRequest> LNetworkRequests::requestLoginWithLoginId_loginType_finishedBlock_failedBlock(
    const std::string& loginId, int32_t loginType, FinishedBlock finished, FailedBlock failed)
{
    // The instance supplies the app name and push token below, so it must exist before a login is
    // built. The other builders in this group do not read it.
    Ref<LNetworkRequests> api = instance();
    QV_ASSERT(api, "the request API is not set up");
    // The id is given to the redaction code before the body that carries it exists, so no request
    // is created with an id that redaction has not been told about.
    LNetworkRedaction::addSecret(loginId);
    // The device token is sent as an empty string when there is no push token yet, so the field is
    // present either way. The app name comes from the instance here, while registration takes it
    // from LNetworkRequestBodies::appName().
    platform::Value body = LNetworkRequestBodies::deviceBody({
        { "id", loginId },
        { "type", LNetworkRequestBodies::loginTypeText(loginType) },
        { "app", api->serverMessageAppName() },
        { "deviceToken", api->apnsToken().value_or(std::string()) },
        { "deviceType", "IOS" },
        { "deviceName", deviceName() },
        { "deviceId", deviceId() },
        { "deviceSystemVersion", deviceSystemVersion() },
        { "clientVersion", kClientVersion },
        { "clientBuild", kClientBuild },
    });
    // The flags are, in order, signing off, message off and, at the end, response required.
    // Signing is off because login is the call whose answer brings the session key.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock_requireResponse(
        "user/login", std::move(body), false, false, std::move(finished), std::move(failed), true);
}

// Registration is the first request of a device without an account, so it registers the id for
// redaction itself instead of relying on an earlier login. Unlike login it sends the locale, and
// it leaves out the push token and the client version and build.
Ref<LNetworkJSONRequest> LNetworkRequests::requestCreateUserLoginId_loginType_finishedBlock_failedBlock(
    const std::string& loginId, int32_t loginType, FinishedBlock finished, FailedBlock failed)
{
    LNetworkRedaction::addSecret(loginId);
    platform::Value body = LNetworkRequestBodies::deviceBody({
        { "id", loginId },
        { "type", LNetworkRequestBodies::loginTypeText(loginType) },
        { "app", LNetworkRequestBodies::appName() },
        { "deviceType", "IOS" },
        { "deviceId", deviceId() },
        { "deviceName", deviceName() },
        { "deviceSystemVersion", deviceSystemVersion() },
        { "locale", platform::Locale::currentIdentifier() },
    });
    // Unsigned like login, since no session key has been received at this point.
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/register", std::move(body), false, std::move(finished), std::move(failed));
}

// Sends the numeric user id assigned by the server, not the login id text that login and
// registration use.
Ref<LNetworkJSONRequest> LNetworkRequests::requestUserValidationWithID_finishedBlock_failedBlock(
    int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body
        = platform::Value::dictionary({ { "userId", userId }, { "app", LNetworkRequestBodies::appName() } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/validate", std::move(body), true, std::move(finished), std::move(failed));
}

// Both logins travel as an id with its type, and each type is turned into text by loginTypeText.
// The current pair names the account that is kept in use, the additional pair the login to attach
// to it.
Ref<LNetworkJSONRequest> LNetworkRequests::linkLogin_ofType_toUserLoginId_userLoginType_finishedBlock_failedBlock(
    const std::string& additionalId, int32_t additionalType, const std::string& currentId, int32_t currentType,
    FinishedBlock finished, FailedBlock failed, const platform::Value& additionalProof)
{
    platform::Value body = platform::Value::dictionary({
        { "additionalId", additionalId },
        { "additionalType", LNetworkRequestBodies::loginTypeText(additionalType) },
        { "currentId", currentId },
        { "currentType", LNetworkRequestBodies::loginTypeText(currentType) },
    });
    // The proof field is left out entirely when there is none, rather than sent as a JSON null, so
    // the server sees either four fields or five.
    if (!additionalProof.isNull())
        body.set("additionalProof", additionalProof);
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/linkLogins", std::move(body), true, std::move(finished), std::move(failed));
}

// One type applies to the whole batch, so ids of different types need separate requests. For the
// ids "a" and "b" the body holds one type text and externalIds ["a","b"].
Ref<LNetworkJSONRequest> LNetworkRequests::requestExternalIds_ofType_finishedBlock_failedBlock(
    const std::vector<std::string>& externalIds, int32_t type, FinishedBlock finished, FailedBlock failed)
{
    // Order and duplicates are kept as given, and an empty vector still produces an empty array
    // rather than a missing field.
    platform::Value ids = platform::Value::array();
    for (const std::string& id : externalIds)
        ids.append(id);
    platform::Value body = platform::Value::dictionary(
        { { "type", LNetworkRequestBodies::loginTypeText(type) }, { "externalIds", ids } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/getUserIds", std::move(body), true, std::move(finished), std::move(failed));
}

// The body is an empty dictionary, so nothing in it names the user whose group is wanted.
Ref<LNetworkJSONRequest> LNetworkRequests::requestTestGroupWithFinishedBlock_failedBlock(
    FinishedBlock finished, FailedBlock failed)
{
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/getTestGroup", platform::Value::dictionary(), true, std::move(finished), std::move(failed));
}

// Describes the device and client version along with the user, but sends neither the device id nor
// the push token that login includes.
Ref<LNetworkJSONRequest> LNetworkRequests::requestUserConfigWithUserId_finishedBlock_failedBlock(
    int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({
        { "userId", userId },
        { "app", LNetworkRequestBodies::appName() },
        { "deviceType", "IOS" },
        { "deviceName", deviceName() },
        { "deviceSystemVersion", deviceSystemVersion() },
        { "clientVersion", kClientVersion },
    });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/syncConfig", std::move(body), true, std::move(finished), std::move(failed));
}

// First half of the newsletter signup: the address is sent as typed, with no format check here.
// The code that confirms it goes through requestValidateNewsletterConfirmCode.
Ref<LNetworkJSONRequest> LNetworkRequests::requestNewsletterSignup_userId_finishedBlock_failedBlock(
    const std::string& email, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    platform::Value body = platform::Value::dictionary({ { "userId", userId }, { "email", email } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/newEmail", std::move(body), true, std::move(finished), std::move(failed));
}

Ref<LNetworkJSONRequest> LNetworkRequests::requestValidateNewsletterConfirmCode_userId_finishedBlock_failedBlock(
    const std::string& code, int64_t userId, FinishedBlock finished, FailedBlock failed)
{
    // The server's name for the field is validationCode. The email is not repeated, so the code is
    // tied to the signup by the user id alone.
    platform::Value body = platform::Value::dictionary({ { "userId", userId }, { "validationCode", code } });
    return createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        "user/validateEmail", std::move(body), true, std::move(finished), std::move(failed));
}
