/*
 * Prepares requests for the selected server, queues their transfers and reports their outcomes to
 * the delegate. addRequest() asks the delegate, adds the common headers and queues the transfer,
 * which keeps its place until the main thread has handled its outcome; validateResponse_error(),
 * finishRequest() and requestFailed_withError() do the reporting. m_lock guards the delegate, the
 * servers and the common headers, and is released before a hook is called, so a hook may call the
 * manager again. buildURL() joins simple paths itself and leaves the rest to the RFC 3986
 * resolution in resolveURL().
 */
#include "base/network/LNetworkManager.h"

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkFault.h"
#include "base/network/LNetworkRequest.h"
#include "base/network/LNetworkServer.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"
#include "base/core/NSBundleVersion.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <sched.h>

namespace {

constexpr const char* kRedacted = "<redacted>";

std::atomic<bool> s_managerCreated { false };

// Compares byte by byte after a length check. The casts matter: std::tolower is undefined for the
// negative values a plain char can have.
bool managerEqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Builds a fresh list that nobody changes afterwards. addRequest() copies the pointer under the
// lock and reads the list without it, so a header change must put a new list in place and not edit
// the old one.
std::shared_ptr<const platform::HttpHeaderList> headerListOf(const platform::Value& headers)
{
    auto list = std::make_shared<platform::HttpHeaderList>();
    list->reserve(headers.size());
    for (const platform::Value::Entry& entry : headers.dictionaryEntries())
        list->emplace_back(std::string(entry.key), entry.value.stringValue());
    return list;
}

bool hasKeyIgnoringCase(const platform::Value& dictionary, std::string_view key)
{
    for (const platform::Value::Entry& entry : dictionary.dictionaryEntries()) {
        if (managerEqualsIgnoringCase(entry.key, key))
            return true;
    }
    return false;
}

// One parsed URL reference (RFC 3986, 4.1); absent parts are absent, not empty.
struct URLReference {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    // A reference that ends in "?" has an empty query and gets its "?" back in composeURL(); one
    // without "?" has none. resolveURL() depends on the difference when it decides whether the
    // base's query is inherited.
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// A letter first, then letters, digits, "+", "-" or ".". Since "/" is not allowed, the colon in
// "a/b:c" does not make "a/b" a scheme.
bool isSchemeText(std::string_view text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())))
        return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

