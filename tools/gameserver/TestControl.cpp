/*
 * Turns test-control calls into reads and changes of the server's flags, fault rules, recorder,
 * connection registry and store. handle() picks a branch by path first, and the branch or its
 * handler then checks the method, so an unknown path answers 404 and a known path with a wrong
 * method 405. Handlers that take a body parse it with jsonObject() and check it before they change
 * anything. The class keeps no state of its own: what a POST changes lives in the shared
 * collaborators.
 */
#include "gameserver/TestControl.h"

#include "gameserver/ConnectionRegistry.h"
#include "gameserver/FaultRuleBook.h"
#include "gameserver/RequestRecorder.h"
#include "gameserver/ServerFlags.h"
#include "gameserver/ServerStore.h"

#include <charconv>

namespace gameserver {

namespace {

constexpr size_t kReportsShown = 1000;

ServerReply badRequest(std::string message)
{
    return ServerReply::fault(ServerFault::validationError(std::move(message)));
}

// The status is set by hand because the fault starts out as a validation error; 405 replaces
// whatever status that carries.
ServerReply wrongMethod()
{
    ServerFault fault = ServerFault::validationError("method not allowed here");
    fault.status = 405;
    return ServerReply::fault(fault);
}

// Parses a body and insists on an object at the top level, so handlers can look up fields by name.
// A body such as [1] parses but is refused here, and the error's text reaches the client through
// badRequest().
platform::Expected<platform::Value> jsonObject(const std::string& body)
{
    platform::Expected<platform::Value> parsed = platform::parseJSON(body);
    if (parsed && !parsed->isDictionary())
        return platform::Error("GameServerTestControl", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "a JSON object is expected" } }));
    return parsed;
}

} // namespace

// Flags, rules, recorder and connections are kept as plain references and must outlive this
// object; the store is held through a Ref.
TestControl::TestControl(ServerFlags& flags, FaultRuleBook& rules, RequestRecorder& recorder,
    ConnectionRegistry& connections, ServerStore& store)
    : m_flags(flags)
    , m_rules(rules)
    , m_recorder(recorder)
    , m_connections(connections)
    , m_store(&store)
{
}

// Most paths are compared whole, so "stats/" is not "stats" and ends in the 404. The session and
// user paths carry a key or an id and are matched by prefix, which makes the order of the tests
// below matter.
ServerReply TestControl::handle(
    const std::string& method, const std::string& path, const std::string& body, const std::string& since)
{
    if (path == "requests")
        return requests(method, since);
    if (path == "stats")
        return stats(method);
    if (path == "rules")
        return rules(method, body);
    if (path == "flags")
        return flags(method, body);
    if (path == "clock")
        return clock(method, body);
    if (path == "messages")
        return messages(method, body);
    if (path == "datasets") {
        if (method != "GET")
            return wrongMethod();
        return ServerReply::json(platform::Value::dictionary({ { "datasets", m_store->dataSets() } }));
    }
    if (path == "logins")
        return logins(method, body);
    if (path == "identity-keys") {
        // Another device's identity service, for tests that play several devices.
        if (method != "POST")
            return wrongMethod();
        platform::Expected<platform::Value> parsed = jsonObject(body);
        if (!parsed)
            return badRequest(parsed.error().localizedDescription());
        // A single false covers both an unusable key and a full list, so the message names both
        // causes.
        if (!m_flags.addIdentityKey((*parsed)["publicKey"].stringValue()))
            return badRequest("\"publicKey\" must be an Ed25519 public key (PEM), and at most 64 are kept");
        return ServerReply::json(platform::Value::dictionary());
    }
    if (path == "sessions" || path.starts_with("sessions/"))
        return sessions(method, path, body);
    // Has to come before the general "users/" test, which would otherwise hand this path to
    // users(), where a GET is answered with 405.
    if (path.starts_with("users/") && path.ends_with("/checkins")) {
        if (method != "GET")
            return wrongMethod();
        int64_t userId = 0;
        // Cuts out the id between "users/" (6 characters) and "/checkins" (9): "users/42/checkins"
        // has 17 characters, and 17 - 6 - 9 = 2 leaves "42".
        std::string_view id = std::string_view(path).substr(6, path.size() - 6 - 9);
        // The result is not examined: an id that does not start with a number leaves userId at 0,
        // and the store is asked for user 0.
        std::from_chars(id.data(), id.data() + id.size(), userId);
        return ServerReply::json(platform::Value::dictionary({ { "checkins", m_store->checkins(userId) } }));
    }
    if (path.starts_with("users/"))
        return users(method, path, body);
    if (path == "receipts" || path == "receipts/reject")
        return receipts(method, path, body);
    if (path == "reports") {
        if (method != "GET")
            return wrongMethod();
        return ServerReply::json(platform::Value::dictionary({ { "reports", m_store->reports(kReportsShown) } }));
    }
    // Reached when no path matched, whatever the method was. The named fault gets its 404 here.
    ServerFault fault = ServerFault::named("UNKNOWN_ERROR", "unknown test control path");
    fault.status = 404;
    return ServerReply::fault(fault);
}

