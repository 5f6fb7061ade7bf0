/*
 * Brings the server up in a fixed order and takes it down again. Starting goes from the clock to
 * the socket, then the store, the content, the endpoints, the request pipeline and at last the
 * listener thread, because later stages are built from what earlier ones made. A request then
 * passes from one catch-all HTTP handler into the pipeline, which is given the endpoint table.
 * Whether m_http is set marks the started state: start() asserts that it is not, and stop()
 * returns at once when it is not.
 */
#include "gameserver/GameServer.h"

#include "gameserver/GameHttpServer.h"
#include "gameserver/GiftRewards.h"
#include "gameserver/RequestPipeline.h"
#include "gameserver/ResourceFiles.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"
#include "gameserver/TestControl.h"
#include "gameserver/endpoints/AnalyticsEndpoint.h"
#include "gameserver/endpoints/CheckTimeEndpoint.h"
#include "gameserver/endpoints/DataSetEndpoints.h"
#include "gameserver/endpoints/EchoEndpoint.h"
#include "gameserver/endpoints/MessagingEndpoints.h"
#include "gameserver/endpoints/PlaceEndpoints.h"
#include "gameserver/endpoints/PurchaseEndpoints.h"
#include "gameserver/endpoints/ReportEndpoint.h"
#include "gameserver/endpoints/SocialEndpoints.h"
#include "gameserver/endpoints/UserEndpoints.h"
#include "platform/foundation/SharedClockFile.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>

namespace gameserver {

namespace {

platform::Error startError(std::string message)
{
    return platform::Error(
        "GameServer", 1, platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } }));
}

} // namespace

// m_options is declared before m_signer, so it is initialised first and the signer reads the key
// from it, not from the moved-from parameter. The options are taken over here, so their keys must
// be resolved before the server is constructed.
GameServer::GameServer(GameServerOptions options)
    : m_options(std::move(options))
    , m_signer(m_options.signingKey)
{
    m_flags.setMinReleaseCode(m_options.minReleaseCode);
    if (!m_options.identityKey.empty())
        m_flags.addIdentityKey(m_options.identityKey);
}

GameServer::~GameServer()
{
    // Destroying a std::thread that is still joinable ends the program, so the listener is joined
    // before the members go. After an explicit stop() this call does nothing.
    stop();
}

// Dereferences m_store and m_resources, so both must be set before the call.
void GameServer::registerEndpoints()
{
    m_endpoints.add("util/checkTime", makeRef<CheckTimeEndpoint>(m_flags));
    m_endpoints.add("util/report", makeRef<ReportEndpoint>(*m_store, m_flags));
    m_endpoints.add("util/analytics", makeRef<AnalyticsEndpoint>(m_options.databasePath, m_flags));
    m_endpoints.add("user/register", makeRef<RegisterEndpoint>(*m_store, m_flags));
    m_endpoints.add("user/login", makeRef<LoginEndpoint>(*m_store, m_flags, m_options.sessionHours));
    m_endpoints.add("user/getUserIds", makeRef<GetUserIdsEndpoint>(*m_store));
    m_endpoints.add("user/linkLogins", makeRef<LinkLoginsEndpoint>(*m_store, m_flags));
    m_endpoints.add("messaging/retrieve", makeRef<MessagingRetrieveEndpoint>(*m_store, m_flags));
    m_endpoints.add("messaging/delete", makeRef<MessagingDeleteEndpoint>(*m_store, m_flags));
    m_endpoints.add(
        "messaging/send", makeRef<MessagingSendEndpoint>(*m_store, m_flags, giftRewardsOfContent(*m_resources)));
    m_endpoints.add("data/get", makeRef<DataGetEndpoint>(*m_store));
    m_endpoints.add("data/set", makeRef<DataSetEndpoint>(*m_store));
    m_endpoints.add(
        "currency/deposit", makeRef<DepositEndpoint>(*m_store, m_options.receiptKey, m_options.productPrefix));
    m_endpoints.add("place/search", makeRef<PlaceSearchEndpoint>(*m_store, m_flags));
    m_endpoints.add("place/checkin", makeRef<PlaceCheckinEndpoint>(*m_store, m_flags));
    if (m_options.testControl)
        m_endpoints.add("test/echo", makeRef<EchoEndpoint>());
}

