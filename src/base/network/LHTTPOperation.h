#pragma once

// One HTTP/1.1 exchange, run asynchronously. start() hands the transfer to the
// run thread (the dispatcher's "Network" thread in the game; none means the main
// thread), whose run loop drives it. The reply goes to memory or to a file,
// gzip-encoded replies are inflated as they arrive, and the finished, failed and
// progress blocks run synchronously on the dispatch queue (the main queue unless
// another is set): the run thread waits until each block has returned. Or else they
// are handed to the dispatch queue without waiting (setWaitsForBlocks(false)), or
// run on the run thread itself (setRunsBlocksOnRunThread).
//
//   Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
//   http->setUrl("http://127.0.0.1:8080/res/manifest.json");
//   http->setRunThread(network);                  // never the dispatch queue's thread
//   http->setFinishedBlock([http] { use(http->responseData()); });
//   http->setFailedBlock([](const platform::Error& error) { ... });
//   http->start();
//
// Every failure ends the operation with one call of the failed block carrying an
// "LHTTPErrorDomain" error (codes below). Transfers have a connect time-out, a
// stalled-transfer time-out and an overall deadline (QUILLVALE_CONNECT_TIMEOUT,
// QUILLVALE_STALL_TIMEOUT, QUILLVALE_REQUEST_TIMEOUT, seconds; 10, 30 and 120 by
// default), reported as code 5; replies are bounded in size after inflating (see
// maximumResponseLength), reported as code 6.

#include "base/network/LHTTPDownload.h"
#include "base/network/LHTTPOperationState.h"
#include "base/network/LNetworkActivity.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpTransfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class HttpTransfer;
struct HttpResponseHead;
class OperationQueue;
class RunLoop;
class Thread;
} // namespace platform

class LZipDecompressor;

inline constexpr const char* LHTTPErrorDomain = "LHTTPErrorDomain";

enum LHTTPErrorCode : int {
    LHTTPErrorUnknown = 0, // "Unknown error" (never raised)
    LHTTPErrorCancelled = 1, // "Request was cancelled"
    LHTTPErrorCreateRequest = 2, // "Failed to create the request"
    LHTTPErrorCreateStream = 3, // "Failed to create the stream"
    LHTTPErrorOpenStream = 4, // "Failed to open the stream"; underlying error
    LHTTPErrorStream = 5, // "Stream error" (also the time-outs); underlying error
    LHTTPErrorCompression = 6, // gzip of the body, inflating or the size limit; underlying error only
    LHTTPErrorReplaceFile = 7, // the download could not replace its destination; underlying error only
};

// The user-info keys of the errors ("NSURL" holds the request URL as text).
inline constexpr const char* LHTTPErrorURLKey = "NSURL";
inline constexpr const char* LHTTPUnderlyingErrorKey = "NSUnderlyingError";

// The domain of the underlying error of a size-limit refusal (code 6).
inline constexpr const char* LHTTPResponseLimitErrorDomain = "LHTTPResponseLimitErrorDomain";

class LHTTPOperation : public platform::Object {
public:
    using FinishedBlock = std::function<void()>;
    using ProgressBlock = std::function<void(uint32_t bytesReceived, uint32_t expectedLength)>;
    using FailedBlock = std::function<void(const platform::Error& error)>;
    using CompletionBlock = std::function<void()>;

    static constexpr LHTTPOperationState kOperationStateInited = LHTTPOperationState::Inited;
    static constexpr LHTTPOperationState kOperationStateExecuting = LHTTPOperationState::Executing;
    static constexpr LHTTPOperationState kOperationStateFinished = LHTTPOperationState::Finished;

    // The expected length until a "Content-Length" gives one.
    static constexpr uint32_t kUnknownContentLength = 0xFFFFFFFFu;
    // Reply size limits after inflating: replies kept in memory, replies written to a file.
    static constexpr uint64_t kDefaultMemoryResponseLimit = uint64_t(16) << 20;
    static constexpr uint64_t kDefaultFileResponseLimit = uint64_t(256) << 20;

