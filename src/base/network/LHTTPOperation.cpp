/*
 * Runs one HTTP request on a run loop and reports its outcome through blocks. start() queues
 * internalStart(), which builds the transfer, takes a pool entry and installs the handlers: head,
 * then bytes, then completion. Success ends in handleComplete(), failures and cancels in
 * reportFailure(), and both close through finishOperation(). Reply state belongs to the run
 * thread, while blocks go to the main thread, a dispatch queue or the run thread, waited for or
 * handed over. The connection entry and the activity counts must be given back once per run.
 */
#include "base/network/LHTTPOperation.h"

#include "base/core/LLogMacro.h"
#include "base/core/LZip.h"
#include "base/core/LZipDecompressor.h"
#include "base/network/LHTTPConnectionPool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/net/HttpTransfer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <future>
#include <strings.h>
#include <utility>

namespace {

// A signed JSON request's own header fields and the dispatcher's common ones.
constexpr size_t kUsualHeaderCount = 16;
// Raw bytes may pass the inflated limit by this much (gzip framing of incompressible data).
constexpr uint64_t kRawLengthSlack = uint64_t(1) << 20;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must match first, so strncasecmp reads no further than either view, which need not
    // be terminated.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string lowercased(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

const char* descriptionForCode(int code)
{
    static const char* const kTexts[] = { "Unknown error", "Request was cancelled", "Failed to create the request",
        "Failed to create the stream", "Failed to open the stream", "Stream error" };
    // Codes outside the table give null, and reportFailure() then leaves out both the description
    // and the URL.
    return code >= 0 && code <= 5 ? kTexts[code] : nullptr;
}

// Reads "name=<integer>" out of a "Keep-Alive" header value.
std::optional<long long> keepAliveParameter(std::string_view header, std::string_view name)
{
    // Only the header is lowercased, so `name` must be passed in lower case and with its "=".
    std::string lower = lowercased(std::string(header));
    size_t at = lower.find(name);
    if (at == std::string::npos)
        return std::nullopt;
    const char* begin = lower.data() + at + name.size();
    const char* end = lower.data() + lower.size();
    while (begin < end && *begin == ' ')
        ++begin;
    long long value = 0;
    // Parsing stops at the first character that is not a digit: for "timeout=15, max=100",
    // "timeout=" gives 15 and "max=" gives 100.
    auto [next, error] = std::from_chars(begin, end, value);
    (void)next;
    if (error != std::errc())
        return std::nullopt;
    return value;
}

platform::Value errorAsValue(const platform::Error& error)
{
    return platform::Value::dictionary({ { "domain", error.domain }, { "code", error.code },
        { "userInfo", error.userInfo }, { "NSLocalizedDescription", error.localizedDescription() } });
}

// The operation whose block this thread is running, for cancel() from inside it.
thread_local const LHTTPOperation* t_blockOf = nullptr;

// Marks the operation whose block runs on this thread and restores the earlier mark on leaving, so
// a block run inside another operation's block does not erase the outer one.
struct BlockScope {
    explicit BlockScope(const LHTTPOperation* operation)
        : previous(std::exchange(t_blockOf, operation))
    {
    }
    ~BlockScope() { t_blockOf = previous; }
    const LHTTPOperation* previous;
};

platform::Error limitError(uint64_t limit)
{
    return platform::Error(LHTTPResponseLimitErrorDomain, 1,
        platform::Value::dictionary({ { "NSLocalizedDescription",
            platform::stringWithFormat("the reply passed its limit of %llu bytes", (unsigned long long)limit) } }));
}

} // namespace

// Creation

LHTTPOperation::LHTTPOperation() = default;

LHTTPOperation::~LHTTPOperation()
{
    // An unfinished download is dropped, which leaves the destination file as it was.
    discardTemporaryFile();
    // Started but dropped before it ran (its run loop went away): no longer out.
    if (m_asked.load(std::memory_order_acquire))
        LNetworkRequestEnded();
}

Ref<platform::OperationQueue> LHTTPOperation::dispatchQueue() const
{
    // Null means either that no queue was set or that the queue is gone; m_dispatchToQueue tells
    // the two apart.
    return m_dispatchToQueue ? m_dispatchQueue.lock() : nullptr;
}

void LHTTPOperation::setDispatchQueue(platform::OperationQueue* queue)
{
    m_dispatchQueue = queue;
    // Remembered separately because the queue is not kept alive: once it is gone, blocks are
    // dropped rather than sent to the main thread.
    m_dispatchToQueue = queue != nullptr;
}

void LHTTPOperation::setRunThread(Ref<platform::Thread> thread)
{
    m_runThread = std::move(thread);
}

platform::RunLoop& LHTTPOperation::effectiveRunLoop() const
{
    // Without a run thread of its own the operation runs on the main loop.
    return m_runThread ? m_runThread->runLoop() : platform::RunLoop::main();
}

