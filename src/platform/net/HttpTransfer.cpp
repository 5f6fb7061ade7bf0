#include "platform/net/HttpTransfer.h"

#include "platform/net/HttpTransferDriver.h"
#include "platform/net/HttpTransferSettings.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>
#include <utility>

namespace platform {

namespace {

constexpr long kMaximumRedirects = 16;
// The library asks for "100-continue" only before a body at least this long (1 MiB in
// today's libcurl, 1 KiB in older ones): a shorter one needs no line to turn it off.
constexpr size_t kSmallestBodyWithExpect = 1024;
// Room for a request's header lines (a game request sends about half of it).
constexpr size_t kHeaderLinesCapacity = 1024;
// Where Debian's OpenSSL keeps the system store; named explicitly so that an extra
// CA file adds to it instead of replacing it.
constexpr const char* kSystemCertificateFolder = "/etc/ssl/certs";

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// "HTTP/1.1 200 OK", "HTTP/2 200": the version and the code; false when it is no status line.
bool parseStatusLine(std::string_view line, HttpResponseHead& head)
{
    if (!line.starts_with("HTTP/"))
        return false;
    std::string_view rest = line.substr(5);
    const char* end = rest.data() + rest.size();
    auto [afterMajor, majorError] = std::from_chars(rest.data(), end, head.majorVersion);
    if (majorError != std::errc())
        return false;
    head.minorVersion = 0;
    const char* cursor = afterMajor;
    if (cursor < end && *cursor == '.') {
        auto [afterMinor, minorError] = std::from_chars(cursor + 1, end, head.minorVersion);
        if (minorError != std::errc())
            return false;
        cursor = afterMinor;
    }
    while (cursor < end && *cursor == ' ')
        ++cursor;
    auto [afterCode, codeError] = std::from_chars(cursor, end, head.statusCode);
    (void)afterCode;
    return codeError == std::errc();
}

void initialiseLibrary()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)ready;
}

} // namespace

std::optional<std::string> HttpResponseHead::value(std::string_view name) const
{
    for (const auto& [key, text] : headers) {
        if (equalsIgnoringCase(key, name))
            return text;
    }
    return std::nullopt;
}