ServerReply TestControl::requests(const std::string& method, const std::string& since)
{
    if (method == "DELETE") {
        m_recorder.clearRequests();
        return ServerReply::json(platform::Value::dictionary());
    }
    if (method != "GET")
        return wrongMethod();
    // An empty or unreadable `since` leaves 0 in place, because from_chars does not touch its
    // output on failure. "17" asks the recorder for the requests after 17.
    uint64_t after = 0;
    std::from_chars(since.data(), since.data() + since.size(), after);
    return ServerReply::json(m_recorder.requests(after));
}

ServerReply TestControl::stats(const std::string& method)
{
    if (method == "DELETE") {
        // The GET reply joins two sources, the recorder's counters and the registry's accepted
        // connections. Both are reset here so that a test starts from a consistent set.
        m_recorder.clearCounters();
        m_connections.resetAcceptedCount();
        return ServerReply::json(platform::Value::dictionary());
    }
    if (method != "GET")
        return wrongMethod();
    platform::Value counters = m_recorder.counters();
    counters.set("connectionsAccepted", m_connections.acceptedCount());
    return ServerReply::json(counters);
}

ServerReply TestControl::rules(const std::string& method, const std::string& body)
{
    if (method == "GET")
        return ServerReply::json(platform::Value::dictionary({ { "rules", m_rules.description() } }));
    if (method == "DELETE") {
        m_rules.clear();
        return ServerReply::json(platform::Value::dictionary());
    }
    if (method != "POST")
        return wrongMethod();
    platform::Expected<platform::Value> parsed = jsonObject(body);
    if (!parsed)
        return badRequest(parsed.error().localizedDescription());
    // The body passes two checks, first as a JSON object and then as a rule. The rule book is
    // touched after both succeed, so a refused rule is not added, and the client gets the text of
    // the check that failed.
    platform::Expected<FaultRule> rule = FaultRule::fromJSON(*parsed);
    if (!rule)
        return badRequest(rule.error().localizedDescription());
    uint64_t identifier = m_rules.add(std::move(*rule));
    return ServerReply::json(platform::Value::dictionary({ { "ruleId", identifier } }));
}

ServerReply TestControl::flags(const std::string& method, const std::string& body)
{
    if (method == "POST") {
        platform::Expected<platform::Value> parsed = jsonObject(body);
        if (!parsed)
            return badRequest(parsed.error().localizedDescription());
        // update() answers with a text describing the problem, and an empty text means the flags
        // were accepted.
        if (std::string problem = m_flags.update(*parsed); !problem.empty())
            return badRequest(problem);
    } else if (method != "GET") {
        return wrongMethod();
    }
    // Shared by GET and a successful POST, so a test that changes flags sees the resulting set
    // without a second call.
    return ServerReply::json(m_flags.description());
}

ServerReply TestControl::clock(const std::string& method, const std::string& body)
{
    if (method == "POST") {
        platform::Expected<platform::Value> parsed = jsonObject(body);
        if (!parsed)
            return badRequest(parsed.error().localizedDescription());
        const platform::Value& offset = (*parsed)["offsetSeconds"];
        // The type is checked before the value is read, so a missing offset or a text is refused
        // and the clock stays as it was.
        if (!offset.isInteger())
            return badRequest("\"offsetSeconds\" must be a whole number");
        m_flags.setClockOffset(offset.longLongValue());
    } else if (method != "GET") {
        return wrongMethod();
    }
    // After a POST this reads the flags again, so the reply shows the server time with the new
    // offset already in force.
    return ServerReply::json(platform::Value::dictionary({
        { "offsetSeconds", m_flags.snapshot().clockOffsetSeconds },
        { "serverTime", m_flags.serverTime() },
    }));
}

} // namespace gameserver

