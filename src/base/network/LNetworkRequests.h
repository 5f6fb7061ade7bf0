#pragma once

// The game-server request API: one static builder per server path, each turning
// typed arguments into a JSON body and queueing the request with the caller's
// finished and failed blocks (both run on the main thread). Its one instance is the
// dispatcher's delegate: it sets the application headers, adds the session header,
// signs requests and checks signed replies, decodes server faults and routes them
// and network errors to the game. The game supplies a subclass (QVNetworkRequests)
// with the application code, signing key and signature type and its reactions.
//
//   Ref<QVNetworkRequests> api = QVNetworkRequests::instance();   // made and set up once
//   LNetworkManager::sharedManager().setDelegate(api.get());
//   LNetworkRequests::requestTimeWithFinishedBlock_failedBlock(
//       [](const platform::Value& reply) { ... }, [](const platform::Error& error) { ... });
//
// Beside it, LServerLog posts plain-text lines to "util/report". Secrets (session keys,
// the device identity) are cut from every line the request API logs or posts
// (LNetworkRedaction). The builders live in a file per family of server paths:
// LNetworkRequestsUsers, ...Places, ...Messages and ...Utilities.

#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkManagerDelegate.h"
#include "base/network/LNetworkRedaction.h"
#include "base/network/LNetworkRequest.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/LServerLog.h"

#include "base/core/QVGameUtilities.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LNetworkFault;

enum LLoginIDType : int32_t {
    LLoginIDTypeNone = 0, // never valid: an assertion
    LLoginIDTypeDEV = 1,
    LLoginIDTypeCGU = 2, // the game's own: the device identity shared by the maker's apps
    LLoginIDTypeGCR = 3,
    LLoginIDTypeFB = 4,
};

class LNetworkRequests : public platform::Object, public LNetworkManagerDelegate {
public:
    using FinishedBlock = LNetworkRequest::FinishedBlock;
    using FailedBlock = LNetworkRequest::FailedBlock;

    // The application's build and release numbers, sent in headers and bodies.
    static constexpr int kClientBuild = 29;
    static constexpr int kClientVersion = 40;

    // The instance: the first request API set up, until it is destroyed.
    static Ref<LNetworkRequests> instance();

    LNetworkRequests();
    ~LNetworkRequests() override;
    // Set-up (after construction, since it asks the subclass): takes the signing key
    // once per process, becomes the instance when there is none, resets the session
    // and sets the dispatcher's application headers.
    void init();

    // What the game's subclass supplies (the base asserts "Sub class must implement this method").
    virtual std::optional<std::string> apnsToken() const;
    virtual std::string serverMessageAppName() const;
    virtual LNetworkSigningKey getSecretKey() const;
    virtual std::string getSignatureType() const;
    // The user info given to a request at creation; none in the base.
    virtual platform::Value getUserInfoForRequest_relativeUrl_showMessage(
        LNetworkRequest& request, std::string_view relativeUrl, bool showMessage);
    // The game's reactions, scheduled on the main thread; empty in the base.
    // `faultAndRequest` is {"fault": LNetworkFault, "request": LNetworkRequest}.
    virtual void handleErrorPrivate(const platform::Value& faultAndRequest);
    virtual void handleNetworkError(const platform::Error& error);

    // Session (main thread)
    // Drops the session key and restarts the message-id counter at a random value.
    void resetSession();
    const std::string& sessionKey() const { return m_sessionKey; } // empty: none
    void setSessionKey(std::string sessionKey);
    uint32_t messageId() const { return m_messageId; }
    void setMessageId(uint32_t messageId) { m_messageId = messageId; }
    // The signing key taken at the first set-up (the development key before any).
    static LNetworkSigningKey signingKey();

    // "DEV", "CGU", "GCR", "FB"; none for other values; 0 is an assertion.
    static std::optional<std::string> loginTypeString(int32_t type);

    // Dispatcher hooks
    bool networkManager_willAddRequest(LNetworkManager& manager, LNetworkRequest& request) override;
    platform::Expected<void> networkManager_validateRequest(
        LNetworkManager& manager, LNetworkRequest& request) override;
    void networkManager_finishedRequest(LNetworkManager& manager, LNetworkRequest& request) override;
    void networkRequest_didFailWithError(LNetworkRequest& request, const platform::Error& error) override;
    // Logs the fault or resets the session, by its code.
    void handleFault(LNetworkFault& fault);