void LHTTPOperation::setFinishedBlock(FinishedBlock block)
{
    m_finishedBlock = std::move(block);
}

void LHTTPOperation::setProgressBlock(ProgressBlock block)
{
    m_progressBlock = std::move(block);
}

void LHTTPOperation::setFailedBlock(FailedBlock block)
{
    m_failedBlock = std::move(block);
}

void LHTTPOperation::setCompletionBlock(CompletionBlock block)
{
    m_completionBlock = std::move(block);
}

const platform::Value& LHTTPOperation::headers() const
{
    std::lock_guard lock(m_headersViewLock);
    // Cleared before the list is read: a change made meanwhile marks the view stale again.
    if (m_headersViewStale.exchange(false, std::memory_order_acq_rel)) {
        // The dictionary is rebuilt only when a setter has marked it stale, so repeated reads cost
        // no copying.
        platform::Value view = platform::Value::dictionary();
        for (const auto& [name, value] : m_headerList)
            view.set(name, platform::Value(value));
        m_headersView = std::move(view);
    }
    return m_headersView;
}

void LHTTPOperation::setHeaders(const platform::Value& headers)
{
    platform::HttpHeaderList list;
    // Anything but a dictionary, null included, leaves the operation with no header fields.
    if (headers.isDictionary()) {
        list.reserve(headers.size());
        for (const platform::Value::Entry& entry : headers.dictionaryEntries())
            list.emplace_back(
                std::string(entry.key), entry.value.isString() ? entry.value.stringValue() : entry.value.description());
    }
    setHeaderList(std::move(list));
}

void LHTTPOperation::setHeaderList(platform::HttpHeaderList headers)
{
    m_headerList = std::move(headers);
    m_headersViewStale.store(true, std::memory_order_release);
}

platform::HttpHeaderList LHTTPOperation::takeHeaderList()
{
    platform::HttpHeaderList taken = std::move(m_headerList);
    // A moved-from vector has unspecified contents; clearing it makes sure the operation is left
    // with no fields.
    m_headerList.clear();
    m_headersViewStale.store(true, std::memory_order_release);
    return taken;
}

void LHTTPOperation::setValue_forHTTPHeaderField(std::string_view value, std::string_view name)
{
    // Names match without regard to case, so setting "accept" replaces "Accept" and takes the new
    // spelling.
    auto same = [name](const auto& field) { return equalsIgnoringCase(field.first, name); };
    auto found = std::find_if(m_headerList.begin(), m_headerList.end(), same);
    if (found != m_headerList.end() && found + 1 == m_headerList.end() && !value.empty()) {
        // The last field and the only one of its name: replaced where it is, which is
        // where removing it and adding the new one would put it.
        found->first.assign(name);
        found->second.assign(value);
    } else {
        // Removes each field of that name, not just the first; an empty value therefore deletes
        // the header.
        if (found != m_headerList.end())
            m_headerList.erase(std::remove_if(found, m_headerList.end(), same), m_headerList.end());
        if (!value.empty()) {
            // Room for a signed request's own fields and the dispatcher's common ones at
            // once, instead of growing five times.
            if (m_headerList.capacity() == 0)
                m_headerList.reserve(kUsualHeaderCount);
            m_headerList.emplace_back(std::string(name), std::string(value));
        }
    }
    m_headersViewStale.store(true, std::memory_order_release);
}

const std::string* LHTTPOperation::headerValue(std::string_view name) const
{
    // The pointer returned goes into m_headerList and is good only until the list changes.
    for (const auto& [key, value] : m_headerList) {
        if (equalsIgnoringCase(key, name))
            return &value;
    }
    return nullptr;
}

uint64_t LHTTPOperation::effectiveMaximumResponseLength() const
{
    // Zero means no limit was set, and the default then depends on whether the reply goes to
    // memory or to a file.
    if (m_maximumResponseLength)
        return m_maximumResponseLength;
    return m_destinationPath.empty() ? kDefaultMemoryResponseLimit : kDefaultFileResponseLimit;
}

// Running

void LHTTPOperation::start()
{
    m_state.start();
    // The exchange counts the request once; finishOperation() or the destructor takes it back
    // through the same flag.
    if (!m_asked.exchange(true, std::memory_order_acq_rel))
        LNetworkRequestAsked();
    // The queued block holds a reference, so the operation outlives a caller that lets go right
    // after start().
    Ref<LHTTPOperation> protect(*this);
    effectiveRunLoop().perform([protect] { protect->internalStart(); });
}