namespace gameserver {

ServerReply TestControl::logins(const std::string& method, const std::string& body)
{
    if (method == "GET")
        return ServerReply::json(platform::Value::dictionary({ { "logins", m_store->linkedLogins() } }));
    if (method != "POST")
        return wrongMethod();
    platform::Expected<platform::Value> parsed = jsonObject(body);
    if (!parsed)
        return badRequest(parsed.error().localizedDescription());
    const platform::Value& login = *parsed;
    // The id must also be non-empty, while the type is checked for being a text and left to the
    // store otherwise.
    if (!login["type"].isString() || !login["id"].isString() || login["id"].stringValue().empty()
        || !login["userId"].isInteger())
        return badRequest("a login has text \"type\" and \"id\" and an integer \"userId\"");
    // Two outcomes have to be kept apart: an error from the store becomes a bad request, while a
    // plain false is a successful call that answers {"linked": false}.
    platform::Expected<bool> linked
        = m_store->linkLogin(login["userId"].longLongValue(), login["type"].stringValue(), login["id"].stringValue());
    if (!linked)
        return badRequest(linked.error().localizedDescription());
    return ServerReply::json(platform::Value::dictionary({ { "linked", *linked } }));
}

ServerReply TestControl::messages(const std::string& method, const std::string& body)
{
    if (method == "GET")
        return ServerReply::json(platform::Value::dictionary({ { "messages", m_store->messages() } }));
    if (method != "POST")
        return wrongMethod();
    platform::Expected<platform::Value> parsed = jsonObject(body);
    if (!parsed)
        return badRequest(parsed.error().localizedDescription());
    const platform::Value& message = *parsed;
    // These three fields are required. "fromUserId" is not checked, and "toApp" falls back to
    // "QVL" below when it is not a text.
    if (!message["toUserId"].isInteger() || !message["messageType"].isString() || !message["body"].isString())
        return badRequest("a message has an integer \"toUserId\" and text \"messageType\" and \"body\"");
    // "count" stores that many copies at once: a flooded inbox in one call.
    const platform::Value& count = message["count"];
    // A null count passes and later stands for one copy. Otherwise 1 and 100000 are the ends of
    // the accepted range, so 0 and 100001 are refused. isInteger() runs first, so the range is
    // tested on whole numbers.
    if (!count.isNull() && (!count.isInteger() || count.longLongValue() < 1 || count.longLongValue() > 100000))
        return badRequest("\"count\" must be a whole number from 1 to 100000");
    // The message is given the server's adjustable time, so a test that moved the clock gets
    // messages stamped with the moved time. One call to the store covers all the copies, and a
    // single id comes back.
    platform::Expected<int64_t> stored
        = m_store->addMessage(message["fromUserId"].longLongValue(), message["toUserId"].longLongValue(),
            message["toApp"].isString() ? message["toApp"].stringValue() : "QVL", message["messageType"].stringValue(),
            message["body"].stringValue(), m_flags.serverTime(), count.isNull() ? 1 : count.longLongValue());
    if (!stored)
        return badRequest(stored.error().localizedDescription());
    return ServerReply::json(platform::Value::dictionary({ { "id", *stored } }));
}

ServerReply TestControl::sessions(const std::string& method, const std::string& path, const std::string& body)
{
    // GET works on the bare path alone; "sessions/<key>/expire" with GET falls through to the 405.
    if (method == "GET" && path == "sessions")
        return ServerReply::json(platform::Value::dictionary({ { "sessions", m_store->sessions() } }));
    if (method != "POST")
        return wrongMethod();
    if (path == "sessions") {
        // A session made by a test: {"key": text, "userId": n}, valid for a year (tests move the clock).
        platform::Expected<platform::Value> parsed = jsonObject(body);
        if (!parsed)
            return badRequest(parsed.error().localizedDescription());
        if (!(*parsed)["key"].isString() || (*parsed)["key"].stringValue().empty() || !(*parsed)["userId"].isInteger())
            return badRequest("a session has a text \"key\" and an integer \"userId\"");
        // The clock is read once, so both times passed to the store agree. The expiry lies 365 *
        // 86400 = 31536000 seconds later: a session made at 1000 expires at 31537000.
        int64_t now = m_flags.serverTime();
        platform::Expected<void> stored = m_store->createSession(
            (*parsed)["key"].stringValue(), (*parsed)["userId"].longLongValue(), now + 365 * 86400, now);
        if (!stored)
            return badRequest(stored.error().localizedDescription());
        return ServerReply::json(platform::Value::dictionary());
    }
    // "sessions/<key>/expire" or "sessions/<key>/end"
    std::string rest = path.substr(std::string_view("sessions/").size());
    // Searching from the end lets a key contain slashes: "sessions/a/b/expire" gives the key "a/b"
    // and the action "expire". "sessions/abc" has no second slash and is refused.
    size_t slash = rest.rfind('/');
    if (slash == std::string::npos)
        return badRequest("sessions/<key>/expire or sessions/<key>/end");
    std::string key = rest.substr(0, slash);
    std::string action = rest.substr(slash + 1);
    bool changed = false;
    if (action == "expire")
        changed = m_store->expireSession(key, m_flags.serverTime());
    else if (action == "end")
        changed = m_store->endSession(key);
    else
        return badRequest("sessions/<key>/expire or sessions/<key>/end");
    // An unknown action has already returned, so false here comes from the store, which found
    // nothing to change for this key.
    if (!changed)
        return badRequest("no such session");
    return ServerReply::json(platform::Value::dictionary());
}

ServerReply TestControl::users(const std::string& method, const std::string& path, const std::string& body)
{
    if (method != "POST")
        return wrongMethod();
    // "users/<id>/split"
    std::string rest = path.substr(std::string_view("users/").size());
    // The first slash ends the id: "users/42/split" leaves "42/split", with the slash at 2, userId
    // 42 and the action "split". Without a slash the number is still parsed, but the call is
    // refused below.
    size_t slash = rest.find('/');
    int64_t userId = 0;
    auto [end, error]
        = std::from_chars(rest.data(), rest.data() + (slash == std::string::npos ? rest.size() : slash), userId);
    // An id that is not a number or does not fit 64 bits sets `error`, so setSplit() is not
    // reached with the initial 0 in its place.
    if (error != std::errc() || slash == std::string::npos || rest.substr(slash + 1) != "split")
        return badRequest("users/<id>/split");
    (void)end;
    platform::Expected<platform::Value> parsed = jsonObject(body);
    if (!parsed)
        return badRequest(parsed.error().localizedDescription());
    // Being a text is all that is asked; empty texts pass on to the store.
    if (!(*parsed)["testId"].isString() || !(*parsed)["groupId"].isString())
        return badRequest("\"testId\" and \"groupId\" are texts");
    m_store->setSplit(userId, (*parsed)["testId"].stringValue(), (*parsed)["groupId"].stringValue());
    return ServerReply::json(platform::Value::dictionary());
}

ServerReply TestControl::receipts(const std::string& method, const std::string& path, const std::string& body)
{
    // handle() sends two paths here, so whatever is not "receipts" is "receipts/reject" and takes
    // POST.
    if (path == "receipts") {
        if (method != "GET")
            return wrongMethod();
        return ServerReply::json(platform::Value::dictionary({ { "receipts", m_store->receipts() } }));
    }
    if (method != "POST")
        return wrongMethod();
    platform::Expected<platform::Value> parsed = jsonObject(body);
    if (!parsed)
        return badRequest(parsed.error().localizedDescription());
    const platform::Value& count = (*parsed)["count"];
    // Both ends are accepted: 0 goes to the store like other counts, and 1000001 is refused.
    if (!count.isInteger() || count.longLongValue() < 0 || count.longLongValue() > 1000000)
        return badRequest("\"count\" must be a number of deposits");
    m_store->rejectNextDeposits(count.longLongValue());
    return ServerReply::json(platform::Value::dictionary());
}

} // namespace gameserver