namespace {

// What the library made of a URL: whether it parses at all, and its connection's parts.
struct ParsedURL {
    std::string url;
    bool parses = false;
    std::optional<HttpURLParts> parts;
};

ParsedURL parseWithLibrary(const std::string& url)
{
    initialiseLibrary();
    ParsedURL parsed { url, false, std::nullopt };
    CURLU* handle = curl_url();
    if (!handle)
        return parsed;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    // Any scheme parses here; the transfer itself refuses all but http and https.
    parsed.parses = curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    if (parsed.parses && curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        parsed.parts = HttpURLParts { scheme, host, std::nullopt };
        std::transform(parsed.parts->scheme.begin(), parsed.parts->scheme.end(), parsed.parts->scheme.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
        if (curl_url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK)
            parsed.parts->port = std::string(port);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(handle);
    return parsed;
}

// A request's URL is looked at more than once (its connection's pool, then the
// transfer's start), and a game asks the same few endpoints over and over: the last
// few answers are kept, per thread.
const ParsedURL& parsedURL(const std::string& url)
{
    constexpr size_t kKept = 4;
    thread_local ParsedURL kept[kKept];
    thread_local size_t next = 0;
    for (const ParsedURL& entry : kept) {
        if (entry.url == url && !entry.url.empty())
            return entry;
    }
    ParsedURL& slot = kept[next];
    next = (next + 1) % kKept;
    slot = parseWithLibrary(url);
    return slot;
}

} // namespace

std::optional<HttpURLParts> HttpTransfer::parseURL(const std::string& url)
{
    return parsedURL(url).parts;
}

bool HttpTransfer::isAbsoluteURL(const std::string& url)
{
    return parsedURL(url).parses;
}

// How a transfer's method and body were last given to a handle.
enum class MethodKind { Unknown, Get, Head, EmptyPost, Custom, Body };

struct HttpTransfer::HandleState {
    // The transfer using the handle (null while it is idle): the callbacks' data and the
    // error buffer point here, not into a transfer, so they are set once per handle.
    HttpTransfer* transfer = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    // The per-transfer options as last set; unknown after the handle's options were reset.
    std::string url;
    long connectTimeout = -1;
    long requestTimeout = -1;
    long freshConnect = -1;
    long forbidReuse = -1;
    long maximumAge = -1;
    MethodKind method = MethodKind::Unknown;
    std::string customMethod;

    void forgetOptions()
    {
        url.clear();
        connectTimeout = requestTimeout = freshConnect = forbidReuse = maximumAge = -1;
        method = MethodKind::Unknown;
        customMethod.clear();
    }
};

namespace {

// Handles of ended transfers, per thread, for the next ones: a new handle costs the
// library its set-up and its buffers each time. A handle keeps the options that are the
// same for every transfer under the same settings (and the settings object they came
// from, which lives as long as the handle is idle here), and those its last transfer set,
// which the next one changes only where it differs. It keeps only the library's caches
// (TLS sessions, names), never a connection of its own, since transfers always run in a
// driver's multi handle, whose pool holds the connections.
class IdleHandles {
public:
    struct Handle {
        CURL* easy = nullptr;
        std::shared_ptr<const HttpTransferSettings::Values> setUpFor; // null: no option set
        std::unique_ptr<HttpTransfer::HandleState> state;
    };

    ~IdleHandles()
    {
        for (Handle& handle : m_handles)
            curl_easy_cleanup(handle.easy);
    }

    Handle take()
    {
        if (m_handles.empty())
            return { curl_easy_init(), nullptr, std::make_unique<HttpTransfer::HandleState>() };
        Handle handle = std::move(m_handles.back());
        m_handles.pop_back();
        return handle;
    }

    void giveBack(Handle handle)
    {
        if (m_handles.size() >= kKept) {
            curl_easy_cleanup(handle.easy);
            return;
        }
        // Nothing of the ended transfer stays reachable from the handle: its request lines
        // and body go with it (the callbacks' data is the handle's own state).
        handle.state->transfer = nullptr;
        curl_easy_setopt(handle.easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        // The next transfer with a body sets its own bytes.
        if (handle.state->method == MethodKind::Body)
            curl_easy_setopt(handle.easy, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
        m_handles.push_back(std::move(handle));
    }

private:
    static constexpr size_t kKept = 8;
    std::vector<Handle> m_handles;
};

thread_local IdleHandles t_idleHandles;

} // namespace

Ref<HttpTransfer> HttpTransfer::create()
{
    initialiseLibrary();
    Ref<HttpTransfer> transfer = makeRef<HttpTransfer>();
    IdleHandles::Handle handle = t_idleHandles.take();
    if (!handle.easy || !handle.state)
        return nullptr;
    transfer->m_easy = handle.easy;
    transfer->m_handleState = std::move(handle.state);
    // Only the very settings object the handle was set up for says its options still fit.
    if (handle.setUpFor == transfer->m_settings) {
        transfer->m_handleSetUpFor = handle.setUpFor.get();
    } else if (handle.setUpFor) {
        curl_easy_reset(handle.easy);
        transfer->m_handleState->forgetOptions();
    }
    transfer->m_handleState->transfer = transfer.get();
    transfer->m_handleState->errorText[0] = 0;
    return transfer;
}

HttpTransfer::HttpTransfer()
    : m_settings(HttpTransferSettings::shared())
{
    m_connectTimeout = m_settings->connectTimeout;
    m_stallTimeout = m_settings->stallTimeout;
    m_requestTimeout = m_settings->requestTimeout;
}

HttpTransfer::~HttpTransfer()
{
    // Never inside a multi handle here: the driver holds its transfers until it removes them.
    if (m_easy) {
        CURL* easy = static_cast<CURL*>(m_easy);
        if (m_handleSetUpFor == m_settings.get()) {
            t_idleHandles.giveBack({ easy, m_settings, std::move(m_handleState) });
        } else {
            curl_easy_reset(easy);
            m_handleState->forgetOptions();
            t_idleHandles.giveBack({ easy, nullptr, std::move(m_handleState) });
        }
    }
}

void HttpTransfer::setHeaders(const HttpHeaderList& headers)
{
    m_headerLines.clear();
    m_headerLineCount = 0;
    m_hasContentTypeHeader = false;
    m_hasExpectHeader = false;
    for (const auto& [name, value] : headers)
        addHeader(name, value);
}

void HttpTransfer::addHeader(std::string_view name, std::string_view value)
{
    m_hasContentTypeHeader = m_hasContentTypeHeader || equalsIgnoringCase(name, "Content-Type");
    m_hasExpectHeader = m_hasExpectHeader || equalsIgnoringCase(name, "Expect");
    // A game request's lines fit at once; more make the block grow.
    if (m_headerLines.capacity() < kHeaderLinesCapacity)
        m_headerLines.reserve(kHeaderLinesCapacity);
    // An empty value ("Name:") tells the library not to send its own.
    const size_t start = m_headerLines.size();
    m_headerLines.append(name).append(value.empty() ? ":" : ": ").append(value);
    // The library reads a line up to its first zero byte.
    if (size_t zero = m_headerLines.find('\0', start); zero != std::string::npos)
        m_headerLines.resize(zero);
    m_headerLines.push_back('\0');
    ++m_headerLineCount;
}

void HttpTransfer::setBody(std::optional<std::vector<uint8_t>> body)
{
    m_ownedBody = std::move(body);
    m_body = m_ownedBody ? std::optional<std::span<const uint8_t>>(*m_ownedBody) : std::nullopt;
}

void HttpTransfer::setBorrowedBody(std::span<const uint8_t> body)
{
    m_ownedBody.reset();
    m_body = body;
}

void HttpTransfer::setKeepConnection(bool keep)
{
    m_keepConnection = keep;
    // Read by the library when the transfer ends, so the reply's own headers can decide.
    if (m_easy) {
        long forbid = keep ? 0L : 1L;
        if (m_handleState->forbidReuse != forbid
            && curl_easy_setopt(static_cast<CURL*>(m_easy), CURLOPT_FORBID_REUSE, forbid) == CURLE_OK)
            m_handleState->forbidReuse = forbid;
    }
}

Expected<void> HttpTransfer::configure()
{
    CURL* easy = static_cast<CURL*>(m_easy);
    HandleState& state = *m_handleState;
    CURLcode status = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (status == CURLE_OK)
            status = curl_easy_setopt(easy, option, value);
    };
    // A long option set only when the handle holds another value (or an unknown one).
    auto setChanged = [&](CURLoption option, long value, long& held) {
        if (status != CURLE_OK || held == value)
            return;
        status = curl_easy_setopt(easy, option, value);
        held = status == CURLE_OK ? value : -1;
    };
    // The same for every transfer under these settings: set once per handle.
    if (m_handleSetUpFor != m_settings.get()) {
        state.forgetOptions();
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaximumRedirects);
        set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_NOPROXY, m_settings->noProxy.c_str());
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_settings->caFile.empty()) {
            set(CURLOPT_CAINFO, m_settings->caFile.c_str());
            std::error_code ignored;
            if (std::filesystem::is_directory(kSystemCertificateFolder, ignored))
                set(CURLOPT_CAPATH, kSystemCertificateFolder);
        }
        // No progress callback: the driver reads the bytes sent when it looks for stalls.
        set(CURLOPT_HEADERFUNCTION, &HttpTransfer::headerCallback);
        set(CURLOPT_WRITEFUNCTION, &HttpTransfer::writeCallback);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&state));
        set(CURLOPT_WRITEDATA, static_cast<void*>(&state));
        set(CURLOPT_ERRORBUFFER, state.errorText);
        if (status == CURLE_OK)
            m_handleSetUpFor = m_settings.get();
    }

    // Everything else where it differs from what the handle's last transfer set.
    if (status == CURLE_OK && state.url != m_url) {
        status = curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
        if (status == CURLE_OK)
            state.url = m_url;
        else
            state.url.clear();
    }
    // The stall time-out is the driver's: the library's low-speed check averages over
    // several seconds and would let a stall run that much longer.
    setChanged(CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, std::lround(m_connectTimeout * 1000)), state.connectTimeout);
    // The deadline is the library's: its own timer ends the transfer at that moment.
    setChanged(CURLOPT_TIMEOUT_MS, m_requestTimeout > 0 ? std::max(1L, std::lround(m_requestTimeout * 1000)) : 0L,
        state.requestTimeout);
    setChanged(CURLOPT_FRESH_CONNECT, m_freshConnection ? 1L : 0L, state.freshConnect);
    setChanged(CURLOPT_FORBID_REUSE, m_keepConnection ? 0L : 1L, state.forbidReuse);
    setChanged(CURLOPT_MAXAGE_CONN, std::max(1L, m_maximumIdleAge), state.maximumAge);
    if (status == CURLE_OK)
        status = CURLcode(configureMethod(state));

    // Exactly the caller's headers: no "Expect: 100-continue", and no form content
    // type the library would otherwise add to a body.
    if (!m_hasExpectHeader && m_body && m_body->size() >= kSmallestBodyWithExpect)
        addHeader("Expect", {});
    if (!m_hasContentTypeHeader)
        addHeader("Content-Type", {});
    // The lines stay where they are from here on: nothing is added after the start.
    m_headerNodes.reset(new (std::nothrow) curl_slist[m_headerLineCount]);
    if (!m_headerNodes && status == CURLE_OK)
        status = CURLE_OUT_OF_MEMORY;
    if (m_headerNodes) {
        char* line = m_headerLines.data();
        for (size_t i = 0; i < m_headerLineCount; ++i) {
            m_headerNodes[i].data = line;
            m_headerNodes[i].next = i + 1 < m_headerLineCount ? &m_headerNodes[i + 1] : nullptr;
            line += std::strlen(line) + 1;
        }
    }
    set(CURLOPT_HTTPHEADER, m_headerLineCount ? m_headerNodes.get() : nullptr);

    if (status == CURLE_OK)
        return {};
    // The handle's options are no longer known: the next transfer sets them all.
    state.forgetOptions();
    m_handleSetUpFor = nullptr;
    return Error(HttpTransferErrorDomain, status,
        Value::dictionary({ { "NSLocalizedDescription", Value(curl_easy_strerror(status)) } }));
}