void LHTTPOperation::cancel()
{
    // Cancelling a finished operation does nothing, one not yet started is only marked, and a
    // running one is cancelled on its run thread. The caller then waits for that, except where
    // waiting could block both threads.
    LHTTPOperationState current = state();
    if (current == kOperationStateFinished)
        return;
    if (current == kOperationStateInited) {
        // start() then ends the operation with code 1, keeping the activity count balanced.
        m_cancelled.store(true, std::memory_order_release);
        return;
    }
    platform::RunLoop& loop = effectiveRunLoop();
    // Already on the run thread: waiting for the loop from inside it would never end.
    if (loop.isCurrentThread()) {
        internalCancel();
        return;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable condition;
        bool performed = false;
    };
    // Shared with the queued block, because this method may return below before the run thread has
    // used it.
    auto done = std::make_shared<Done>();
    const bool callerIsMain = platform::isMainThread();
    Ref<LHTTPOperation> protect(*this);
    loop.perform([protect, done, callerIsMain] {
        protect->internalCancel();
        {
            std::lock_guard lock(done->mutex);
            done->performed = true;
        }
        done->condition.notify_all();
        // The main loop may be asleep in runUntil() below and must wake to test the flag again.
        if (callerIsMain)
            platform::RunLoop::main().wake();
    });
    // Called from one of this operation's own blocks: the run thread may be waiting for that block
    // to return, so waiting here would deadlock. The cancel still happens, once the run thread is
    // free.
    if (t_blockOf == this)
        return;
    Ref<platform::OperationQueue> queue = dispatchQueue();
    if (queue && platform::OperationQueue::currentQueue() == queue.get())
        return; // a worker of the queue the run thread may be waiting on
    auto performed = [done] {
        std::lock_guard lock(done->mutex);
        return done->performed;
    };
    if (callerIsMain) {
        // The run thread may be waiting for the main thread (a block of this or another
        // operation): it keeps turning its loop while it waits.
        platform::RunLoop::main().runUntil(performed);
        return;
    }
    std::unique_lock lock(done->mutex);
    // The predicate covers a cancel that was performed before this wait began.
    done->condition.wait(lock, [&done] { return done->performed; });
}

void LHTTPOperation::internalStart()
{
    QV_ASSERT(state() == kOperationStateExecuting, "self.state == kOperationStateExecuting");
    m_startTime = platform::wallTimeSinceReferenceDate();
    LNetworkActivityStarted();
    // Tested after the activity count was raised, because finishOperation() lowers it again on
    // this path too.
    if (isCancelled()) {
        signalFailure(LHTTPErrorCancelled);
        return;
    }
    Ref<platform::HttpTransfer> transfer = platform::HttpTransfer::create();
    if (!transfer) {
        signalFailure(LHTTPErrorCreateStream);
        return;
    }
    // A body that cannot be compressed ends the operation here, before any connection is taken.
    if (platform::Expected<void> built = buildTransfer(*transfer); !built) {
        signalFailure_withError(LHTTPErrorCompression, built.error());
        return;
    }
    // Comes before joining the pool, so that an idle entry past its time is not checked out.
    expirePersistentConnections();
    joinConnectionPool(*transfer);

    // The handlers keep the operation alive while the transfer runs. Together with m_transfer this
    // forms a cycle, which is broken by setting m_transfer to null when the transfer completes, is
    // cancelled or fails to start.
    Ref<LHTTPOperation> protect(*this);
    transfer->setResponseHeadHandler(
        [protect](platform::HttpResponseHead& head) { return protect->handleResponseHead(head); });
    transfer->setDataHandler(
        [protect](const uint8_t* bytes, size_t length) { return protect->handleBytes(bytes, length); });
    transfer->setCompletionHandler(
        [protect](const platform::Expected<void>& outcome) { protect->handleComplete(outcome); });
    // Stored before the start, since handleResponseHead() and internalCancel() reach the transfer
    // through it.
    m_transfer = transfer;

    std::optional<platform::HttpTransferStartFailure> failure = transfer->start();
    if (!failure)
        return;
    m_transfer = nullptr;
    // A transfer that did not start gets its handlers removed, which frees the references they
    // hold on the operation.
    transfer->setResponseHeadHandler(nullptr);
    transfer->setDataHandler(nullptr);
    transfer->setCompletionHandler(nullptr);
    // The entry was checked out for a connection that did not come about, so it is dropped rather
    // than left idle.
    releaseConnection(false);
    using Stage = platform::HttpTransferStartFailure::Stage;
    // Only a failure to open carries an underlying error; the other stages are reported by their
    // code alone.
    switch (failure->stage) {
    case Stage::Request:
        signalFailure(LHTTPErrorCreateRequest);
        break;
    case Stage::Transfer:
        signalFailure(LHTTPErrorCreateStream);
        break;
    case Stage::Open:
        signalFailure_withError(LHTTPErrorOpenStream, failure->error);
        break;
    }
}

