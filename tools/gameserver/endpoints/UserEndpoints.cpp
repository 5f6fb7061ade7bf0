/*
 * Registers login identities and opens sessions for them. Both handlers run the same two checks in
 * the same order, first the shape of the identity and then its proof, and answer a validation
 * fault on the first problem. Registration then returns the user id from the store. Login goes on
 * to check the client's version, look up the user and store a new session, and only then builds
 * the reply the client starts from.
 */
#include "gameserver/endpoints/UserEndpoints.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"
#include "gameserver/endpoints/SocialEndpoints.h"

#include <charconv>
#include <cmath>
#include <random>

namespace gameserver {

namespace {

constexpr const char* kUserAppCode = "QVL";

// The store's own message goes to the log alone; the client gets a general text.
ServerReply storeFailure(const platform::Error& error)
{
    ServerLog::shared().error("store: %@", error.localizedDescription());
    return ServerReply::fault(ServerFault::unknownError("the store failed"));
}

// Resources are served by this server under "/res/".
std::string resourceBaseURL(const GameRequest& request)
{
    std::string host = request.header("Host").value_or("127.0.0.1");
    // Only a plain host and port: anything else could point clients elsewhere.
    for (char c : host) {
        // The cast matters because std::isalnum is undefined for negative char values. Brackets
        // are let through for IPv6 hosts such as "[::1]:8080".
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':' && c != '-' && c != '[' && c != ']')
            return "http://127.0.0.1/res/";
    }
    return "http://" + host + "/res/";
}

} // namespace

// The first failed check decides the message. An empty result means that "type", "app" and "id"
// are all strings, which the callers rely on when they read them afterwards.
std::string loginIdentityProblem(const platform::Value& body)
{
    const platform::Value& type = body["type"];
    static const char* types[] = { "DEV", "CGU", "GCR", "FB" };
    bool knownType = false;
    for (const char* name : types)
        knownType |= type.isString() && type.stringValue() == name;
    if (!knownType)
        return "\"type\" must be DEV, CGU, GCR or FB";
    if (!body["app"].isString() || body["app"].stringValue() != kUserAppCode)
        return "\"app\" must be QVL";
    if (!body["id"].isString() || body["id"].stringValue().empty() || body["id"].stringValue().size() > 256)
        return "\"id\" must be a text of at most 256 characters";
    return {};
}

// Call it after loginIdentityProblem has passed, since it reads "type" and "id" without checking
// that they are strings.
std::string identityProofProblem(const platform::Value& body, const ServerFlags& flags)
{
    // An identity-service id is the player's only with the service's proof ("proof"),
    // as for a link: registered unproven, it would shut its owner out.
    if (!needsIdentityProof(body["type"].stringValue())
        || flags.provenIdentity(body["proof"]) == body["id"].stringValue())
        return {};
    return "\"proof\" must prove the identity-service login \"id\"";
}

RegisterEndpoint::RegisterEndpoint(ServerStore& store, const ServerFlags& flags)
    : GameEndpoint({})
    , m_store(&store)
    , m_flags(flags)
{
}

ServerReply RegisterEndpoint::handle(const GameRequest& request)
{
    if (std::string problem = loginIdentityProblem(request.body); !problem.empty())
        return ServerReply::fault(ServerFault::validationError(problem));
    if (std::string problem = identityProofProblem(request.body, m_flags); !problem.empty())
        return ServerReply::fault(ServerFault::validationError(problem));
    platform::Expected<int64_t> userId = m_store->registerUser(request.body["app"].stringValue(),
        request.body["type"].stringValue(), request.body["id"].stringValue(), m_flags.serverTime());
    if (!userId)
        return storeFailure(userId.error());
    return ServerReply::json(platform::Value::dictionary({ { "userId", *userId } }));
}

LoginEndpoint::LoginEndpoint(ServerStore& store, const ServerFlags& flags, double sessionHours)
    : GameEndpoint({})
    , m_store(&store)
    , m_flags(flags)
    , m_sessionHours(sessionHours)
{
}

// Each digit uses the low four bits of a fresh draw, so the 32 digits hold 128 bits.
std::string LoginEndpoint::newSessionKey()
{
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += digits[device() & 15];
    return key;
}

ServerReply LoginEndpoint::handle(const GameRequest& request)
{
    if (std::string problem = loginIdentityProblem(request.body); !problem.empty())
        return ServerReply::fault(ServerFault::validationError(problem));
    if (std::string problem = identityProofProblem(request.body, m_flags); !problem.empty())
        return ServerReply::fault(ServerFault::validationError(problem));
    // One snapshot supplies both the minimum version and the upgrade address, so the two come from
    // the same reading of the flags.
    ServerFlags::Snapshot flags = m_flags.snapshot();
    // A minimum of 0 turns the check off. It runs before the user lookup, so an old client is told
    // to upgrade even when its id is not registered.
    if (flags.minReleaseCode > 0 && request.body["clientVersion"].longLongValue() < flags.minReleaseCode) {
        ServerFault fault = ServerFault::named("UPGRADE_REQUIRED", "this client is too old");
        fault.url = flags.upgradeUrl;
        return ServerReply::fault(fault);
    }
    // Login never creates an account: an unknown id is a named fault, and the client has to
    // register first.
    std::optional<int64_t> userId = m_store->findUser(
        request.body["app"].stringValue(), request.body["type"].stringValue(), request.body["id"].stringValue());
    if (!userId)
        return ServerReply::fault(ServerFault::named("UNKNOWN_USER", "this login id is not registered"));

    // The time is read once, so the expiry and the reported "serverTime" share one base: 1.5 hours
    // gives now + 5400 seconds.
    int64_t now = m_flags.serverTime();
    int64_t expiresAt = now + static_cast<int64_t>(std::llround(m_sessionHours * 3600));
    std::string session = newSessionKey();
    // Stored before the reply is built, so no client receives a key that the store failed to keep.
    if (platform::Expected<void> stored = m_store->createSession(session, *userId, expiresAt, now); !stored)
        return storeFailure(stored.error());

    std::string resources = resourceBaseURL(request);
    platform::Value answer = platform::Value::dictionary({
        { "session", session },
        { "userId", *userId },
        { "sessionExpireAt", expiresAt },
        { "serverTime", now },
        { "resourceUrl", resources },
        { "resourceManifestUrl", resources + "manifest.json" },
        { "analyticsControl",
            platform::Value::dictionary({ { "enabled", true }, { "enabledEvents", platform::Value::array() },
                { "disabledEvents", platform::Value::array() }, { "realtimeEvents", platform::Value::array() } }) },
    });
    // A user without a test or group gets no such field at all, rather than a null one.
    auto [testId, groupId] = m_store->split(*userId);
    if (testId)
        answer.set("testId", *testId);
    if (groupId)
        answer.set("groupId", *groupId);
    // Applied last, so an override's entries win over the fields set above. It changes the reply
    // alone; the stored session stays as it was created.
    if (request.loginOverride) {
        for (const platform::Value::Entry& entry : request.loginOverride->dictionaryEntries())
            answer.set(entry.key, entry.value);
    }
    return ServerReply::json(answer);
}

} // namespace gameserver
