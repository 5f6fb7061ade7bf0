/*
 * Turns one HTTP request into one reply and leaves a trace of it for tests. serve sorts requests
 * by path: test control is answered on the spot, while resource and game requests get an Exchange,
 * the state their later steps share. A step reports a refusal as a ServerFault or a finished
 * ServerReply, and the first refusal ends the checks. Both kinds of request then meet in finish,
 * which writes the reply, logs it, records it and carries out a drop. bodyLimitFor stands apart,
 * as it is asked before a body is read.
 */
#include "gameserver/RequestPipeline.h"

#include "gameserver/FaultRuleBook.h"
#include "gameserver/RequestRecorder.h"
#include "gameserver/ResourceFiles.h"
#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"
#include "gameserver/TestControl.h"

#include "base/core/LZip.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace gameserver {

namespace {

constexpr std::string_view kControlPrefix = "/__control/";
constexpr std::string_view kResourcePrefix = "/res/";
constexpr std::string_view kSignedSuffix = ".signed";
// Paths without an endpoint, and resources, take no body worth reading.
constexpr size_t kSmallBodyBytes = 64 * 1024;
constexpr size_t kControlBodyBytes = size_t(16) * 1024 * 1024;

// A status of 0 keeps the one that belongs to the error code; another value replaces it.
// UNKNOWN_ERROR is 500 by itself, but an unknown path passes 404 and goes out with that.
ServerReply faultReply(std::string_view errorCode, std::string message, int status = 0)
{
    ServerFault fault = ServerFault::named(errorCode, std::move(message));
    if (status)
        fault.status = status;
    return ServerReply::fault(fault);
}

// Accepts plain digits up to 4294967295. That number has ten digits, so longer text is refused
// before parsing, and ten digits cannot overflow the 64-bit value: 9999999999 parses and then
// fails the range comparison. "12a" fails because parsing stops before the end of the text.
bool isMessageId(std::string_view text)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value <= 0xFFFFFFFFu;
}

// The endpoint chooses the status here; it replaces the one validationError sets.
ServerFault oversizeFault(const GameEndpoint::Traits& traits)
{
    ServerFault fault = ServerFault::validationError(
        "the body is too large: at most " + std::to_string(traits.maxBodyBytes) + " bytes here");
    fault.status = traits.oversizeStatus;
    return fault;
}

// Only the value is lowered, so the token must be passed in lower case. The unsigned char
// parameter matters: std::tolower is undefined for the negative values that bytes above 0x7F have
// where char is signed.
bool containsToken(std::string value, std::string_view token)
{
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value.find(token) != std::string::npos;
}

} // namespace

// The connection, headers and rawBody refer to objects of the caller, so an Exchange must not
// outlive its serve call. body is a view as well: it starts on the raw bytes and moves to
// inflatedBody after a successful inflate, so that string must stay unchanged from then on.
struct RequestPipeline::Exchange {
    Exchange(HttpConnection& connection_, const httplib::Request& request)
        : connection(connection_)
        , method(request.method)
        , path(request.path)
        , headers(connection_.request().headers)
        , rawBody(request.body)
        , body(request.body)
        , peer(request.remote_addr + ":" + std::to_string(request.remote_port))
    {
    }