URLReference parseReference(std::string_view text)
{
    URLReference reference;
    // The cuts go from the back to the front: a "?" after the "#" belongs to the fragment, and a
    // ":" or "/" inside the query must not be taken for the end of a scheme or an authority.
    // "//h/p?q#f" gives fragment "f", query "q", authority "h" and path "/p".
    if (size_t hash = text.find('#'); hash != std::string_view::npos) {
        reference.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (size_t question = text.find('?'); question != std::string_view::npos) {
        reference.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (size_t colon = text.find(':'); colon != std::string_view::npos && isSchemeText(text.substr(0, colon))) {
        reference.scheme = std::string(text.substr(0, colon));
        text = text.substr(colon + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        size_t slash = text.find('/');
        // With no "/" left, slash is npos and substr() takes the whole rest: "//h" gives authority
        // "h" and an empty path.
        reference.authority = std::string(text.substr(0, slash));
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    reference.path = std::string(text);
    return reference;
}

// RFC 3986, 5.2.4.
std::string removeDotSegments(std::string_view input)
{
    // Moves the input to the output one segment at a time. "/a/b/../c" first gives "/a/b"; then
    // "/../c" shortens the output to "/a" and leaves "/c" as input, and the result is "/a/c".
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            // Two characters go and not three: the second "/" stays as the start of the next
            // segment.
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            // A closing "/.." leaves "/" behind, so the result still names a directory: "/a/b/.."
            // becomes "/a/".
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            size_t last = output.rfind('/');
            // With no segment left to take back the output is simply emptied, so ".." cannot climb
            // above the root: "/../a" gives "/a".
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // A leading "/" is skipped in the search, so it moves together with its segment;
            // otherwise nothing would be moved and the loop would not end.
            size_t next = input.find('/', input.front() == '/' ? 1 : 0);
            output.append(input.substr(0, next));
            input = next == std::string_view::npos ? std::string_view() : input.substr(next);
        }
    }
    return output;
}

// Whether a "/"-separated segment of `text` is "." or "..", in one pass over the text.
bool hasDotSegment(std::string_view text)
{
    size_t segmentStart = 0;
    // Runs one step past the last character, so that the end of the text closes the last segment
    // as a "/" would.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '/')
            continue;
        const size_t length = i - segmentStart;
        // For length 1 both tests look at the same character, for length 2 at both characters, so
        // "." and ".." match and ".a" does not. The length is tested first because an empty
        // segment has no character to read.
        if ((length == 1 || length == 2) && text[segmentStart] == '.' && text[i - 1] == '.')
            return true;
        segmentStart = i + 1;
    }
    return false;
}

// A relative path without scheme, query, fragment or dot segment, not starting with "/":
// resolved against a base whose path ends in "/", it is appended as it is.
bool isPlainRelativePath(std::string_view path)
{
    // A ":" anywhere sends the path to the full resolution, even where it is no scheme, as in
    // "a/b:c"; that is slower but gives the same URL.
    return !path.empty() && path.front() != '/' && path.find_first_of(":?#") == std::string_view::npos
        && !hasDotSegment(path);
}

std::string composeURL(const URLReference& url)
{
    // The reverse of parseReference(): each separator is written only for a part that is present.
    std::string text;
    if (url.scheme)
        text += *url.scheme + ":";
    if (url.authority)
        text += "//" + *url.authority;
    text += url.path;
    if (url.query)
        text += "?" + *url.query;
    if (url.fragment)
        text += "#" + *url.fragment;
    return text;
}

} // namespace

LNetworkManager& LNetworkManager::sharedManager()
{
    // Never released: transfers and their callbacks may run until the process ends.
    static LNetworkManager* manager = makeRef<LNetworkManager>().leakRef();
    return *manager;
}

LNetworkManager::LNetworkManager()
    : m_networkQueue(makeRef<platform::OperationQueue>("NetworkQueue", kMaxConcurrentOperationCount))
{
    QV_ASSERT(!s_managerCreated.exchange(true), "LNetworkManager is created once, by sharedManager()");
    reset();
}

// Puts delegate, servers and headers back to their first state in one locked step. The queue and
// the network thread are left alone, so transfers already queued go on.
void LNetworkManager::reset()
{
    platform::Value headers = platform::Value::dictionary();
    if (std::optional<std::string> userAgent = buildUserAgent())
        headers.set("User-Agent", *userAgent);
    std::lock_guard lock(m_lock);
    m_delegateOwner.clear();
    m_delegate = nullptr;
    m_servers.clear();
    m_server = nullptr;
    // Made before the next line moves headers away. m_headers and m_headerList hold the same
    // fields in two forms and must change together under the lock.
    m_headerList = headerListOf(headers);
    m_headers = std::move(headers);
}

LNetworkManager::~LNetworkManager() = default;

// The delegate is a plain pointer that lives as long as its owner: the weak reference beside it is
// what lockedDelegate() uses to find out whether the pointer may still be used.
void LNetworkManager::setDelegateObject(platform::Object* owner, LNetworkManagerDelegate* delegate)
{
    std::lock_guard lock(m_lock);
    m_delegateOwner = Weak<platform::Object>(owner);
    m_delegate = delegate;
}

LNetworkManagerDelegate* LNetworkManager::delegate() const
{
    std::lock_guard lock(m_lock);
    return m_delegate;
}

LNetworkManager::DelegateRef LNetworkManager::lockedDelegate() const
{
    std::lock_guard lock(m_lock);
    DelegateRef result;
    // The strong reference goes out with the result, so the owner cannot be destroyed while a
    // caller is inside a hook. Once the owner is gone the delegate is not passed on, and the
    // callers leave the hook out.
    result.owner = m_delegateOwner.lock();
    if (result.owner)
        result.delegate = m_delegate;
    return result;
}

