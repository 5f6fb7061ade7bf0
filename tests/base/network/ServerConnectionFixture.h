#pragma once

// The game's own request API, user connection and inbox against a running local
// server. The game's higher services are a recorder: what the connection hands to the
// string table, analytics, resources and the loading screen is kept for the tests.

#include "NetworkServerFixture.h"

#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LUserConnection.h"
#include "base/network/QVAnalyticsConnectionServices.h"
#include "base/network/QVAppDelegateConnectionServices.h"
#include "base/network/QVLoadingScreenConnectionServices.h"
#include "base/network/QVLocationConnectionServices.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVSplitTestKeyServices.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/QVResourceConnectionServices.h"
#include "platform/foundation/Services.h"

#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LSharedKeychain.h"
#include "platform/foundation/UserDefaults.h"

namespace network_test {

// What the connection told the layers above it, gathered from every seam it calls.
struct RecordingServices : platform::Object {
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> keySuffixes;
    std::vector<std::string> resourceURLs;
    std::vector<int64_t> analyticsUserIds;
    std::vector<std::string> applicationErrors;
    std::vector<int32_t> faultCodes; // as the loading screen received them
    std::vector<platform::Error> networkErrors;
    std::vector<std::string> registrations;
    int inactiveTimeAnalytics = 0;
    bool manuallySetLocation = false;

    // Registers one recorder per seam, all writing here.
    void registerSeams();
};

namespace recorders {

struct SplitTestKey final : QVSplitTestKeyServices {
    explicit SplitTestKey(RecordingServices& r)
        : record(r)
    {
    }
    void setKeySuffixForTest_group(
        const std::optional<std::string>& testId, const std::optional<std::string>& groupId) override
    {
        record.keySuffixes.emplace_back(testId, groupId);
    }
    RecordingServices& record;
};

struct Analytics final : QVAnalyticsConnectionServices {
    explicit Analytics(RecordingServices& r)
        : record(r)
    {
    }
    void setFromAnalyticsControl(
        int64_t userId, bool, const platform::Value&, const platform::Value&, const platform::Value&) override
    {
        record.analyticsUserIds.push_back(userId);
    }
    void sendInactiveTimeAnalytic() override { ++record.inactiveTimeAnalytics; }
    void addApplicationError_type(const std::string& text, const std::string& type) override
    {
        record.applicationErrors.push_back(type + ": " + text);
    }
    RecordingServices& record;
};

struct Resources final : QVResourceConnectionServices {
    explicit Resources(RecordingServices& r)
        : record(r)
    {
    }
    void configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL, const std::string&,
        const std::optional<std::string>&, const std::optional<std::string>&) override
    {
        record.resourceURLs.push_back(baseURL);
    }
    RecordingServices& record;
};

struct AppDelegate final : QVAppDelegateConnectionServices {
    explicit AppDelegate(RecordingServices& r)
        : record(r)
    {
    }
    void trackRegistration(const std::string& userId) override { record.registrations.push_back(userId); }
    RecordingServices& record;
};

struct LoadingScreen final : QVLoadingScreenConnectionServices {
    explicit LoadingScreen(RecordingServices& r)
        : record(r)
    {
    }
    void encounteredNetworkFault(const platform::Value& faultAndRequest) override
    {
        record.faultCodes.push_back(faultAndRequest["fault"].objectAs<LNetworkFault>()->errorCode());
    }
    void encounteredNetworkError(const platform::Error& error) override { record.networkErrors.push_back(error); }
    RecordingServices& record;
};

struct Location final : QVLocationConnectionServices {
    explicit Location(RecordingServices& r)
        : record(r)
    {
    }
    bool locationManuallySet() const override { return record.manuallySetLocation; }
    RecordingServices& record;
};

} // namespace recorders