platform::Expected<void> LHTTPOperation::buildTransfer(platform::HttpTransfer& transfer)
{
    // The compress flag has no effect without a body, and then no Content-Encoding field is sent
    // either.
    const bool compressBody = m_requestData && m_shouldCompressRequestBody;
    if (compressBody) {
        platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(*m_requestData);
        QV_TRY(packed);
        transfer.setBody(std::move(*packed));
    } else if (m_requestData) {
        // The request's bytes are set before start and kept by the operation, which the
        // transfer's handlers hold until it has ended: no copy for the transfer.
        transfer.setBorrowedBody(*m_requestData);
    }
    // The list is built from empty, so the fields below are the ones this operation adds.
    transfer.setHeaders({});
    for (const auto& [name, value] : m_headerList) {
        // Caller fields that are set again below are skipped, which keeps each of them from being
        // sent twice.
        if (m_allowCompressedResponse && equalsIgnoringCase(name, "Accept-Encoding"))
            continue;
        if (compressBody && equalsIgnoringCase(name, "Content-Encoding"))
            continue;
        transfer.addHeader(name, value);
    }
    if (compressBody)
        transfer.addHeader("Content-Encoding", "gzip");
    // Written last, so it replaces whatever the caller set under that name.
    if (m_allowCompressedResponse)
        transfer.addHeader("Accept-Encoding", "gzip");

    transfer.setUrl(m_url);
    transfer.setMethod(m_method);
    // Rounded up to whole seconds and at least 1: a timeout of 2.5 becomes 3, and 0 becomes 1.
    transfer.setMaximumIdleConnectionAge(std::max(1L, std::lround(std::ceil(m_connectionTimeout))));
    return {};
}

void LHTTPOperation::joinConnectionPool(platform::HttpTransfer& transfer)
{
    std::optional<platform::HttpURLParts> parts = platform::HttpTransfer::parseURL(m_url);
    // With persistence off, or a URL that cannot be parsed, the transfer stays outside the pool:
    // it opens its own connection and closes it afterwards.
    if (!m_shouldAttemptPersistentConnection || !parts) {
        transfer.setUseFreshConnection(true);
        transfer.setKeepConnection(false);
        return;
    }
    LHTTPConnectionPool::Checkout checkout
        = LHTTPConnectionPool::shared().checkOut(parts->scheme, parts->host, parts->port, m_requestId);
    // Without an idle entry of our own, the library must not hand us a connection that
    // the pool has already given up.
    transfer.setUseFreshConnection(!checkout.reusesIdleEntry);
    // Provisional: handleResponseHead() decides again once the server's headers are known.
    transfer.setKeepConnection(true);
    // When m_requestId was 0, the pool's new transfer number is kept here.
    m_requestId = checkout.requestId;
    m_poolEntryId = checkout.entryId;
    m_holdsPoolEntry = true;
}

void LHTTPOperation::releaseConnection(bool keepIdle)
{
    // Makes a second call harmless, so each ending path can release without knowing whether
    // another already did.
    if (!m_holdsPoolEntry)
        return;
    m_holdsPoolEntry = false;
    std::optional<double> idleUntil;
    // The idle time counts from now, on the same clock that expire() is given.
    if (keepIdle)
        idleUntil = platform::Clock::shared().now() + m_connectionTimeout;
    // While the entry stays in the pool its id is kept, so connection() can still describe it
    // after the operation ends.
    if (!LHTTPConnectionPool::shared().release(m_poolEntryId, idleUntil))
        m_poolEntryId = 0;
}

void LHTTPOperation::expirePersistentConnections()
{
    // Every start asks: most find no idle entry (game requests take fresh connections),
    // and then neither the clock nor the pool's lock is needed.
    LHTTPConnectionPool& pool = LHTTPConnectionPool::shared();
    if (pool.hasIdleEntries())
        pool.expire(platform::Clock::shared().now());
}

platform::Value LHTTPOperation::persistentConnections()
{
    return LHTTPConnectionPool::shared().snapshot();
}

platform::Value LHTTPOperation::connection() const
{
    // Zero means that no entry was ever taken or that it was dropped on release.
    if (!m_poolEntryId)
        return {};
    return LHTTPConnectionPool::shared().describeEntry(m_poolEntryId);
}

// The reply, on the run thread

