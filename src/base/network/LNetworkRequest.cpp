#include "base/network/LNetworkRequest.h"

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkManager.h"

#include "base/core/Base64.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/crypto/Digest.h"

#include <cstring>
#include <utility>

namespace {

// No early exit on the first differing byte, so a forger cannot time how much of a
// signature was right. The length is public (33 characters for every signature).
bool constantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    // Through a volatile read, so the compiler cannot turn the loop into a comparison.
    volatile unsigned char result = difference;
    return result == 0;
}

// Where the path of a URL begins and ends: after "scheme://authority" (or at the
// start of a relative URL), before any query or fragment.
// Asked several times for every request: the library's searches for single characters.
std::pair<size_t, size_t> pathRange(std::string_view url)
{
    size_t end = url.size();
    for (char stop : { '?', '#' }) {
        const void* found = end > 0 ? std::memchr(url.data(), stop, end) : nullptr;
        if (found)
            end = size_t(static_cast<const char*>(found) - url.data());
    }
    std::string_view beforeQuery = url.substr(0, end);
    size_t begin = 0;
    if (size_t schemeEnd = beforeQuery.find("://"); schemeEnd != std::string_view::npos) {
        size_t authorityEnd = beforeQuery.find('/', schemeEnd + 3);
        begin = authorityEnd == std::string_view::npos ? end : authorityEnd;
    }
    return { begin, end };
}

} // namespace

LNetworkRequest::LNetworkRequest()
    : m_http(makeRef<LHTTPOperation>())
{
    // The queue keeps the request alive while its transfer runs; the callbacks only
    // observe it, so a request that is never queued does not keep itself alive.
    Weak<LNetworkRequest> weakSelf(this);
    m_http->setFinishedBlock([weakSelf] {
        if (Ref<LNetworkRequest> request = weakSelf.lock())
            transferEnded(std::move(request), {});
    });
    m_http->setFailedBlock([weakSelf](const platform::Error& error) {
        if (Ref<LNetworkRequest> request = weakSelf.lock())
            transferEnded(std::move(request), error);
    });
}

void LNetworkRequest::transferEnded(Ref<LNetworkRequest> request, platform::Expected<void> outcome)
{
    if (outcome) {
        // Nothing else touches the reply before the outcome reaches the main thread.
        const std::vector<uint8_t>& body = request->m_http->responseData();
        request->m_path = request->m_http->destinationPath();
        if (body.empty() || !request->m_path.empty())
            request->m_data.reset();
        else
            request->m_data = body;
        if (!request->isCancelled())
            request->prepareResponse();
    }
    // The reference travels with the outcome, so that the request (whose blocks hold
    // main-thread objects) is let go on the main thread.
    auto takeOutcome = [request = std::move(request), outcome = std::move(outcome)]() mutable {
        if (outcome)
            request->httpFinished();
        else
            request->httpFailed(outcome.error());
    };
    // The outcomes of one pass of the network thread (transfers that ended together) wake
    // the main thread once, when that pass is over: the main thread then takes them all and
    // hands over the transfers waiting for their places in one go, instead of cutting into
    // the network thread's pass once per outcome.
    if (platform::isMainThread())
        takeOutcome();
    else
        platform::RunLoop::main().performWakingAfterPass(std::move(takeOutcome));
}

LNetworkRequest::LNetworkRequest(FinishedBlock finished, FailedBlock failed)
    : LNetworkRequest()
{
    m_finishedBlock = std::move(finished);
    m_failedBlock = std::move(failed);
}

LNetworkRequest::~LNetworkRequest() = default;

const Ref<platform::Thread>& LNetworkRequest::thread() const
{
    return m_http->runThread();
}

void LNetworkRequest::setThread(Ref<platform::Thread> thread)
{
    m_http->setRunThread(std::move(thread));
}

void LNetworkRequest::httpFinished()
{
    if (!LNetworkManager::sharedManager().validateResponse_error(*this))
        cancel();
    outcomeTaken();
}

void LNetworkRequest::httpFailed(const platform::Error& error)
{
    cancel();
    LNetworkManager::sharedManager().requestFailed_withError(*this, error);
    outcomeTaken();
}

void LNetworkRequest::outcomeTaken()
{
    if (std::function<void()> handler = std::exchange(m_outcomeHandler, nullptr))
        handler();
}

void LNetworkRequest::start()
{
    Ref<LNetworkRequest> protect { *this };
    m_startTime.store(platform::wallTimeSinceReferenceDate(), std::memory_order_release);
    if (!isCancelled()) {
        setState(kRequestStateExecuting);
        main();
    }
    m_endTime.store(platform::wallTimeSinceReferenceDate(), std::memory_order_release);
    LNetworkManager::sharedManager().finishRequest(*this);
    setState(kRequestStateFinished);
}