    LHTTPOperation();
    ~LHTTPOperation() override;

    // Where the blocks run: none is the main queue. Not owned.
    Ref<platform::OperationQueue> dispatchQueue() const;
    void setDispatchQueue(platform::OperationQueue* queue);
    // The thread whose run loop drives the transfer; none is the main thread.
    const Ref<platform::Thread>& runThread() const { return m_runThread; }
    void setRunThread(Ref<platform::Thread> thread);
    platform::RunLoop& effectiveRunLoop() const;
    // False by default. When true, the finished, progress and failed blocks run on the
    // run thread itself, as the transfer reaches them, and are dropped there: for a
    // caller that hands the outcome on by itself (the dispatcher posts it to the main
    // thread without keeping the network thread waiting). The dispatch queue is not used.
    bool runsBlocksOnRunThread() const { return m_runsBlocksOnRunThread; }
    void setRunsBlocksOnRunThread(bool onRunThread) { m_runsBlocksOnRunThread = onRunThread; }
    // True by default: the run thread waits for each block on the dispatch queue. When
    // false, each block is handed over and the run thread goes on with the transfer (and
    // the other transfers it drives) at once: a main thread busy drawing a frame holds
    // up no download. The blocks still run in order on the main queue or a serial queue,
    // progress before finished or failed; the operation stays alive, with its reply
    // readable, until they have run. Its state may already be finished when they run.
    bool waitsForBlocks() const { return m_waitsForBlocks; }
    void setWaitsForBlocks(bool waits) { m_waitsForBlocks = waits; }

    // Blocks; all are dropped when the operation ends.
    void setFinishedBlock(FinishedBlock block);
    void setProgressBlock(ProgressBlock block);
    void setFailedBlock(FailedBlock block);
    // Runs on the run thread once the state has become finished, whatever the outcome
    // (for whoever waits on this operation, as a queue waits on a dependency).
    void setCompletionBlock(CompletionBlock block);

    // The request (set before start)
    const std::string& url() const { return m_url; }
    void setUrl(std::string url) { m_url = std::move(url); }
    const std::string& method() const { return m_method; } // "GET" by default
    void setMethod(std::string method) { m_method = std::move(method); }
    // The header fields as a dictionary of name to text, made from the list when asked
    // for (after a change, ask again); empty at creation.
    const platform::Value& headers() const;
    // Takes a dictionary's entries in its order; values that are not text are sent as
    // their description.
    void setHeaders(const platform::Value& headers);
    // The header fields in the order they are sent.
    const platform::HttpHeaderList& headerList() const { return m_headerList; }
    void setHeaderList(platform::HttpHeaderList headers);
    // The fields, moved out (the operation is left with none), for a caller that hands
    // them back changed.
    platform::HttpHeaderList takeHeaderList();
    // Sets one header, replacing a value under the same name in any letter case; an
    // empty `value` removes the header.
    void setValue_forHTTPHeaderField(std::string_view value, std::string_view name);
    // The value of a request header, its name matched without regard to case; null when absent.
    const std::string* headerValue(std::string_view name) const;
    const std::optional<std::vector<uint8_t>>& requestData() const { return m_requestData; }
    void setRequestData(std::optional<std::vector<uint8_t>> data) { m_requestData = std::move(data); }
    // Empty: the reply goes to memory (responseData). Otherwise the file at this path is
    // replaced by the reply once the transfer has completed.
    const std::string& destinationPath() const { return m_destinationPath; }
    void setDestinationPath(std::string path) { m_destinationPath = std::move(path); }
    // True by default: the destination file is synced to the disk before the finished
    // block runs. A caller that checks the file itself before trusting it (against a
    // digest) may leave the writing out to the system and spare the run thread the wait.
    bool syncsDownloadToDisk() const { return m_syncsDownloadToDisk; }
    void setSyncsDownloadToDisk(bool sync) { m_syncsDownloadToDisk = sync; }