void LNetworkManager::addServer(LNetworkServer& server)
{
    std::lock_guard lock(m_lock);
    // A server with a known name replaces the old entry, but m_server keeps the one selected
    // earlier until useServer() is called again.
    m_servers[server.name()] = Ref<LNetworkServer>(server);
}

bool LNetworkManager::useServer(std::string_view name)
{
    std::lock_guard lock(m_lock);
    auto found = m_servers.find(std::string(name));
    // An unknown name leaves the current selection as it was.
    if (found == m_servers.end())
        return false;
    m_server = found->second;
    return true;
}

Ref<LNetworkServer> LNetworkManager::server() const
{
    std::lock_guard lock(m_lock);
    return m_server;
}

std::map<std::string, Ref<LNetworkServer>> LNetworkManager::servers() const
{
    std::lock_guard lock(m_lock);
    return m_servers;
}

std::string LNetworkManager::buildURL(std::string_view path) const
{
    // The local reference keeps the server alive while base refers to its string, even if another
    // thread selects a different server meanwhile. Without a server or a base URL the path is
    // returned unchanged.
    Ref<LNetworkServer> selected = server();
    if (!selected || selected->baseURL().empty())
        return std::string(path);
    const std::string& base = selected->baseURL();
    // Every request's own case: a base that ends its path with "/" and a plain relative
    // path, which resolve to the two joined.
    if (base.back() == '/' && base.find_first_of("?#") == std::string::npos && !hasDotSegment(base)
        && isPlainRelativePath(path)) {
        // The join equals the merge in resolveURL(): a base path "/v1/" and "a/b" give "/v1/a/b".
        // A "?" or "#" in the base would mean that its last "/" need not belong to the path, and
        // dot segments would have to be removed first.
        std::string url;
        url.reserve(base.size() + path.size());
        return url.append(base).append(path);
    }
    return resolveURL(base, path);
}

std::string LNetworkManager::resolveURL(std::string_view baseURL, std::string_view reference)
{
    URLReference base = parseReference(baseURL);
    URLReference relative = parseReference(reference);
    URLReference target;
    // The fragment comes from the reference alone; the base's is dropped in every branch.
    target.fragment = relative.fragment;
    // From here the first part the reference brings decides: what stands before it comes from the
    // base, what follows it from the reference. A scheme therefore makes the base irrelevant.
    if (relative.scheme) {
        target = relative;
        target.path = removeDotSegments(relative.path);
        return composeURL(target);
    }
    target.scheme = base.scheme;
    if (relative.authority) {
        target.authority = relative.authority;
        target.path = removeDotSegments(relative.path);
        target.query = relative.query;
        return composeURL(target);
    }
    target.authority = base.authority;
    // An empty path keeps the base's path, and its query too unless the reference has one: against
    // "/a/b?q", "?x" gives "/a/b?x" and an empty reference gives "/a/b?q".
    if (relative.path.empty()) {
        target.path = base.path;
        target.query = relative.query ? relative.query : base.query;
    } else if (relative.path.front() == '/') {
        target.path = removeDotSegments(relative.path);
        target.query = relative.query;
    } else {
        // The reference replaces what follows the base's last "/": "/a/b" and "c" give "/a/c".
        // Without a "/" in the base path, rfind() returns npos, npos + 1 wraps to 0 and nothing of
        // the base path is kept. After an authority with an empty path the "/" is added, or host
        // and path would run together.
        std::string merged = base.authority && base.path.empty()
            ? "/" + relative.path
            : base.path.substr(0, base.path.rfind('/') + 1) + relative.path;
        target.path = removeDotSegments(merged);
        target.query = relative.query;
    }
    return composeURL(target);
}

platform::Value LNetworkManager::headers() const
{
    std::lock_guard lock(m_lock);
    return m_headers;
}

