#pragma once

// The dispatcher pointed at a running quillvale-server, with a delegate that does
// what the game's request API does: the session header, signing with the
// development key and a message-id counter, reply verification and fault decoding.
// Every wait turns the main run loop until a condition holds; nothing sleeps.

#include "GameServerProcess.h"

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "support/Outcome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace network_test {

inline constexpr const char* kSignatureType = "qvl1";
inline constexpr uint32_t kFirstMessageId = 3735928559u;

class RecordingRequestAPI final : public platform::Object, public LNetworkManagerDelegate {
public:
    struct Failure {
        platform::Error error;
        std::optional<int32_t> faultCode; // when the failed request had a reply body
        bool onMainThread = false;
    };

    // Set by tests
    std::string sessionKey; // empty: none held
    uint32_t nextMessageId = kFirstMessageId;
    bool refuseRequests = false;
    LNetworkSigningKey key = LNetworkSettings::developmentSigningKey();

    // Observed (every hook on the main thread)
    std::vector<Failure> failures;
    int finishedHooks = 0;
    bool mainThreadHooksOnMainThread = true;

    bool networkManager_willAddRequest(LNetworkManager&, LNetworkRequest& request) override
    {
        mainThreadHooksOnMainThread &= platform::isMainThread();
        if (refuseRequests)
            return false;
        if (!sessionKey.empty())
            request.http().setValue_forHTTPHeaderField(sessionKey, "X-Lorvex-Session");
        if (request.signingEnabled()) {
            std::string messageId = std::to_string(nextMessageId++);
            request.signWithSecretKey_sessionKey_messageId_type(key, sessionKey, messageId, kSignatureType);
        }
        return true;
    }

    platform::Expected<void> networkManager_validateRequest(LNetworkManager&, LNetworkRequest& request) override
    {
        mainThreadHooksOnMainThread &= platform::isMainThread();
        if (!request.signingEnabled())
            return {};
        return request.verifySignature_sessionKey_type_error(key, sessionKey, kSignatureType);
    }

    void networkManager_finishedRequest(LNetworkManager&, LNetworkRequest&) override
    {
        mainThreadHooksOnMainThread &= platform::isMainThread();
        ++finishedHooks;
    }

    void networkRequest_didFailWithError(LNetworkRequest& request, const platform::Error& error) override
    {
        Failure failure { error, std::nullopt, platform::isMainThread() };
        if (dynamic_cast<LNetworkJSONRequest*>(&request) && request.data())
            failure.faultCode = LNetworkFault::faultFromJSONData(*request.data())->errorCode();
        failures.push_back(failure);
    }
};

// What a request's blocks did.
using Outcome = testsupport::Outcome;

class NetworkServerFixture : public ::testing::Test {
protected:
    NetworkServerFixture() = default;
    explicit NetworkServerFixture(GameServerProcess::Options options)
        : m_server(std::move(options))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.start()) << m_server.error();
        LNetworkManager& manager = LNetworkManager::sharedManager();
        manager.reset();
        manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", m_server.baseURL()));
        ASSERT_TRUE(manager.useServer("Production"));
        // The application headers the request API sets once.
        manager.setHeaderValue_forName("QVL", "X-Lorvex-App");
        manager.setHeaderValue_forName("29", "X-Lorvex-Version");
        manager.setHeaderValue_forName("29", "X-Lorvex-Build");
        manager.setHeaderValue_forName("40", "X-Lorvex-ReleaseCode");
        m_api = makeRef<RecordingRequestAPI>();
        manager.setDelegate(m_api.get());
    }

    void TearDown() override { LNetworkManager::sharedManager().reset(); }

    static LNetworkManager& manager() { return LNetworkManager::sharedManager(); }

    // A request as the request API's builders make one.
    static Ref<LNetworkJSONRequest> makeRequest(const std::string& path, platform::Value body, bool signingEnabled,
        Outcome& outcome, bool requireResponse = false)
    {
        Ref<LNetworkJSONRequest> request
            = makeRef<LNetworkJSONRequest>(outcome.finishedBlock(), outcome.failedBlock(), requireResponse);
        request->http().setUrl(manager().buildURL(path));
        request->setRequestObject(std::move(body));
        request->setSigningEnabled(signingEnabled);
        return request;
    }

    static Ref<LNetworkJSONRequest> send(const std::string& path, platform::Value body, bool signingEnabled,
        Outcome& outcome, bool requireResponse = false)
    {
        Ref<LNetworkJSONRequest> request = makeRequest(path, std::move(body), signingEnabled, outcome, requireResponse);
        manager().addRequest(*request);
        return request;
    }

    // Turns the main run loop until the condition holds (false after `seconds`).
    static bool runUntil(const std::function<bool()>& condition, double seconds = 30)
    {
        platform::RunLoop& loop = platform::RunLoop::main();
        return loop.runUntil(condition, loop.now() + seconds);
    }

    // Runs what the main loop has been given so far: a block posted now runs after them.
    static void drainMainLoop()
    {
        bool reached = false;
        platform::RunLoop::main().perform([&reached] { reached = true; });
        ASSERT_TRUE(runUntil([&reached] { return reached; }));
    }

    // A test-control call, straight through an HTTP operation; the parsed reply.
    platform::Value control(const std::string& method, const std::string& path, const std::string& body = "{}")
    {
        Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
        http->setUrl(m_server.baseURL() + "__control/" + path);
        http->setMethod(method);
        if (method == "POST")
            http->setRequestData(std::vector<uint8_t>(body.begin(), body.end()));
        http->setRunThread(manager().networkThread());
        bool ended = false;
        std::string reply;
        http->setFinishedBlock([&] {
            ended = true;
            reply.assign(http->responseData().begin(), http->responseData().end());
        });
        http->setFailedBlock([&](const platform::Error& error) {
            ended = true;
            ADD_FAILURE() << "test control " << path << ": " << error.description();
        });
        http->start();
        EXPECT_TRUE(runUntil([&ended] { return ended; })) << "test control " << path;
        platform::Expected<platform::Value> parsed = platform::parseJSON(reply);
        return parsed ? *parsed : platform::Value();
    }

    void addRule(const std::string& rule) { control("POST", "rules", rule); }

    GameServerProcess m_server;
    Ref<RecordingRequestAPI> m_api;
};

} // namespace network_test