int HttpTransfer::configureMethod(HandleState& state)
{
    CURL* easy = static_cast<CURL*>(m_easy);
    MethodKind kind = m_body ? MethodKind::Body
        : m_method == "GET"  ? MethodKind::Get
        : m_method == "HEAD" ? MethodKind::Head
        : m_method == "POST" ? MethodKind::EmptyPost
                             : MethodKind::Custom;
    // The verb a body goes with, when it is not the library's own POST.
    std::string_view customMethod = (kind == MethodKind::Custom || (kind == MethodKind::Body && m_method != "POST"))
        ? std::string_view(m_method)
        : std::string_view();
    CURLcode status = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (status == CURLE_OK)
            status = curl_easy_setopt(easy, option, value);
    };
    if (kind != state.method || customMethod != state.customMethod) {
        // The method from a known state: a GET without body, custom verb or HEAD.
        set(CURLOPT_NOBODY, 0L);
        set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
        set(CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
        set(CURLOPT_HTTPGET, 1L);
        switch (kind) {
        case MethodKind::Get:
        case MethodKind::Unknown:
            break;
        case MethodKind::Head:
            set(CURLOPT_NOBODY, 1L);
            break;
        case MethodKind::EmptyPost:
            set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
            set(CURLOPT_POSTFIELDS, "");
            break;
        case MethodKind::Custom:
        case MethodKind::Body:
            if (!customMethod.empty())
                set(CURLOPT_CUSTOMREQUEST, m_method.c_str());
            break;
        }
    }
    // A body's bytes are this transfer's own, whatever the last one sent.
    if (kind == MethodKind::Body) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body->size()));
        set(CURLOPT_POSTFIELDS, m_body->empty() ? "" : reinterpret_cast<const char*>(m_body->data()));
    }
    if (status == CURLE_OK) {
        state.method = kind;
        state.customMethod.assign(customMethod);
    } else {
        state.method = MethodKind::Unknown;
        state.customMethod.clear();
    }
    return status;
}