void LNetworkManager::setHeaderValue_forName(std::string_view value, std::string_view name)
{
    std::lock_guard lock(m_lock);
    // Rebuilt without the old entry, since header names ignore case: setting "user-agent" has to
    // replace "User-Agent" and not stand beside it.
    platform::Value headers = platform::Value::dictionary();
    for (const platform::Value::Entry& entry : m_headers.dictionaryEntries()) {
        if (!managerEqualsIgnoringCase(entry.key, name))
            headers.set(entry.key, entry.value);
    }
    headers.set(name, platform::Value(value));
    m_headerList = headerListOf(headers);
    m_headers = std::move(headers);
}

// The request's own value wins over the common one, whatever the case of the name: a common
// "Accept" is left out when the request has "accept".
platform::Value LNetworkManager::mergeHeaders(const platform::Value& requestHeaders) const
{
    platform::Value common = headers();
    if (requestHeaders.empty())
        return common;
    if (common.empty())
        return requestHeaders;
    platform::Value merged = platform::Value::dictionary();
    for (const platform::Value::Entry& entry : common.dictionaryEntries()) {
        if (!hasKeyIgnoringCase(requestHeaders, entry.key))
            merged.set(entry.key, entry.value);
    }
    for (const platform::Value::Entry& entry : requestHeaders.dictionaryEntries())
        merged.set(entry.key, entry.value);
    return merged;
}

platform::HttpHeaderList LNetworkManager::mergeHeaderLists(
    const platform::HttpHeaderList& common, platform::HttpHeaderList requestHeaders)
{
    addCommonHeaders(common, requestHeaders);
    return requestHeaders;
}

void LNetworkManager::addCommonHeaders(const platform::HttpHeaderList& common, platform::HttpHeaderList& headers)
{
    if (common.empty())
        return;
    // Marks where the request's own fields end, so it must be read before anything is appended.
    // Only these fields are searched below, and the rotation needs the mark to find the appended
    // ones. With common A, B and own b, C the list grows to b, C, A, because b overrides B, and is
    // rotated to A, b, C.
    const auto own = static_cast<std::ptrdiff_t>(headers.size());
    // The reservation covers the worst case, in which no common field is overridden, so the loop
    // does not reallocate.
    headers.reserve(headers.size() + common.size());
    for (const auto& field : common) {
        bool overridden = std::any_of(headers.begin(), headers.begin() + own,
            [&field](const auto& mine) { return managerEqualsIgnoringCase(mine.first, field.first); });
        if (!overridden)
            headers.push_back(field);
    }
    // The common ones go first; the fields only change places.
    std::rotate(headers.begin(), headers.begin() + own, headers.end());
}

platform::Value LNetworkManager::redactedHeaders(const platform::Value& headers)
{
    platform::Value shown = platform::Value::dictionary();
    for (const platform::Value::Entry& entry : headers.dictionaryEntries()) {
        bool secret = managerEqualsIgnoringCase(entry.key, "X-Lorvex-Session")
            || managerEqualsIgnoringCase(entry.key, LNetworkRequest::kSignatureHeader);
        // The name stays in the list, so a log line still shows that the header was sent.
        shown.set(entry.key, secret ? platform::Value(kRedacted) : entry.value);
    }
    return shown;
}

Ref<platform::Thread> LNetworkManager::networkThread()
{
    std::call_once(m_networkThreadOnce, [this] {
        // Its run loop drives every transfer; it turns until the process ends.
        m_networkThread = makeRef<platform::Thread>("Network");
        // The thread's body uses a plain pointer; the reference in m_networkThread keeps the
        // object alive.
        m_networkThread->start([thread = m_networkThread.get()] {
            // A socket that becomes ready does not preempt the thread that runs (the main
            // thread drawing a frame): the transfer goes on at the next switch, and a
            // hand-over to a thread that goes to sleep right after costs no extra switch.
            // Where the policy cannot be had the thread runs as it is.
            sched_param none {};
            ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
            // run() may return before the thread is cancelled, and the loop then enters it again.
            while (!thread->isCancelled())
                thread->runLoop().run();
        });
    });
    return m_networkThread;
}