bool LHTTPOperation::handleResponseHead(platform::HttpResponseHead& head)
{
    if (isCancelled())
        return false;
    // A redirect's reply is followed by the next one: only the last one counts. The
    // transfer is done with the head: its fields are taken, not copied.
    m_responseHeaderList.clear();
    m_responseHeaderList.reserve(head.headers.size());
    for (auto& field : head.headers) {
        std::string& name = field.first;
        std::string& value = field.second;
        // Repeated fields become one, without regard to case: "Via: a" followed by "via: b" is
        // stored as "via" with "a, b".
        auto repeated = std::find_if(m_responseHeaderList.begin(), m_responseHeaderList.end(),
            [&name](const auto& entry) { return equalsIgnoringCase(entry.first, name); });
        if (repeated == m_responseHeaderList.end()) {
            m_responseHeaderList.emplace_back(std::move(name), std::move(value));
            continue;
        }
        // Joined under the later spelling, after the others, as a dictionary set anew would have it.
        std::string joined = std::move(repeated->second).append(", ").append(value);
        // The iterator is used for the last time here; erasing also makes room for the joined
        // field at the end.
        m_responseHeaderList.erase(repeated);
        m_responseHeaderList.emplace_back(std::move(name), std::move(joined));
    }
    {
        std::lock_guard lock(m_responseHeadersLock);
        // The cached dictionary belongs to the previous reply; responseHeaders() builds a new one
        // when next asked.
        m_responseHeaders.reset();
    }
    m_responseStatusCode = head.statusCode;
    m_responseStatusLine = std::move(head.statusLine);
    // A major version other than 1 counts as minor version 1, so decideConnectionReuse() does not
    // treat it like HTTP/1.0.
    m_responseMinorVersion = head.majorVersion == 1 ? head.minorVersion : 1;
    m_responseContentLength = kUnknownContentLength;
    if (const std::string* length = findResponseHeader("Content-Length")) {
        uint64_t parsed = 0;
        auto [next, error] = std::from_chars(length->data(), length->data() + length->size(), parsed);
        // The whole value must be a number, so "12, 12" leaves the length unknown. Lengths at or
        // above kUnknownContentLength are capped to it and count as unknown too.
        if (error == std::errc() && next == length->data() + length->size())
            m_responseContentLength = uint32_t(std::min<uint64_t>(parsed, kUnknownContentLength));
    }
    const std::string* encoding = findResponseHeader("Content-Encoding");
    // A search within the value, so "x-gzip" or a list naming gzip also turns inflating on.
    m_responseCompressed = encoding && lowercased(*encoding).find("gzip") != std::string::npos;
    m_headersRead = true;
    // From here on the state of an earlier reply is cleared: after a redirect, its body, counts
    // and gzip stream must not run into the new one.
    m_responseData.clear();
    m_responseBytesReceived = 0;
    m_rawLength = 0;
    m_inflatedLength = 0;
    m_decompressor = nullptr;
    discardTemporaryFile();

    // Needs the header list and minor version stored above, and must come before the transfer is
    // told whether to keep its connection.
    decideConnectionReuse();
    if (m_transfer && m_shouldAttemptPersistentConnection)
        m_transfer->setKeepConnection(m_connectionCanBeReused);

    uint64_t limit = effectiveMaximumResponseLength();
    // Refuses an oversized reply before any of its body is taken. A compressed length says nothing
    // about the inflated size, so those replies are measured as they arrive.
    if (!m_responseCompressed && m_responseContentLength != kUnknownContentLength && m_responseContentLength > limit) {
        setPendingFailure(LHTTPErrorCompression, limitError(limit));
        return false;
    }
    return true;
}

void LHTTPOperation::decideConnectionReuse()
{
    m_connectionCanBeReused = false;
    if (!m_shouldAttemptPersistentConnection)
        return;
    std::string connection = lowercased(responseHeaderValue("Connection"));
    // HTTP/1.1 keeps the connection unless told "close"; HTTP/1.0 keeps it only when told
    // "keep-alive". The whole value is compared, not single items of a list.
    bool keep = (m_responseMinorVersion != 0 || connection == "keep-alive") && connection != "close";
    if (!keep)
        return;
    std::string keepAlive = responseHeaderValue("Keep-Alive");
    // With no Keep-Alive header the connection may be kept, and m_connectionTimeout stays as it
    // was set.
    if (keepAlive.empty()) {
        m_connectionCanBeReused = true;
        return;
    }
    // Only a peer that allows six or more requests per connection is worth keeping.
    std::optional<long long> timeout = keepAliveParameter(keepAlive, "timeout=");
    std::optional<long long> maximum = keepAliveParameter(keepAlive, "max=");
    // "max=6" is kept and "max=5" is not. A Keep-Alive header without "max=" counts as 0 and so is
    // not kept either.
    if (maximum.value_or(0) > 5) {
        m_connectionCanBeReused = true;
        // The server's own timeout replaces ours, and releaseConnection() uses it for the entry's
        // idle time.
        if (timeout && *timeout > 0)
            m_connectionTimeout = double(*timeout);
    }
}

