#include "platform/net/HttpTransferDriver.h"

#include "platform/net/HttpTransfer.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopSource.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// How often running transfers are looked at for stalls.
constexpr int kStallCheckMilliseconds = 250;
// The longest single wait in the library (a wait without limit is cut into these).
constexpr int kLongestWaitMilliseconds = 3600 * 1000;

} // namespace

HttpTransferDriver& HttpTransferDriver::current()
{
    // Per thread: the driver goes away with its thread, after the thread's loop stopped.
    thread_local Ref<HttpTransferDriver> driver;
    if (!driver)
        driver = makeRef<HttpTransferDriver>(RunLoop::current());
    return *driver;
}

HttpTransferDriver::HttpTransferDriver(RunLoop& loop)
    : m_loop(loop)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    QV_ASSERT(m_multi, "libcurl could not make a multi handle");

    m_source = makeRef<RunLoopSource>([this] { fire(); });
    // The loop sleeps in the library's wait.
    m_source->setWaiter([this](double timeout, std::span<pollfd> descriptors) { wait(timeout, descriptors); });
    noteTransferCount();
    ensureSourceAttached();
}

HttpTransferDriver::~HttpTransferDriver()
{
    // Transfers still running when their thread ends are dropped without a word:
    // nobody is left to drive them.
    std::map<void*, Ref<HttpTransfer>> transfers;
    transfers.swap(m_transfers);
    for (auto& [easy, transfer] : transfers) {
        curl_multi_remove_handle(m_multi, easy);
        transfer->m_running = false;
        transfer->m_driver = nullptr;
        transfer->dropHandlers();
    }
    curl_multi_cleanup(m_multi);
    m_source->invalidate();
    m_loop->removeSource(*m_source);
}

void HttpTransferDriver::ensureSourceAttached()
{
    // A loop that was reset (tests) has dropped its sources; attach again.
    if (m_source->isAttached())
        return;
    m_loop->addSource(m_source);
}

int HttpTransferDriver::add(HttpTransfer& transfer)
{
    QV_ASSERT(m_loop->isCurrentThread(), "a transfer starts on the thread whose run loop drives it");
    QV_ASSERT(!insideLibrary(), "transfers are not started from inside a transfer callback");
    if (m_transfers.empty())
        ensureSourceAttached();
    CURLMcode status = curl_multi_add_handle(m_multi, transfer.m_easy);
    if (status != CURLM_OK)
        return status;
    m_transfers.emplace(transfer.m_easy, Ref<HttpTransfer>(transfer));
    noteTransferCount();
    // The transfer begins now (a literal address resolved, the connect under way), without
    // a pass of the loop in between; the loop then waits for its socket. One that ended
    // already (refused at once) is taken in the loop's next pass.
    int running = perform();
    if (size_t(running) < m_transfers.size())
        m_source->markReady();
    return CURLM_OK;
}

void HttpTransferDriver::remove(HttpTransfer& transfer)
{
    if (insideLibrary()) {
        // The library refuses to drop a handle from inside its own callbacks.
        Weak<HttpTransferDriver> weakSelf(*this);
        Ref<HttpTransfer> protect(transfer);
        m_loop->perform([weakSelf, protect] {
            if (Ref<HttpTransferDriver> self = weakSelf.lock())
                self->remove(*protect);
        });
        return;
    }
    auto it = m_transfers.find(transfer.m_easy);
    if (it == m_transfers.end())
        return;
    Ref<HttpTransfer> removed = std::move(it->second);
    m_transfers.erase(it);
    noteTransferCount();
    curl_multi_remove_handle(m_multi, removed->m_easy);
    removed->m_running = false;
    removed->m_driver = nullptr;
    removed->dropHandlers();
}

void HttpTransferDriver::fire()
{
    // A loop turned from inside a transfer callback: the library is already at work.
    if (m_transfers.empty() || insideLibrary())
        return;
    perform();
    takeCompletions();
    failStalledTransfers();
    noteTransferCount();
}

void HttpTransferDriver::noteTransferCount()
{
    // Without a transfer the library has nothing to wait for: the loop then sleeps its
    // own way, which a hand-over from another thread wakes at less cost.
    m_source->setWaiterBusy(!m_transfers.empty());
}

void HttpTransferDriver::wait(double timeout, std::span<pollfd> descriptors)
{
    if (timeout == 0) {
        // A turn of the loop that did not wait: the library reads what has come meanwhile.
        if (!m_transfers.empty())
            m_source->markReady();
        return;
    }
    std::vector<curl_waitfd>& waits = m_waitDescriptors;
    waits.clear();
    for (const pollfd& descriptor : descriptors) {
        short events = 0;
        if (descriptor.events & POLLIN)
            events |= CURL_WAIT_POLLIN;
        if (descriptor.events & POLLOUT)
            events |= CURL_WAIT_POLLOUT;
        waits.push_back({ descriptor.fd, events, 0 });
    }
    // The library ends the wait itself at its own next time-out.
    int milliseconds = kLongestWaitMilliseconds;
    if (timeout > 0 && timeout * 1000 < kLongestWaitMilliseconds)
        milliseconds = int(std::ceil(timeout * 1000));
    if (!m_transfers.empty())
        milliseconds = std::min(milliseconds, kStallCheckMilliseconds);
    curl_multi_poll(m_multi, waits.data(), unsigned(waits.size()), milliseconds, nullptr);
    for (size_t i = 0; i < descriptors.size(); ++i) {
        short found = waits[i].revents;
        descriptors[i].revents
            = short(((found & CURL_WAIT_POLLIN) ? POLLIN : 0) | ((found & CURL_WAIT_POLLOUT) ? POLLOUT : 0));
    }
    // A socket ready, a library time-out or a look for stalls: the library is asked in
    // the pass that follows (it finds out which itself).
    if (!m_transfers.empty())
        m_source->markReady();
}

void HttpTransferDriver::failStalledTransfers()
{
    double now = RealClock::instance().now();
    std::vector<Ref<HttpTransfer>> stalled;
    for (const auto& [easy, transfer] : m_transfers) {
        if (transfer->hasStalled(now))
            stalled.push_back(transfer);
    }
    for (const Ref<HttpTransfer>& transfer : stalled) {
        // An earlier one's completion may have cancelled or ended it meanwhile.
        auto it = m_transfers.find(transfer->m_easy);
        if (it == m_transfers.end())
            continue;
        m_transfers.erase(it);
        curl_multi_remove_handle(m_multi, transfer->m_easy);
        transfer->failAsStalled();
    }
}

int HttpTransferDriver::perform()
{
    int running = 0;
    ++m_insideLibrary;
    curl_multi_perform(m_multi, &running);
    --m_insideLibrary;
    return running;
}

void HttpTransferDriver::takeCompletions()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        int result = message->data.result;
        auto it = m_transfers.find(easy);
        if (it == m_transfers.end())
            continue;
        Ref<HttpTransfer> transfer = std::move(it->second);
        m_transfers.erase(it);
        curl_multi_remove_handle(m_multi, easy);
        // May start further transfers, and may wait for another thread's loop.
        transfer->didComplete(result);
        // Let go (its handle given back, its request lines freed) at the end of the pass,
        // after what the completions handed to other threads has gone out.
        RunLoop::releaseLater(std::move(transfer));
    }
}

} // namespace platform