void LNetworkManager::addHTTPOperation(Ref<LHTTPOperation> http, std::function<void()> afterwards)
{
    QV_ASSERT(http, "no HTTP operation to add");
    // Set before the operation is queued, because the queue may start it at once.
    http->setRunThread(networkThread());
    addHTTPOperationToQueue(*m_networkQueue, std::move(http), std::move(afterwards));
}

void LNetworkManager::addHTTPOperationToQueue(
    platform::OperationQueue& queue, Ref<LHTTPOperation> http, std::function<void()> afterwards)
{
    QV_ASSERT(http, "no HTTP operation to add");
    // The transfer keeps its place in the queue while it runs, holding no worker; its end
    // hands `afterwards` straight to a worker.
    queue.addConcurrentOperation([http = std::move(http), afterwards = std::move(afterwards)](
                                     platform::OperationQueue::Completion done) mutable {
        // The completion block must be in place before start(), or a transfer that ends quickly
        // would never give its place in the queue back.
        http->setCompletionBlock([done, afterwards = std::move(afterwards)]() mutable {
            if (afterwards)
                done.endWith(std::move(afterwards));
            else
                done();
        });
        http->start();
    });
}

void LNetworkManager::addRequest(LNetworkRequest& request)
{
    // Keeps the request alive through the hook and the failure path, where other owners may let it
    // go, and is later moved into the queued operation.
    Ref<LNetworkRequest> protect { request };
    LHTTPOperation& http = request.http();
    // URL and method have to be set by the caller: they are checked before the delegate's hook
    // gets to see the request.
    QV_ASSERT(!http.url().empty(), "Request URL must be set");
    QV_ASSERT(!http.method().empty(), "Request HTTP method must be set");

    DelegateRef hooks = lockedDelegate();
    // A refusal is reported like any other failure, through the failed hook and the failed block,
    // and nothing is queued.
    if (hooks.delegate && !hooks.delegate->networkManager_willAddRequest(*this, request)) {
        requestFailed_withError(request, platform::Error(LNetworkErrorDomain, LNetworkErrorRequestRefused));
        return;
    }
    // Read after the hook, so that common headers changed there already apply to this request.
    // Only the pointer is copied under the lock; the merge runs outside it.
    std::shared_ptr<const platform::HttpHeaderList> common;
    {
        std::lock_guard lock(m_lock);
        common = m_headerList;
    }
    platform::HttpHeaderList headers = http.takeHeaderList();
    addCommonHeaders(*common, headers);
    http.setHeaderList(std::move(headers));
    LLOG_DEBUG(LogGroup::LNetworkManager, "Queued %@ %@ with headers %@", http.method(), http.url(),
        redactedHeaders(http.headers()));

    // The transfer is driven by the network thread, which hands its outcome to the main
    // thread and goes on (it never waits for the main thread, nor the main thread for
    // it). There the finished or failed hook takes the outcome and the request's own step
    // runs at once (its reply was parsed off the main thread); then the request gives up
    // its place in the queue. Until then the request keeps itself alive through its
    // outcome handler, which the main thread takes and lets go: the request's blocks hold
    // main-thread objects, so it is never destroyed elsewhere.
    http.setRunThread(networkThread());
    http.setRunsBlocksOnRunThread(true);
    m_networkQueue->addConcurrentOperation(
        [request = std::move(protect)](platform::OperationQueue::Completion done) mutable {
            // The transfer and the plain reference are taken first, because the move into the
            // outcome handler empties request. The handler is set before start(), so an outcome
            // cannot arrive without one.
            Ref<LHTTPOperation> transfer(request->http());
            LNetworkRequest& own = *request;
            own.setOutcomeHandler([request = std::move(request), done = std::move(done)] {
                request->start();
                // A request waiting for the place starts its transfer from here, without
                // a worker in between.
                done.endStartingNextHere();
            });
            transfer->start();
        });
}