// The fixture keeps the record alive for as long as the recorders are registered.
inline void RecordingServices::registerSeams()
{
    platform::Services::set<QVSplitTestKeyServices>(makeRef<recorders::SplitTestKey>(*this));
    platform::Services::set<QVAnalyticsConnectionServices>(makeRef<recorders::Analytics>(*this));
    platform::Services::set<QVResourceConnectionServices>(makeRef<recorders::Resources>(*this));
    platform::Services::set<QVAppDelegateConnectionServices>(makeRef<recorders::AppDelegate>(*this));
    platform::Services::set<QVLoadingScreenConnectionServices>(makeRef<recorders::LoadingScreen>(*this));
    platform::Services::set<QVLocationConnectionServices>(makeRef<recorders::Location>(*this));
}

// What one login call ended in.
class ServerConnectionFixture : public NetworkServerFixture {
protected:
    using NetworkServerFixture::NetworkServerFixture;

    void SetUp() override
    {
        NetworkServerFixture::SetUp();
        m_services = makeRef<RecordingServices>();
        m_services->registerSeams();
        m_requests = QVNetworkRequests::instance();
        m_requests->resetSession();
        manager().setDelegate(m_requests.get());
        QVUserConnection::resetInstance();
        LSharedKeychain::resetSharedKeychain();
        LMessageCenter::defaultCenter()->reset();
        // A first run on this device, whatever an earlier case in this process did.
        Ref<LKeychainItemWrapper> credentials = LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            LUserConnection::userCredentialsIdentifier(), std::nullopt, std::nullopt);
        credentials->resetKeychainItem();
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(credentials->userDefaultsKey());
    }

    void TearDown() override
    {
        LMessageCenter::defaultCenter()->reset();
        QVUserConnection::resetInstance();
        platform::Services::reset();
        NetworkServerFixture::TearDown();
    }

    // Logs in with the game's connection and waits for its one outcome.
    Outcome login()
    {
        Outcome outcome;
        QVUserConnection::instance()->loginWithFinishedBlock_failedBlock(
            outcome.finishedBlock(), outcome.failedBlock());
        EXPECT_TRUE(runUntil([&outcome] { return outcome.done(); }));
        drainMainLoop();
        return outcome;
    }

    // The keychain's credentials as a new process would read them.
    static platform::Value storedCredentials()
    {
        return LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            LUserConnection::userCredentialsIdentifier(), std::nullopt, std::nullopt)
            ->getValue();
    }

    static void storeCredentials(bool accountCreated)
    {
        LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
            LUserConnection::userCredentialsIdentifier(), std::nullopt, std::nullopt)
            ->setValue(platform::Value::dictionary({ { "accountCreated", accountCreated } }));
    }

    // The game paths the server saw, in order ("user/register", "util/checkTime.signed", ...).
    std::vector<std::string> requestedPaths()
    {
        std::vector<std::string> paths;
        platform::Value reply = control("GET", "requests");
        for (const platform::Value& record : reply["requests"].arrayItems())
            paths.push_back(record["path"].stringValue().substr(1));
        return paths;
    }

    std::vector<std::string> reportBodies()
    {
        std::vector<std::string> bodies;
        platform::Value reply = control("GET", "reports");
        for (const platform::Value& report : reply["reports"].arrayItems())
            bodies.push_back(report["body"].stringValue());
        return bodies;
    }

    // Waits until the server holds `count` report lines (they are posted in the background).
    std::vector<std::string> waitForReports(size_t count)
    {
        std::vector<std::string> bodies;
        runUntil(
            [&] {
                bodies = reportBodies();
                return bodies.size() >= count;
            },
            10);
        return bodies;
    }

    // A signed request through the game's API; its outcome.
    Outcome checkTime()
    {
        Outcome outcome;
        LNetworkRequests::requestTimeWithFinishedBlock_failedBlock(outcome.finishedBlock(), outcome.failedBlock());
        EXPECT_TRUE(runUntil([&outcome] { return outcome.done(); }));
        drainMainLoop();
        return outcome;
    }

    Ref<RecordingServices> m_services;
    Ref<QVNetworkRequests> m_requests;
};

} // namespace network_test