std::optional<HttpTransferStartFailure> HttpTransfer::start()
{
    using Stage = HttpTransferStartFailure::Stage;
    QV_ASSERT(!m_running && !m_driver, "a transfer starts once");
    if (!isAbsoluteURL(m_url)) {
        return HttpTransferStartFailure { Stage::Request,
            Error(HttpTransferErrorDomain, CURLE_URL_MALFORMAT,
                Value::dictionary({ { "NSLocalizedDescription", Value("not an absolute URL: " + m_url) } })) };
    }
    if (!m_easy || !m_handleState) {
        return HttpTransferStartFailure { Stage::Transfer,
            Error(HttpTransferErrorDomain, CURLE_FAILED_INIT,
                Value::dictionary({ { "NSLocalizedDescription", Value("no library handle") } })) };
    }
    if (Expected<void> configured = configure(); !configured)
        return HttpTransferStartFailure { Stage::Transfer, configured.error() };
    HttpTransferDriver& driver = HttpTransferDriver::current();
    int status = driver.add(*this);
    if (status != CURLM_OK) {
        return HttpTransferStartFailure { Stage::Open,
            Error(HttpTransferErrorDomain, status,
                Value::dictionary(
                    { { "NSLocalizedDescription", Value(curl_multi_strerror(static_cast<CURLMcode>(status))) } })) };
    }
    m_driver = &driver;
    m_running = true;
    m_lastActivity = RealClock::instance().now();
    m_movedSinceLook = false;
    return std::nullopt;
}