platform::Expected<int> GameServer::start(const std::function<void(int port)>& listening)
{
    QV_ASSERT(!m_http, "the server is already started");
    // A clock failure returns before any socket exists, so nothing has to be undone.
    if (!m_options.clockFile.empty()) {
        platform::Expected<std::unique_ptr<platform::SharedClockFile>> clock
            = platform::SharedClockFile::open(m_options.clockFile);
        if (!clock)
            return clock.error();
        m_flags.useSharedClock(std::move(*clock));
    }
    // Then the socket: from here on a client's connection waits in the listen backlog (and
    // its request with it) while the store and the content are opened, so whoever started
    // us can go on with its own start-up as soon as it has the address.
    m_http
        = std::make_unique<GameHttpServer>([this](const std::string& path) { return m_pipeline->bodyLimitFor(path); });
    // A descriptor of 0 or more wins over the port. The body limit callback above dereferences
    // m_pipeline, which is still null here; it must not run until the pipeline exists, so the
    // listener thread starts last.
    m_port = m_options.listenDescriptor >= 0 ? m_http->adoptListeningSocket(m_options.listenDescriptor)
                                             : m_http->bindLoopback(m_options.port);
    if (m_port <= 0) {
        m_http.reset();
        return startError(m_options.listenDescriptor >= 0
                ? "descriptor " + std::to_string(m_options.listenDescriptor) + " is not a socket listening on 127.0.0.1"
                : "cannot listen on 127.0.0.1:" + std::to_string(m_options.port));
    }
    // Runs on the caller's thread, so the rest of the start waits for it. Being told the port is
    // no promise of success, as the store can still fail to open.
    if (listening)
        listening(m_port);
    // Unwinding a failed start: the socket closes, and the waiting connections are refused.
    auto failed = [this](platform::Error error) {
        // The listener thread does not exist yet, so there is nothing to join.
        m_http.reset();
        return error;
    };
    m_store = makeRef<ServerStore>();
    if (platform::Expected<void> opened = m_store->open(m_options.databasePath); !opened)
        return failed(opened.error());
    m_resources = makeRef<ResourceFiles>(m_options.contentFolder);
    registerEndpoints();

    // Rounded up to whole milliseconds: 0.0015 s is 1.5 ms and becomes 2, where a plain cast would
    // give 1.
    m_http->setHeaderDeadlineMilliseconds(int(std::ceil(m_options.headerSeconds * 1000)));
    m_http->setHeaderGraceMilliseconds(int(std::ceil(m_options.headerGraceSeconds * 1000)));
    if (m_options.testControl)
        m_control = makeRef<TestControl>(m_flags, m_rules, m_recorder, m_http->connections(), *m_store);
    m_pipeline = std::make_unique<RequestPipeline>(RequestPipeline::Services {
        m_endpoints, m_signer, m_flags, m_rules, m_recorder, *m_resources, m_control.get(), *m_store });

    // One handler for every path and method: the pipeline routes by itself, so
    // unknown paths and wrong methods get the protocol's fault bodies.
    auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        m_pipeline->serve(request, response);
    };
    // "." would not match a line break that a decoded path may hold.
    const std::string everyPath = "[\\s\\S]*";
    // In cpp-httplib the GET handlers answer HEAD requests too, so HEAD needs no line of its own.
    m_http->Get(everyPath, serve);
    m_http->Post(everyPath, serve);
    m_http->Put(everyPath, serve);
    m_http->Patch(everyPath, serve);
    m_http->Delete(everyPath, serve);
    m_http->Options(everyPath, serve);

    // Lets the wait below end even if listen_after_bind() returns before is_running() was seen
    // true. The thread holds its own shared pointer because it sets the flag when listening ends,
    // usually long after the locals of start() are gone.
    auto listenerEnded = std::make_shared<std::atomic<bool>>(false);
    m_listener = std::thread([http = m_http.get(), listenerEnded] {
        http->listen_after_bind();
        listenerEnded->store(true);
    });
    // Stopping before the library marks itself running would be lost, and
    // the listener would wait in accept() for ever.
    while (!m_http->is_running() && !listenerEnded->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ServerLog::shared().setVerbose(m_options.verbose);
    return m_port;
}

void GameServer::stop()
{
    if (!m_http)
        return;
    // Comes before the join: the listener thread stays inside listen_after_bind() until the server
    // is told to stop.
    m_http->shutdown();
    if (m_listener.joinable())
        m_listener.join();
    // Comes after the join, because the listener thread uses the server through a raw pointer.
    m_http.reset();
}

} // namespace gameserver