    // Options
    bool allowCompressedResponse() const { return m_allowCompressedResponse; } // true
    void setAllowCompressedResponse(bool allow) { m_allowCompressedResponse = allow; }
    bool shouldCompressRequestBody() const { return m_shouldCompressRequestBody; } // false
    void setShouldCompressRequestBody(bool compress) { m_shouldCompressRequestBody = compress; }
    bool shouldAttemptPersistentConnection() const { return m_shouldAttemptPersistentConnection; } // false
    void setShouldAttemptPersistentConnection(bool attempt) { m_shouldAttemptPersistentConnection = attempt; }
    // Seconds an idle kept-alive connection may wait for reuse; 60 until a reply's
    // "Keep-Alive" header names a time-out.
    double connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(double seconds) { m_connectionTimeout = seconds; }
    // The transfer number in the connection pool; 0 until one is given or assigned.
    uint64_t requestId() const { return m_requestId; }
    void setRequestId(uint64_t requestId) { m_requestId = requestId; }
    // Bytes the reply may reach after inflating before it is refused (code 6); 0 (the
    // default) means 16 MiB for a reply to memory and 256 MiB for a file download.
    uint64_t maximumResponseLength() const { return m_maximumResponseLength; }
    void setMaximumResponseLength(uint64_t bytes) { m_maximumResponseLength = bytes; }
    uint64_t effectiveMaximumResponseLength() const;

    // Running
    void start();
    // Asks the run thread to cancel and waits until it has: the transfer is stopped, its
    // temporary file gone and the state finished when cancel() returns; the failed block
    // runs once with code 1. While the main thread waits here it goes on running what is
    // handed to it (so the blocks of this and other operations that wait for it still
    // run). Called from inside one of this operation's own blocks, which the run thread
    // is waiting for, it cannot wait: the cancellation then follows as soon as the block
    // returns. Before start() it only marks the operation: start() ends it with code 1.
    void cancel();
    LHTTPOperationState state() const { return m_state.current(); }
    bool isConcurrent() const { return true; }
    bool isExecuting() const { return state() == kOperationStateExecuting; }
    bool isFinished() const { return state() == kOperationStateFinished; }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // Times: seconds since 1 January 2001.
    double startTime() const { return m_startTime; }
    double endTime() const { return m_endTime; }
    double totalTime() const { return m_endTime - m_startTime; }

    // The reply. Read from the blocks, or once isFinished().
    const std::vector<uint8_t>& responseData() const { return m_responseData; }
    // Every header field of the final reply, names as received (duplicates joined with ", ").
    const platform::Value& responseHeaders() const;
    // A reply header, its name matched without regard to case; empty when absent.
    std::string responseHeaderValue(std::string_view name) const;
    // The same without a copy; null when absent.
    const std::string* findResponseHeader(std::string_view name) const;
    uint32_t responseStatusCode() const { return m_responseStatusCode; }
    const std::string& responseStatusLine() const { return m_responseStatusLine; }
    uint32_t responseContentLength() const { return m_responseContentLength; }
    // Bytes read from the connection, before inflating.
    uint32_t responseBytesReceived() const { return m_responseBytesReceived; }
    // Decided from the reply headers when a persistent connection was asked for.
    bool connectionCanBeReused() const { return m_connectionCanBeReused; }
    // The pool entry this transfer holds ({"id", "scheme", "host", "port", "request",
    // "expires"}), or null.
    platform::Value connection() const;

    // The status line as localized description and the URL under LHTTPErrorURLKey.
    platform::Value errorDetails() const;

    // The process-wide pool of kept-alive connections
    // Closes and drops idle entries whose idle life has passed.
    static void expirePersistentConnections();
    // A snapshot of the pool's entries, in pool order (tests and diagnostics).
    static platform::Value persistentConnections();