platform::Expected<void> LNetworkManager::validateResponse_error(LNetworkRequest& request)
{
    // The hooks may let go of the request, which is still read after them.
    Ref<LNetworkRequest> protect { request };
    platform::Expected<void> verdict;
    if (DelegateRef hooks = lockedDelegate(); hooks.delegate)
        verdict = hooks.delegate->networkManager_validateRequest(*this, request);
    // An error from the delegate stands and the status is not looked at. Otherwise 299 passes and
    // 300 fails, redirects included.
    if (verdict && request.http().responseStatusCode() >= 300) {
        platform::Value details = request.http().errorDetails();
        details.set(LNetworkErrorStatusCodeKey, int64_t(request.http().responseStatusCode()));
        if (const std::optional<std::vector<uint8_t>>& body = request.data(); body && !body->empty()) {
            // Only a recognised fault is added: a body with "SERVER_MAINTENANCE" adds code 4,
            // while an HTML error page decodes to code 0 and leaves the status code alone in the
            // details.
            if (int32_t code = LNetworkFault::faultFromJSONData(*body)->errorCode(); code != LNetworkFaultUnknownError)
                details.set(LNetworkErrorFaultCodeKey, int64_t(code));
        }
        verdict = platform::Error(LNetworkErrorDomain, LNetworkErrorBadStatus, std::move(details));
    }
    if (verdict)
        return {};
    // Reported whether or not the delegate listens: the request's owner must hear of
    // the failure, since the finished block will not run.
    requestFailed_withError(request, verdict.error());
    return verdict;
}

void LNetworkManager::finishRequest(LNetworkRequest& request)
{
    if (DelegateRef hooks = lockedDelegate(); hooks.delegate)
        hooks.delegate->networkManager_finishedRequest(*this, request);
}

// The hook runs now, on the calling thread; the failed block is posted to the main thread after
// the hook has returned.
void LNetworkManager::requestFailed_withError(LNetworkRequest& request, const platform::Error& error)
{
    Ref<LNetworkRequest> protect { request };
    if (DelegateRef hooks = lockedDelegate(); hooks.delegate)
        hooks.delegate->networkRequest_didFailWithError(request, error);
    if (const LNetworkRequest::FailedBlock& block = request.failedBlock())
        platform::RunLoop::performOnMainThread([block, error] { block(error); });
}

LNetworkManager::UserAgentInfo LNetworkManager::currentUserAgentInfo()
{
    // The same facts the rest of the game reports: the bundle's, the device profile's
    // and the locale's, so that the server sees what analytics and crash reports see.
    UserAgentInfo info;
    const platform::Value& bundle = NSBundle::infoDictionary();
    info.displayName = bundle["CFBundleDisplayName"].stringValue();
    info.bundleName = bundle["CFBundleName"].stringValue();
    info.shortVersion = NSBundle::shortVersionNumber();
    info.bundleVersion = NSBundle::longVersionNumber();
    platform::DeviceProfile device = platform::DeviceProfile::current();
    info.model = device.model;
    info.systemName = device.systemName;
    info.systemVersion = device.systemVersion;
    info.localeIdentifier = platform::Locale::currentIdentifier();
    return info;
}

std::optional<std::string> LNetworkManager::buildUserAgent(const UserAgentInfo& info)
{
    const std::string& name = info.displayName.empty() ? info.bundleName : info.displayName;
    // Without a name there is no header value at all, and reset() then leaves "User-Agent" out.
    if (name.empty())
        return std::nullopt;
    std::string version;
    // Both versions are shown only when they differ: "1.2" and "1.2.7" give "1.2 rv:1.2.7", twice
    // "1.2" gives "1.2", and if one is empty the other stands alone.
    if (!info.shortVersion.empty() && !info.bundleVersion.empty() && info.shortVersion != info.bundleVersion)
        version = platform::stringWithFormat("%@ rv:%@", info.shortVersion, info.bundleVersion);
    else
        version = info.shortVersion.empty() ? info.bundleVersion : info.shortVersion;
    return platform::stringWithFormat(
        "%@/%@ (%@; %@ %@; %@)", name, version, info.model, info.systemName, info.systemVersion, info.localeIdentifier);
}

std::string LNetworkManager::description() const
{
    Ref<LNetworkServer> selected = server();
    return platform::stringWithFormat(
        "Network Manager: %@", selected ? selected->description() : std::string("<no server>"));
}