    HttpConnection& connection;
    std::string method;
    std::string path;
    std::string routeName; // "util/checkTime", "res/manifest.json"
    bool signedForm = false;
    bool resource = false;
    const HeaderList& headers;
    const std::string& rawBody;
    std::string_view body; // the raw body, or the inflated one once read
    std::string inflatedBody;
    std::string peer;
    // Taken once per request, so that the envelope checks and the reply writer see the same flags
    // even if a test changes them meanwhile.
    ServerFlags::Snapshot flags;
    // Stays set when the rule leaves the reply alone: gameReply still reads its overrides and
    // finish its delivery.
    std::optional<RuleAction> rule;
    bool dropBeforeHeaders = false;
    ReplySigning signing;

    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

// Chooses by path in the same order as serve, so that a body is measured against the limit of
// whatever will handle it. Without test control, a "/__control/" path is looked up like a game
// path.
size_t RequestPipeline::bodyLimitFor(const std::string& path) const
{
    if (path.starts_with(kControlPrefix) && m_services.control)
        return kControlBodyBytes;
    if (path.starts_with(kResourcePrefix))
        return kSmallBodyBytes;
    // A gzip body is refused when its compressed bytes alone pass the limit.
    GameEndpoint* endpoint = m_services.endpoints.find(ruleNameForPath(path));
    return endpoint ? endpoint->traits().maxBodyBytes : kSmallBodyBytes;
}

void RequestPipeline::serve(const httplib::Request& request, httplib::Response& response)
{
    HttpConnection* connection = HttpConnection::current();
    QV_ASSERT(connection, "requests are served on their connection's thread");
    // The unread rest of a refused body would be taken for the next request.
    if (connection->request().bodyTooLarge)
        connection->setCloseAfterReply();

    // Control requests return before finish, so they take no test rule and add nothing to the
    // records and counters that they are used to read.
    if (request.path.starts_with(kControlPrefix) && m_services.control) {
        // An oversized body was left unread, so the control handler would get an incomplete
        // request.
        if (connection->request().bodyTooLarge) {
            WrittenReply written = ReplyWriter(m_services.signer, m_services.flags.snapshot())
                                       .write(faultReply("VALIDATION_ERROR", "the body is too large", 413), {}, {},
                                           *connection, response);
            if (written.dropped)
                connection->dropNow();
            return;
        }
        ServerReply reply = m_services.control->handle(
            request.method, request.path.substr(kControlPrefix.size()), request.body, request.get_param_value("since"));
        WrittenReply written
            = ReplyWriter(m_services.signer, m_services.flags.snapshot()).write(reply, {}, {}, *connection, response);
        if (written.dropped)
            connection->dropNow();
        return;
    }

    Exchange exchange(*connection, request);
    exchange.flags = m_services.flags.snapshot();
    ServerReply reply;
    if (request.path.starts_with(kResourcePrefix)) {
        exchange.resource = true;
        // "/res/manifest.json" becomes "res/manifest.json", the name that takeRule looks up.
        exchange.routeName = request.path.substr(1);
        reply = resourceReply(exchange);
    } else {
        exchange.routeName = ruleNameForPath(request.path);
        exchange.signedForm = request.path.ends_with(kSignedSuffix);
        reply = gameReply(exchange);
    }
    // Refused requests come through here too, so a fault is logged and recorded like a normal
    // reply.
    finish(exchange, std::move(reply), response);
}

// Returns true when the caller must stop and return the replacement. For a drop before the headers
// the replacement stays empty, as finish will not write it. False can still mean that a rule was
// taken: it then sits in exchange.rule and changes the handling or the delivery of the normal
// reply.
bool RequestPipeline::takeRule(Exchange& exchange, ServerReply& replacement)
{
    exchange.rule = m_services.rules.take(exchange.routeName);
    if (!exchange.rule)
        return false;
    if (exchange.rule->delivery.drop == ReplyDelivery::Drop::BeforeHeaders) {
        exchange.dropBeforeHeaders = true;
        return true;
    }
    if (!exchange.rule->replacesReply())
        return false;
    replacement = exchange.rule->replacementReply();
    // A resource goes out as stored even when a rule supplies the reply.
    replacement.mayGzip = !exchange.resource;
    return true;
}

// Runs the checks in order and calls the endpoint only when none refuses. An unknown path or a
// wrong method returns before takeRule, so such a request does not touch the test rules.
ServerReply RequestPipeline::gameReply(Exchange& exchange)
{
    GameEndpoint* endpoint = m_services.endpoints.find(exchange.routeName);
    if (!endpoint)
        return faultReply("UNKNOWN_ERROR", "unknown path", 404);
    if (exchange.method != "POST")
        return faultReply("VALIDATION_ERROR", "game requests are POST", 405);

    // A signed request's reply is signed, faults included, whenever there is
    // an id to echo.
    std::optional<std::string> messageId = exchange.header("X-Lorvex-MessageId");
    if (exchange.signedForm && messageId) {
        exchange.signing.enabled = true;
        exchange.signing.messageId = *messageId;
        exchange.signing.sessionKey = exchange.header("X-Lorvex-Session").value_or(std::string());
    }

    // The signing fields must be filled before this, or a replacement reply to a signed request
    // would go out unsigned.
    ServerReply replacement;
    if (takeRule(exchange, replacement))
        return replacement;
    // Stays 0 unless the envelope checks find a valid session, so an endpoint without an envelope
    // or session sees user 0.
    int64_t userId = 0;
    if (endpoint->traits().gameEnvelope) {
        if (std::optional<ServerFault> fault = checkEnvelope(exchange, *endpoint, exchange.flags, userId))
            return ServerReply::fault(*fault);
    }
    GameRequest request;
    request.userId = userId;
    if (exchange.rule && exchange.rule->loginOverride)
        request.loginOverride = exchange.rule->loginOverride;
    request.duplicateRecords = exchange.rule && exchange.rule->duplicateRecords;
    // Comes after the envelope, so that a body is inflated and parsed only once the signature,
    // where there is one, has been accepted.
    if (std::optional<ServerFault> fault = readBody(exchange, *endpoint, request))
        return ServerReply::fault(*fault);
    request.routeName = exchange.routeName;
    request.signedForm = exchange.signedForm;
    // Points at the connection's own header list, which is there for the whole call to handle.
    request.headers = &exchange.headers;
    request.sessionKey = exchange.header("X-Lorvex-Session");
    request.peer = exchange.peer;
    return endpoint->handle(request);
}

// Returns the first fault found, or nullopt to go on. The order decides what a client is told:
// during maintenance an outdated client hears of the maintenance, not of the upgrade. userId is
// passed on to the session check and is otherwise left as it was.
std::optional<ServerFault> RequestPipeline::checkEnvelope(
    const Exchange& exchange, const GameEndpoint& endpoint, const ServerFlags::Snapshot& flags, int64_t& userId) const
{
    if (exchange.header("X-Lorvex-App") != std::optional<std::string>(kApplicationCode))
        return ServerFault::validationError("X-Lorvex-App must be QVL");
    if (flags.maintenance)
        return ServerFault::named("SERVER_MAINTENANCE", "the server is down for maintenance");
    // A minimum of 0 turns the check off. A missing or unreadable header leaves releaseCode at 0,
    // which is below any positive minimum, so it is refused as too old. With a minimum of 120,
    // "119" is refused and "120" passes.
    if (flags.minReleaseCode > 0) {
        std::string text = exchange.header("X-Lorvex-ReleaseCode").value_or(std::string());
        int64_t releaseCode = 0;
        std::from_chars(text.data(), text.data() + text.size(), releaseCode);
        if (releaseCode < flags.minReleaseCode) {
            ServerFault fault = ServerFault::named("UPGRADE_REQUIRED", "this client is too old");
            fault.url = flags.upgradeUrl;
            return fault;
        }
    }
    // A body left unread for its size cannot have its signature checked: it is refused
    // for what it is.
    if (exchange.connection.request().bodyTooLarge)
        return oversizeFault(endpoint.traits());
    // Must come before the session check, which passes the message id to the store: a request with
    // a wrong signature must not use up an id of somebody's session.
    if (std::optional<ServerFault> fault = checkSignature(exchange, endpoint))
        return fault;
    // Signed paths act for a user: the session names which one.
    if (exchange.signedForm && endpoint.traits().needsSession)
        return checkSession(exchange, userId);
    return std::nullopt;
}

// Asks the store whose session it is, and lets the request on only if the message id is fresh too.
// The time is the server's own from the flags, so expiry follows that clock.
std::optional<ServerFault> RequestPipeline::checkSession(const Exchange& exchange, int64_t& userId) const
{
    std::optional<std::string> key = exchange.header("X-Lorvex-Session");
    if (!key || key->empty())
        return ServerFault::named("NO_SESSION", "this request needs a session");
    switch (m_services.store.sessionState(*key, m_services.flags.serverTime(), &userId)) {
    case ServerStore::SessionState::Valid:
        return checkReplay(exchange, *key);
    case ServerStore::SessionState::Ended:
        return ServerFault::named("END_SESSION", "the session was ended by a newer login");
    case ServerStore::SessionState::Expired:
    // Both get the same answer, NO_SESSION. END_SESSION is kept for a session that a newer login
    // has replaced.
    case ServerStore::SessionState::Unknown:
        break;
    }
    return ServerFault::named("NO_SESSION", "the session is unknown or expired");
}

// Compares ids as numbers, while the signature covers them as text: "7" and "007" are signed
// differently but count as the same id here. A store failure refuses the request, since letting it
// through could accept a repeat.
std::optional<ServerFault> RequestPipeline::checkReplay(const Exchange& exchange, const std::string& sessionKey) const
{
    // The signature check has made sure the id is a number below 2^32.
    std::string text = exchange.header("X-Lorvex-MessageId").value_or(std::string());
    uint32_t messageId = 0;
    std::from_chars(text.data(), text.data() + text.size(), messageId);
    switch (m_services.store.useMessageId(sessionKey, messageId)) {
    case ServerStore::MessageIdUse::Fresh:
        return std::nullopt;
    case ServerStore::MessageIdUse::Repeated:
        return ServerFault::validationError("this message id was already used in this session");
    case ServerStore::MessageIdUse::StoreFailed:
        ServerLog::shared().error("store: the message id of a request could not be checked");
        return ServerFault::unknownError("the message id could not be checked");
    case ServerStore::MessageIdUse::TooOld:
        break;
    }
    return ServerFault::validationError("this message id is too old for this session");
}

// First settles whether the path may be used in the form it was sent in, then checks the signature
// of a signed request. An unsigned request that is allowed passes with no further check.
std::optional<ServerFault> RequestPipeline::checkSignature(const Exchange& exchange, const GameEndpoint& endpoint) const
{
    using Signing = GameEndpoint::Traits::Signing;
    // A value other than Signed and Unsigned passes both tests below, so the client may then
    // choose the form.
    Signing signing = endpoint.traits().signing;
    if (signing == Signing::Signed && !exchange.signedForm)
        return ServerFault::validationError("this path is signed: send it to its .signed form");
    if (signing == Signing::Unsigned && exchange.signedForm)
        return ServerFault::validationError("this path is not signed");
    if (!exchange.signedForm)
        return std::nullopt;
    // A missing header is an empty optional, which never equals a value, so it is refused like a
    // wrong one.
    if (exchange.header("X-Lorvex-SigMethod") != std::optional<std::string>("header")
        || exchange.header("X-Lorvex-SigResponseMethod") != std::optional<std::string>("header"))
        return ServerFault::validationError("signatures travel in headers");
    std::optional<std::string> messageId = exchange.header("X-Lorvex-MessageId");
    if (!messageId || !isMessageId(*messageId))
        return ServerFault::validationError("X-Lorvex-MessageId must be a decimal number below 2^32");
    std::optional<std::string> signature = exchange.header("X-Lorvex-Signature");
    std::string sessionKey = exchange.header("X-Lorvex-Session").value_or(std::string());
    // Over the bytes as received: re-serialising would change what was signed.
    if (!signature || !m_services.signer.verify(sessionKey, *messageId, exchange.rawBody, *signature))
        return ServerFault::validationError("the signature does not match");
    return std::nullopt;
}

// Fills request.body and request.rawBody, and moves exchange.body to the inflated bytes, which
// finish later records. The size is checked at each stage: the unread body, the inflated output,
// and the bytes finally used.
std::optional<ServerFault> RequestPipeline::readBody(
    Exchange& exchange, const GameEndpoint& endpoint, GameRequest& request) const
{
    const GameEndpoint::Traits& traits = endpoint.traits();
    // Endpoints without an envelope have not had this check yet.
    if (exchange.connection.request().bodyTooLarge)
        return oversizeFault(traits);
    std::string encoding = exchange.connection.request().contentEncoding;
    if (containsToken(encoding, "gzip")) {
        // The limit is handed to inflate so that a small body which expands enormously stops there
        // instead of filling memory.
        platform::Expected<std::vector<uint8_t>> inflated
            = NSData::inflate(platform::bytesOf(exchange.rawBody), traits.maxBodyBytes);
        if (!inflated) {
            ServerFault fault = ServerFault::validationError("the body does not inflate within the size limit");
            // The other inflate errors keep the status of the validation fault.
            fault.status = inflated.error().code == -5 ? traits.oversizeStatus : fault.status;
            return fault;
        }
        exchange.inflatedBody.assign(inflated->begin(), inflated->end());
        exchange.body = exchange.inflatedBody;
    } else if (!encoding.empty() && !containsToken(encoding, "identity")) {
        return ServerFault::validationError("unsupported Content-Encoding");
    }
    if (exchange.body.size() > traits.maxBodyBytes)
        return oversizeFault(traits);
    // Valid JSON is not enough: "[]" and "3" parse but are refused, so the endpoint can rely on a
    // dictionary. Without this trait request.body keeps its default and the endpoint has the raw
    // bytes.
    if (traits.jsonObjectBody) {
        platform::Expected<platform::Value> parsed = platform::parseJSON(exchange.body);
        if (!parsed || !parsed->isDictionary())
            return ServerFault::validationError("the body must be a JSON object");
        request.body = std::move(*parsed);
    }
    request.rawBody = exchange.body;
    return std::nullopt;
}

ServerReply RequestPipeline::resourceReply(Exchange& exchange)
{
    // The prefix counts its leading slash, which routeName has lost, hence the minus one: "/res/"
    // is 5 long, so 4 characters go and "res/manifest.json" leaves "manifest.json".
    std::string name = exchange.routeName.substr(kResourcePrefix.size() - 1);
    if (exchange.method != "GET" && exchange.method != "HEAD")
        return faultReply("VALIDATION_ERROR", "resources are fetched with GET", 405);
    if (exchange.connection.request().bodyTooLarge)
        return faultReply("VALIDATION_ERROR", "resources are fetched without a body", 413);
    // Counted as written, so that cut-off and trickled downloads count what
    // really went out. Only test control reads the counts.
    RequestRecorder& recorder = m_services.recorder;
    // Set before the rule is taken, so that replaced replies are counted as well. The handler runs
    // after this function has returned, so it holds its own copy of the name.
    if (m_services.control)
        exchange.connection.setReplyFinishedHandler(
            [&recorder, name](uint64_t bytes) { recorder.addResourceBytes(name, bytes); });
    ServerReply replacement;
    if (takeRule(exchange, replacement))
        return replacement;

    platform::Expected<std::string> bytes = m_services.resources.read(name);
    if (!bytes) {
        // The reply is now a fault, and its bytes must not count as bytes of the resource.
        exchange.connection.setReplyFinishedHandler(nullptr);
        int64_t code = bytes.error().code;
        if (code == ResourceFiles::InvalidName)
            return faultReply("VALIDATION_ERROR", "resource names stay inside the content folder");
        if (code == ResourceFiles::NotFound)
            return faultReply("UNKNOWN_ERROR", "no such resource", 404);
        return faultReply("UNKNOWN_ERROR", "resource unreadable", 500);
    }
    ServerReply reply;
    reply.body = std::move(*bytes);
    reply.contentType = ResourceFiles::contentTypeFor(name);
    reply.mayGzip = false;
    return reply;
}

// The end of every request that has an Exchange. The order matters: write the reply, log, record,
// and only then drop the connection.
void RequestPipeline::finish(Exchange& exchange, ServerReply reply, httplib::Response& response)
{
    RequestRecord record;
    record.method = exchange.method;
    record.path = exchange.path;
    record.headers = exchange.headers;
    // Read now, because the reply is moved into the writer below and the record and the log still
    // need its status.
    int status = reply.status;
    WrittenReply written;
    // The writer is not called at all here, so no header can go out. It may also report a drop
    // itself, and both cases are treated alike from here on.
    if (exchange.dropBeforeHeaders) {
        written.dropped = true;
    } else {
        ReplyDelivery delivery = exchange.rule ? exchange.rule->delivery : ReplyDelivery {};
        written = ReplyWriter(m_services.signer, exchange.flags)
                      .write(std::move(reply), exchange.signing, delivery, exchange.connection, response);
    }
    record.status = written.dropped ? 0 : status;
    record.outcome = written.dropped ? "dropped-before-headers" : "replied";
    record.replyHeaders = written.headers;
    // Taken before the body is moved away. Resources keep this size but not their bytes, which
    // would soon fill the recorder.
    record.replyBodyBytes = written.body.size();
    if (!exchange.resource)
        record.replyBody = std::move(written.body);

    ServerLog& log = ServerLog::shared();
    log.info("%@ %@ -> %@", ServerLog::printable(record.method), ServerLog::printable(record.path),
        written.dropped ? std::string("dropped") : std::to_string(status));
    if (log.verbose())
        log.info("request headers:\n%@", ServerLog::redactedHeaders(record.headers));
    // Records and counters are kept only where a test reads them: without test
    // control, unknown paths and large bodies must cost nothing.
    if (m_services.control) {
        // These are the inflated bytes if readBody got that far; a request refused earlier is
        // recorded with its body as received.
        record.body = exchange.body;
        m_services.recorder.record(std::move(record));
    }
    // Only now: the client sees a drop at once, and a test that asks what the server
    // received next must find this request in the record.
    if (written.dropped)
        exchange.connection.dropNow();
}

} // namespace gameserver