bool LHTTPOperation::handleBytes(const uint8_t* bytes, size_t length)
{
    // Once a failure is pending, later bytes are refused, so the first cause is the one reported.
    if (isCancelled() || m_pendingFailureCode)
        return false;
    if (length == 0)
        return true;
    m_responseBytesReceived += uint32_t(length);
    m_rawLength += length;
    uint64_t limit = effectiveMaximumResponseLength();
    // Counts bytes as received, before inflating. For a gzip reply with a limit of 10 MiB, up to
    // 11 MiB may come in, while appendBody() holds the inflated bytes to the limit itself.
    if (m_rawLength > limit + (m_responseCompressed ? kRawLengthSlack : 0)) {
        setPendingFailure(LHTTPErrorCompression, limitError(limit));
        return false;
    }
    if (m_responseCompressed) {
        // Made with the first bytes, so a gzip reply with an empty body has no decompressor and is
        // not taken for a cut stream in handleComplete().
        if (!m_decompressor) {
            m_decompressor = LZipDecompressor::decompressor();
            if (m_decompressor)
                m_decompressor->setOutputLimit(limit);
        }
        // If no decompressor could be made, an error takes its place and follows the same path as
        // damaged data.
        platform::Expected<std::vector<uint8_t>> inflated = m_decompressor
            ? m_decompressor->inflateBytes_length_error(bytes, length)
            : platform::Expected<std::vector<uint8_t>>(LZipErrorWithCode(-2));
        if (!inflated) {
            setPendingFailure(LHTTPErrorCompression, inflated.error());
            return false;
        }
        if (!appendBody(inflated->data(), inflated->size()))
            return false;
    } else if (!appendBody(bytes, length)) {
        return false;
    }
    if (m_progressBlock) {
        uint32_t received = m_responseBytesReceived;
        uint32_t expected = m_responseContentLength;
        if (handsBlocksOver()) {
            // A copy: the operation lets its own go when it ends, which may come first.
            dispatchAsync([progress = m_progressBlock, received, expected] { progress(received, expected); });
        } else {
            // dispatchSync() returns only after the block has run or was dropped, so capturing
            // `this` is enough here.
            dispatchSync([this, received, expected] {
                if (m_progressBlock)
                    m_progressBlock(received, expected);
            });
        }
    }
    // The progress block may have cancelled the operation, so this is asked again after it.
    return !isCancelled();
}

bool LHTTPOperation::appendBody(const uint8_t* bytes, size_t length)
{
    // The decompressor may take in a piece of the stream without giving out any bytes yet.
    if (length == 0)
        return true;
    m_inflatedLength += length;
    uint64_t limit = effectiveMaximumResponseLength();
    // Counted after inflating, which is what stops a small compressed reply from growing past the
    // limit.
    if (m_inflatedLength > limit) {
        setPendingFailure(LHTTPErrorCompression, limitError(limit));
        return false;
    }
    if (m_destinationPath.empty()) {
        m_responseData.insert(m_responseData.end(), bytes, bytes + length);
        return true;
    }
    // Created with the first body bytes; handleComplete() creates it itself when none came.
    if (!m_download)
        m_download.emplace(m_destinationPath, m_syncsDownloadToDisk);
    if (platform::Expected<void> appended = m_download->append(bytes, length); !appended) {
        // A short write would otherwise become a damaged file reported as a success.
        setPendingFailure(LHTTPErrorReplaceFile, appended.error());
        return false;
    }
    return true;
}

void LHTTPOperation::setPendingFailure(int code, platform::Error error)
{
    // Only noted here. The callers then answer false, and handleComplete() reports the failure
    // when the transfer ends.
    m_pendingFailureCode = code;
    m_pendingFailure = std::move(error);
}

void LHTTPOperation::handleComplete(const platform::Expected<void>& transferOutcome)
{
    // Lets the transfer go and breaks the reference cycle made in internalStart().
    m_transfer = nullptr;
    // internalCancel() has already reported the cancel and released the connection, so nothing may
    // be signalled a second time.
    if (isCancelled() || state() == kOperationStateFinished)
        return;
    // Looked at before the transfer's own outcome: refusing data may itself end the transfer with
    // an error, which would hide the real cause.
    if (m_pendingFailureCode) {
        releaseConnection(false);
        discardTemporaryFile();
        signalFailure_withError(m_pendingFailureCode, m_pendingFailure);
        return;
    }
    if (!transferOutcome) {
        releaseConnection(false);
        discardTemporaryFile();
        signalFailure_withError(LHTTPErrorStream, transferOutcome.error());
        return;
    }
    if (m_decompressor && !m_decompressor->finished()) {
        // The whole reply arrived but the gzip stream inside it did not end: a cut reply.
        releaseConnection(false);
        discardTemporaryFile();
        signalFailure_withError(LHTTPErrorCompression, LZipErrorWithCode(-3));
        return;
    }
    if (!m_destinationPath.empty()) {
        // An empty body never reached appendBody(); the download is created now so that commit()
        // makes an empty file.
        if (!m_download)
            m_download.emplace(m_destinationPath, m_syncsDownloadToDisk);
        platform::Expected<void> placed = m_download->commit();
        m_download.reset();
        if (!placed) {
            // The reply arrived whole and only the file step failed, so the connection may still
            // be reused.
            releaseConnection(m_connectionCanBeReused);
            signalFailure_withError(LHTTPErrorReplaceFile, placed.error());
            return;
        }
    }
    m_endTime = platform::wallTimeSinceReferenceDate();
    if (m_finishedBlock && handsBlocksOver()) {
        // The block reads the reply through the operation: it stays alive until then.
        Ref<LHTTPOperation> protect(*this);
        // The block is moved out, so finishOperation() has nothing of it left to clear while it
        // waits for its turn.
        dispatchAsync([protect, finished = std::exchange(m_finishedBlock, nullptr)] { finished(); });
    } else if (m_finishedBlock) {
        dispatchSync([this] {
            if (m_finishedBlock)
                m_finishedBlock();
        });
    }
    // Comes after the finished block, so a block that is waited for still sees its connection as
    // busy through connection().
    releaseConnection(m_connectionCanBeReused);
    finishOperation();
}