    // Request creation: the queued request (the dispatcher holds it until it ends).
    static Ref<LNetworkJSONRequest>
    createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock_requireResponse(
        std::string_view relativeUrl, platform::Value body, bool signingEnabled, bool showMessage,
        FinishedBlock finished, FailedBlock failed, bool requireResponse);
    static Ref<LNetworkJSONRequest>
    createJSONNetworkRequestForURL_jsonBody_signingEnabled_showMessage_finishedBlock_failedBlock(
        std::string_view relativeUrl, platform::Value body, bool signingEnabled, bool showMessage,
        FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> createJSONNetworkRequestForURL_jsonBody_signingEnabled_finishedBlock_failedBlock(
        std::string_view relativeUrl, platform::Value body, bool signingEnabled, FinishedBlock finished,
        FailedBlock failed);

    // Builders: users
    static Ref<LNetworkJSONRequest> requestLoginWithLoginId_loginType_finishedBlock_failedBlock(
        const std::string& loginId, int32_t loginType, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestCreateUserLoginId_loginType_finishedBlock_failedBlock(
        const std::string& loginId, int32_t loginType, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestUserValidationWithID_finishedBlock_failedBlock(
        int64_t userId, FinishedBlock finished, FailedBlock failed);
    // `additionalProof`: the identity service's verification that the caller holds the
    // additional login ("additionalProof" in the body; none when null).
    static Ref<LNetworkJSONRequest> linkLogin_ofType_toUserLoginId_userLoginType_finishedBlock_failedBlock(
        const std::string& additionalId, int32_t additionalType, const std::string& currentId, int32_t currentType,
        FinishedBlock finished, FailedBlock failed, const platform::Value& additionalProof = platform::Value());
    static Ref<LNetworkJSONRequest> requestExternalIds_ofType_finishedBlock_failedBlock(
        const std::vector<std::string>& externalIds, int32_t type, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestTestGroupWithFinishedBlock_failedBlock(
        FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestUserConfigWithUserId_finishedBlock_failedBlock(
        int64_t userId, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestNewsletterSignup_userId_finishedBlock_failedBlock(
        const std::string& email, int64_t userId, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestValidateNewsletterConfirmCode_userId_finishedBlock_failedBlock(
        const std::string& code, int64_t userId, FinishedBlock finished, FailedBlock failed);

    // Builders: places and neighbours
    static Ref<LNetworkJSONRequest> requestPlacePopularityChangeWithID_modifier_finishedBlock_failedBlock(
        int64_t placeId, int32_t modifier, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest>
    requestPlacesSearch_searchKeyword_searchRadius_showMessage_finishedBlock_failedBlock(
        QVLocationCoordinate2D location, const std::string& keyword, double radius, bool showMessage,
        FinishedBlock finished, FailedBlock failed);
    // `selected` and `nonSelected` are sent only when given (not null).
    static Ref<LNetworkJSONRequest> requestCategoryVote_selectedCats_nonSelectedCats_finishedBlock_failedBlock(
        int64_t placeId, const platform::Value& selected, const platform::Value& nonSelected, FinishedBlock finished,
        FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestPlaceSelectWithID_searchRef_finishedBlock_failedBlock(
        int64_t placeId, const std::optional<std::string>& searchReference, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestCheckInWithID_searchRef_finishedBlock_failedBlock(
        int64_t placeId, const std::optional<std::string>& searchReference, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestPlaceDetails_finishedBlock_failedBlock(
        int64_t placeId, FinishedBlock finished, FailedBlock failed);
    // "poiIds" when given (not null), else "factualIds" when given.
    static Ref<LNetworkJSONRequest> requestPlacesDetailsWithPOIIds_factualIds_finishedBlock_failedBlock(
        const platform::Value& placeIds, const platform::Value& factualIds, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestNeighborSearch_filters_searchRadius_sinceTime_finishedBlock_failedBlock(
        QVLocationCoordinate2D location, const platform::Value& filters, float radius, int64_t sinceTime,
        FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestUpdateNearbyLocation_withEntityId_attributes_finishedBlock_failedBlock(
        QVLocationCoordinate2D location, const std::string& entityId, const platform::Value& attributes,
        FinishedBlock finished, FailedBlock failed);

    // Builders: messages and push
    static Ref<LNetworkJSONRequest> requestPushNotificationSend_type_toUser_finishedBlock_failedBlock(
        const std::string& message, const std::string& type, int64_t userId, FinishedBlock finished,
        FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestMessageSend_type_toUser_finishedBlock_failedBlock(
        const std::string& body, const std::string& type, int64_t userId, FinishedBlock finished, FailedBlock failed);
    // "sinceTime" only when the time is 0 or more.
    static Ref<LNetworkJSONRequest> requestMessageRetrieve_finishedBlock_failedBlock(
        double sinceTime, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestMessageDelete_finishedBlock_failedBlock(
        const std::vector<int64_t>& messageIds, FinishedBlock finished, FailedBlock failed);

    // Builders: utilities, store and data
    static Ref<LNetworkJSONRequest> requestProfanityFilter_finishedBlock_failedBlock(
        const std::string& text, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> verifyAppStoreTransaction_finishedBlock_failedBlock(
        const std::string& receipt, FinishedBlock finished, FailedBlock failed);
    // The key as given: the game passes a one-element array of keys.
    static Ref<LNetworkJSONRequest> requestDataGet_finishedBlock_failedBlock(
        const platform::Value& key, FinishedBlock finished, FailedBlock failed);
    static Ref<LNetworkJSONRequest> requestTimeWithFinishedBlock_failedBlock(
        FinishedBlock finished, FailedBlock failed);

protected:
    // The device fields of login, registration and configuration bodies.
    static std::string deviceName();
    static std::string deviceId();
    static std::string deviceSystemVersion();

private:
    std::string m_sessionKey;
    uint32_t m_messageId = 0;
    bool m_isInstance = false;
};