    std::string description() const override;

private:
    void internalStart();
    void internalCancel();
    platform::Expected<void> buildTransfer(platform::HttpTransfer& transfer);
    void joinConnectionPool(platform::HttpTransfer& transfer);
    void releaseConnection(bool keepIdle);
    bool handleResponseHead(platform::HttpResponseHead& head);
    bool handleBytes(const uint8_t* bytes, size_t length);
    bool appendBody(const uint8_t* bytes, size_t length);
    void handleComplete(const platform::Expected<void>& transferOutcome);
    void decideConnectionReuse();
    void discardTemporaryFile();
    // Ends the operation with an "LHTTPErrorDomain" error of the code, carrying the
    // underlying error when there is one.
    void signalFailure(int code);
    void signalFailure_withError(int code, const platform::Error& underlying);
    void reportFailure(int code, platform::Value underlying);
    // A failure met inside a reply callback, reported when the transfer completes.
    void setPendingFailure(int code, platform::Error error);
    void finishOperation();
    // Runs the block on the dispatch queue and waits for it to return.
    void dispatchSync(const std::function<void()>& block);
    // Hands the block to the dispatch queue (or runs it here when that is this thread);
    // the block owns what it uses.
    void dispatchAsync(std::function<void()> block);
    bool handsBlocksOver() const { return !m_waitsForBlocks && !m_runsBlocksOnRunThread; }

    // Set before start
    Weak<platform::OperationQueue> m_dispatchQueue;
    bool m_dispatchToQueue = false;
    bool m_runsBlocksOnRunThread = false;
    bool m_waitsForBlocks = true;
    Ref<platform::Thread> m_runThread;
    FinishedBlock m_finishedBlock;
    ProgressBlock m_progressBlock;
    FailedBlock m_failedBlock;
    CompletionBlock m_completionBlock;
    std::string m_url;
    std::string m_method = "GET";
    platform::HttpHeaderList m_headerList;
    // headers(), made again after a change.
    mutable std::mutex m_headersViewLock;
    mutable platform::Value m_headersView;
    // Set without the lock by the writers (which own the list), taken under it by headers().
    mutable std::atomic<bool> m_headersViewStale { true };
    std::optional<std::vector<uint8_t>> m_requestData;
    std::string m_destinationPath;
    bool m_syncsDownloadToDisk = true;
    bool m_allowCompressedResponse = true;
    bool m_shouldCompressRequestBody = false;
    bool m_shouldAttemptPersistentConnection = false;
    double m_connectionTimeout = 60.0;
    uint64_t m_requestId = 0;
    uint64_t m_maximumResponseLength = 0;

    LHTTPOperationStateMachine m_state;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_asked { false }; // counted among the requests in flight

    // Run thread only
    Ref<platform::HttpTransfer> m_transfer;
    Ref<LZipDecompressor> m_decompressor;
    bool m_responseCompressed = false;
    bool m_headersRead = false;
    uint64_t m_inflatedLength = 0;
    uint64_t m_rawLength = 0;
    std::optional<LHTTPDownload> m_download; // while a reply goes to the destination file
    platform::Error m_pendingFailure; // set inside a reply callback, reported at completion
    int m_pendingFailureCode = 0;
    uint64_t m_poolEntryId = 0; // the entry this transfer uses, kept while it stays in the pool
    bool m_holdsPoolEntry = false;

    double m_startTime = 0;
    double m_endTime = 0;
    std::vector<uint8_t> m_responseData;
    // The final reply's header fields, repeated names joined; the dictionary is made
    // from them when first asked for (most replies are read by name only).
    std::vector<std::pair<std::string, std::string>> m_responseHeaderList;
    mutable std::mutex m_responseHeadersLock;
    mutable std::optional<platform::Value> m_responseHeaders;
    uint32_t m_responseStatusCode = 0;
    std::string m_responseStatusLine;
    uint32_t m_responseContentLength = kUnknownContentLength;
    uint32_t m_responseBytesReceived = 0;
    int m_responseMinorVersion = 1;
    bool m_connectionCanBeReused = false;
};