void LNetworkRequest::main()
{
    QV_ASSERT(false, "%s does not implement main", className());
}

int LNetworkRequest::state() const
{
    std::lock_guard lock(m_stateLock);
    return m_state;
}

void LNetworkRequest::setState(int newState)
{
    std::lock_guard lock(m_stateLock);
    QV_ASSERT(newState > m_state, "newState > self.state");
    m_state = newState;
}

platform::Value LNetworkRequest::requestInfo() const
{
    return platform::Value::dictionary({
        { "requestDidFail", platform::Value(isCancelled()) },
        { "requestTime", platform::Value(static_cast<float>(endTime() - startTime())) },
        { "requestHTTPTime", platform::Value(static_cast<float>(m_http->totalTime())) },
    });
}

void LNetworkRequest::scheduleFinishedBlock(platform::Value response) const
{
    if (!m_finishedBlock)
        return;
    platform::RunLoop::performOnMainThread(
        [block = m_finishedBlock, response = std::move(response)] { block(response); });
}

void LNetworkRequest::scheduleFailedBlock(platform::Error error) const
{
    if (!m_failedBlock)
        return;
    platform::RunLoop::performOnMainThread([block = m_failedBlock, error = std::move(error)] { block(error); });
}

bool LNetworkRequest::signingEnabled() const
{
    std::string_view url = m_http->url();
    auto [begin, end] = pathRange(url);
    return url.substr(begin, end - begin).ends_with(kSignedPathSuffix);
}

void LNetworkRequest::setSigningEnabled(bool enabled)
{
    if (enabled == signingEnabled())
        return;
    std::string url = m_http->url();
    auto [begin, end] = pathRange(url);
    if (enabled)
        url.insert(end, kSignedPathSuffix);
    else
        url.erase(end - kSignedPathSuffix.size(), kSignedPathSuffix.size());
    m_http->setUrl(std::move(url));
}

std::string LNetworkRequest::signature_secretKey_sessionKey_messageId_type(std::span<const uint8_t> data,
    std::span<const uint8_t> key, std::string_view sessionKey, std::string_view messageId, std::string_view type)
{
    std::string message;
    message.reserve(sessionKey.size() + messageId.size() + data.size());
    message.append(sessionKey).append(messageId).append(reinterpret_cast<const char*>(data.data()), data.size());
    platform::SHA1Digest mac = platform::hmacSHA1Digest(key, platform::bytesOf(message));
    return std::string(type) + "&" + NSData::encodeBase64(mac);
}

void LNetworkRequest::signWithSecretKey_sessionKey_messageId_type(
    std::span<const uint8_t> key, std::string_view sessionKey, std::string_view messageId, std::string_view type)
{
    QV_ASSERT(signingEnabled(), "Request does not support signing: %@", m_http->url());
    static const std::vector<uint8_t> kNoBody;
    const std::vector<uint8_t>& body = m_http->requestData() ? *m_http->requestData() : kNoBody;
    m_http->setValue_forHTTPHeaderField("header", kSigMethodHeader);
    m_http->setValue_forHTTPHeaderField("header", kSigResponseMethodHeader);
    m_http->setValue_forHTTPHeaderField(messageId, kMessageIdHeader);
    m_http->setValue_forHTTPHeaderField(
        signature_secretKey_sessionKey_messageId_type(body, key, sessionKey, messageId, type), kSignatureHeader);
}

platform::Expected<void> LNetworkRequest::verifySignature_sessionKey_type_error(
    std::span<const uint8_t> key, std::string_view sessionKey, std::string_view type) const
{
    QV_ASSERT(signingEnabled(), "Request does not support signing: %@", m_http->url());
    const std::string* messageId = m_http->headerValue(kMessageIdHeader);
    const std::string* echoed = m_http->findResponseHeader(kEchoedMessageIdHeader);
    if (!messageId || messageId->empty() || !echoed || *echoed != *messageId)
        return platform::Error(LNetworkRequestSigningErrorDomain, LNetworkRequestSigningErrorMessageId);
    std::string expected
        = signature_secretKey_sessionKey_messageId_type(m_http->responseData(), key, sessionKey, *messageId, type);
    const std::string* signature = m_http->findResponseHeader(kSignatureHeader);
    if (!signature || !constantTimeEquals(expected, *signature))
        return platform::Error(LNetworkRequestSigningErrorDomain, LNetworkRequestSigningErrorSignature);
    return {};
}

std::string LNetworkRequest::description() const
{
    const std::string& url = m_http->url();
    return platform::stringWithFormat("%s (%@)", className(), url.empty() ? std::string("<no url>") : url);
}