void HttpTransfer::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_running && m_driver)
        m_driver->remove(*this);
}

void HttpTransfer::dropHandlers()
{
    m_headHandler = nullptr;
    m_dataHandler = nullptr;
    m_completionHandler = nullptr;
}

void HttpTransfer::didComplete(int curlCode)
{
    m_running = false;
    m_driver = nullptr;
    CURL* easy = static_cast<CURL*>(m_easy);
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &m_newConnections);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        m_effectiveUrl = effective;
    CompletionHandler completion = std::move(m_completionHandler);
    dropHandlers();
    if (m_cancelled || !completion)
        return;
    if (curlCode == CURLE_OK) {
        completion(Expected<void>());
        return;
    }
    const char* errorText = m_handleState->errorText;
    std::string detail = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(CURLcode(curlCode)));
    completion(Error(HttpTransferErrorDomain, curlCode,
        Value::dictionary({ { "NSLocalizedDescription", Value(std::move(detail)) } })));
}

size_t HttpTransfer::headerCallback(char* data, size_t size, size_t count, void* state)
{
    size_t length = size * count;
    HttpTransfer* transfer = static_cast<HandleState*>(state)->transfer;
    return transfer && transfer->takeHeaderLine(std::string_view(data, length)) ? length : 0;
}

size_t HttpTransfer::writeCallback(char* data, size_t size, size_t count, void* state)
{
    size_t length = size * count;
    HttpTransfer* transfer = static_cast<HandleState*>(state)->transfer;
    if (!transfer || transfer->m_cancelled)
        return 0;
    if (transfer->m_dataHandler && !transfer->m_dataHandler(reinterpret_cast<const uint8_t*>(data), length))
        return 0;
    // After the handler: time spent waiting for it is not the peer's stall.
    transfer->noteActivity();
    return length;
}

void HttpTransfer::noteActivity()
{
    // Only marked here (a callback comes for every header line and block of bytes): the
    // driver's next look, right after the library call that made it, reads the clock.
    m_movedSinceLook = true;
}

bool HttpTransfer::hasStalled(double now)
{
    // Bytes sent since the last look count as moved too.
    curl_off_t uploaded = 0;
    if (curl_easy_getinfo(static_cast<CURL*>(m_easy), CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK
        && uploaded != m_uploaded) {
        m_uploaded = uploaded;
        m_movedSinceLook = true;
    }
    if (std::exchange(m_movedSinceLook, false)) {
        m_lastActivity = now;
        return false;
    }
    return m_stallTimeout > 0 && now - m_lastActivity >= m_stallTimeout;
}

void HttpTransfer::failAsStalled()
{
    std::snprintf(
        m_handleState->errorText, sizeof m_handleState->errorText, "no data received for %g seconds", m_stallTimeout);
    didComplete(CURLE_OPERATION_TIMEDOUT);
}

bool HttpTransfer::takeHeaderLine(std::string_view line)
{
    if (m_cancelled)
        return false;
    noteActivity();
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    // A status line starts each reply's head; every other line belongs to the head under way.
    if (text.starts_with("HTTP/")) {
        HttpResponseHead next;
        if (parseStatusLine(text, next)) {
            next.statusLine = std::string(text);
            next.headers.reserve(16);
            m_head = std::move(next);
            m_inHead = true;
            return true;
        }
    }
    if (!m_inHead)
        return true; // trailers after a chunked body
    if (text.empty()) {
        m_inHead = false;
        if (m_head.statusCode >= 100 && m_head.statusCode < 200)
            return true; // interim reply; the real one follows
        return !m_headHandler || m_headHandler(m_head);
    }
    if ((text.front() == ' ' || text.front() == '\t') && !m_head.headers.empty()) {
        m_head.headers.back().second.append(1, ' ').append(trimmed(text));
        return true;
    }
    size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return true;
    m_head.headers.emplace_back(
        std::string(trimmed(text.substr(0, colon))), std::string(trimmed(text.substr(colon + 1))));
    return true;
}

std::string HttpTransfer::description() const
{
    return stringWithFormat("<HttpTransfer %p %@ %@>", static_cast<const void*>(this), m_method, m_url);
}

} // namespace platform