void LHTTPOperation::discardTemporaryFile()
{
    m_download.reset();
}

void LHTTPOperation::internalCancel()
{
    // A second cancel, or one arriving after the end, stops here, so the failure is signalled
    // once.
    if (isCancelled() || state() != kOperationStateExecuting)
        return;
    if (m_transfer) {
        m_transfer->cancel();
        m_transfer = nullptr;
    }
    discardTemporaryFile();
    // Set before the failure is signalled, so the failed block already finds the operation
    // cancelled.
    m_cancelled.store(true, std::memory_order_release);
    releaseConnection(false);
    signalFailure(LHTTPErrorCancelled);
}

void LHTTPOperation::signalFailure(int code)
{
    // The null value makes reportFailure() leave out the underlying error key.
    reportFailure(code, platform::Value());
}

void LHTTPOperation::signalFailure_withError(int code, const platform::Error& underlying)
{
    reportFailure(code, errorAsValue(underlying));
}

void LHTTPOperation::reportFailure(int code, platform::Value underlying)
{
    m_endTime = platform::wallTimeSinceReferenceDate();
    // Without a failed block no error is built or logged, but the operation must still be finished
    // below.
    if (m_failedBlock) {
        platform::Value userInfo = platform::Value::dictionary();
        if (const char* text = descriptionForCode(code)) {
            userInfo.set("NSLocalizedDescription", text);
            userInfo.set(LHTTPErrorURLKey, m_url);
        }
        if (!underlying.isNull())
            userInfo.set(LHTTPUnderlyingErrorKey, std::move(underlying));
        platform::Error error(LHTTPErrorDomain, code, std::move(userInfo));
        LLOG_DEBUG(LogGroup::LHTTPOperation, "%@ failed: %@", m_url, error);
        // Handed over, the block gets its own copy of the error and a reference to the operation,
        // as both must last until it runs.
        if (handsBlocksOver()) {
            Ref<LHTTPOperation> protect(*this);
            dispatchAsync([protect, failed = std::exchange(m_failedBlock, nullptr), error] { failed(error); });
        } else {
            // The error can be captured by reference, because dispatchSync() does not return while
            // the block may still use it.
            dispatchSync([this, &error] {
                if (m_failedBlock)
                    m_failedBlock(error);
            });
        }
    }
    finishOperation();
}

void LHTTPOperation::finishOperation()
{
    // The blocks may hold objects of the dispatch queue's thread: let them go there.
    struct Blocks {
        FinishedBlock finished;
        ProgressBlock progress;
        FailedBlock failed;
    };
    // Takes the blocks out together, which also ends any reference cycle between the operation and
    // what its blocks captured.
    Blocks taken { std::move(m_finishedBlock), std::move(m_progressBlock), std::move(m_failedBlock) };
    // A moved-from std::function has unspecified contents, so each is set to null explicitly.
    m_finishedBlock = nullptr;
    m_progressBlock = nullptr;
    m_failedBlock = nullptr;
    // Blocks that ran on the run thread go here, at once.
    if (!m_runsBlocksOnRunThread) {
        // A shared holder lets the closure be copied without copying the blocks. Resetting it on
        // the target thread destroys what they captured there; with no other thread to go to, they
        // are released here.
        auto blocks = std::make_shared<Blocks>(std::move(taken));
        if (Ref<platform::OperationQueue> queue = dispatchQueue())
            queue->addOperation([blocks]() mutable { blocks.reset(); });
        else if (!m_dispatchToQueue && !platform::isMainThread())
            platform::RunLoop::main().perform([blocks]() mutable { blocks.reset(); });
    }
    // Releases the blocks before the state changes, in the case where they ran on the run thread.
    taken = {};

    LNetworkActivityStopped();
    // Its outcome is handed over (run, or queued for its thread) by now.
    if (m_asked.exchange(false, std::memory_order_acq_rel))
        LNetworkRequestEnded();
    // Comes after the counts are given back, so whoever sees the finished state finds them already
    // lowered.
    m_state.advanceTo(kOperationStateFinished);
    // Moved to a local first, so the operation no longer holds the block while it runs. It is
    // called directly on this thread, not through the dispatch queue.
    CompletionBlock completion = std::move(m_completionBlock);
    m_completionBlock = nullptr;
    if (completion)
        completion();
}

void LHTTPOperation::dispatchSync(const std::function<void()>& block)
{
    // Catches a std::exception from the block, so it does not pass into the transfer's handler or
    // leave the waiting side without its signal.
    auto guarded = [this, &block] {
        BlockScope scope(this);
        try {
            block();
        } catch (const std::exception& exception) {
            LLOG_ERROR(LogGroup::LHTTPOperation, "a block of an HTTP operation threw: %s", exception.what());
        }
    };
    if (m_runsBlocksOnRunThread) {
        guarded();
        return;
    }
    if (!m_dispatchToQueue) {
        // Already on the main thread, so the block runs directly; queueing it and waiting would
        // block the loop that has to run it.
        if (platform::isMainThread()) {
            guarded();
            return;
        }
        try {
            platform::RunLoop::performOnMainThread(guarded, true);
        } catch (const std::exception& exception) {
            // The main loop was reset with the block still waiting (tests).
            LLOG_ERROR(LogGroup::LHTTPOperation, "a block of %@ did not run: %s", m_url, exception.what());
        }
        return;
    }
    Ref<platform::OperationQueue> queue = m_dispatchQueue.lock();
    if (!queue) {
        LLOG_ERROR(LogGroup::LHTTPOperation, "the dispatch queue of %@ is gone; its block is dropped", m_url);
        return;
    }
    // On a worker of the target queue the block runs directly, since waiting for the queue could
    // hold the very place it needs.
    if (platform::OperationQueue::currentQueue() == queue.get()) {
        guarded();
        return;
    }
    // If the queue throws the operation away without running it, the promise is destroyed with it
    // and get() below throws instead of waiting for ever.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // `guarded` may be captured by reference, because this method stays until the block is done or
    // discarded.
    queue->addOperation([done, &guarded] {
        guarded();
        done->set_value();
    });
    try {
        finished.get();
    } catch (const std::exception& exception) {
        LLOG_ERROR(LogGroup::LHTTPOperation, "a block of %@ did not run: %s", m_url, exception.what());
    }
}

void LHTTPOperation::dispatchAsync(std::function<void()> block)
{
    // The URL is copied because a progress block can run after the operation is gone. `this`
    // serves only as an address for BlockScope and is not dereferenced.
    auto guarded = [this, url = m_url, block = std::move(block)] {
        BlockScope scope(this);
        try {
            block();
        } catch (const std::exception& exception) {
            LLOG_ERROR(LogGroup::LHTTPOperation, "a block of %@ threw: %s", url, exception.what());
        }
    };
    if (!m_dispatchToQueue) {
        // On the target thread already, the block runs at once, before this method returns;
        // otherwise it is queued and the run thread goes on.
        if (platform::isMainThread())
            guarded();
        else
            platform::RunLoop::main().perform(std::move(guarded));
        return;
    }
    Ref<platform::OperationQueue> queue = m_dispatchQueue.lock();
    if (!queue) {
        LLOG_ERROR(LogGroup::LHTTPOperation, "the dispatch queue of %@ is gone; its block is dropped", m_url);
        return;
    }
    // As on the main thread, a caller already on the queue runs the block immediately.
    if (platform::OperationQueue::currentQueue() == queue.get())
        guarded();
    else
        queue->addOperation(std::move(guarded));
}

// Reading

const std::string* LHTTPOperation::findResponseHeader(std::string_view name) const
{
    // Repeated fields were joined in handleResponseHead(), so there is at most one match.
    for (const auto& [key, value] : m_responseHeaderList) {
        if (equalsIgnoringCase(key, name))
            return &value;
    }
    return nullptr;
}

std::string LHTTPOperation::responseHeaderValue(std::string_view name) const
{
    const std::string* value = findResponseHeader(name);
    // A missing header and an empty one look the same here; findResponseHeader() tells them apart.
    return value ? *value : std::string();
}

const platform::Value& LHTTPOperation::responseHeaders() const
{
    // The dictionary is built on the first request and cached, so the lock keeps two readers from
    // building it at once.
    std::lock_guard lock(m_responseHeadersLock);
    if (!m_responseHeaders) {
        // Null until a reply's head was read.
        platform::Value headers = m_headersRead ? platform::Value::dictionary() : platform::Value();
        for (const auto& [name, value] : m_responseHeaderList)
            headers.set(name, platform::Value(value));
        m_responseHeaders = std::move(headers);
    }
    return *m_responseHeaders;
}

platform::Value LHTTPOperation::errorDetails() const
{
    // Describes the reply by its status line, for a request that got an answer the caller counts
    // as an error.
    return platform::Value::dictionary(
        { { "NSLocalizedDescription", m_responseStatusLine }, { LHTTPErrorURLKey, m_url } });
}

std::string LHTTPOperation::description() const
{
    return platform::stringWithFormat("<LHTTPOperation %p %@ %@>", static_cast<const void*>(this), m_method, m_url);
}
