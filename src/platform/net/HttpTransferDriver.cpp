#include "platform/net/HttpTransferDriver.h"

#include "platform/net/HttpTransfer.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopSource.h"

#include <curl/curl.h>

#include <cerrno>
#include <cmath>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kMaximumEvents = 64;
// How often running transfers are looked at for stalls.
constexpr int kStallCheckMilliseconds = 250;

double realNow()
{
    return RealClock::instance().now();
}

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
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpTransferDriver::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpTransferDriver::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);

    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeup = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    QV_ASSERT(m_epoll >= 0 && m_wakeup >= 0, "no epoll or eventfd for the transfer driver (errno %d)", errno);
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = m_wakeup;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeup, &event);

    m_source = makeRef<RunLoopSource>([this] { fire(); });
    ensureSourceAttached();
    m_watcher = std::thread([this] { watcherMain(); });
}

HttpTransferDriver::~HttpTransferDriver()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wakeup, &one, sizeof one);
    if (m_watcher.joinable())
        m_watcher.join();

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
    ::close(m_wakeup);
    ::close(m_epoll);
}

void HttpTransferDriver::ensureSourceAttached()
{
    // A loop that was reset (tests) has dropped its sources; attach again.
    m_loop->removeSource(*m_source);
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
    // Let the library begin in the loop's next pass.
    {
        std::lock_guard lock(m_lock);
        m_timerDue = true;
        m_hasTransfers = true;
    }
    m_source->signal();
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
    curl_multi_remove_handle(m_multi, removed->m_easy);
    removed->m_running = false;
    removed->m_driver = nullptr;
    removed->dropHandlers();
}

void HttpTransferDriver::fire()
{
    std::vector<std::pair<int, uint32_t>> ready;
    bool timerDue = false;
    {
        std::lock_guard lock(m_lock);
        ready.swap(m_ready);
        timerDue = std::exchange(m_timerDue, false);
    }
    for (const auto& [socket, events] : ready) {
        if (!m_watched.contains(socket))
            continue;
        int flags = 0;
        if (events & (EPOLLIN | EPOLLHUP | EPOLLRDHUP))
            flags |= CURL_CSELECT_IN;
        if (events & EPOLLOUT)
            flags |= CURL_CSELECT_OUT;
        if (events & EPOLLERR)
            flags |= CURL_CSELECT_ERR;
        socketAction(socket, flags);
        // One-shot watching: look at the socket again now that the library has had its turn.
        if (auto it = m_watched.find(socket); it != m_watched.end())
            watch(socket, it->second);
    }
    if (timerDue)
        socketAction(CURL_SOCKET_TIMEOUT, 0);
    takeCompletions();
    failStalledTransfers();
    std::lock_guard lock(m_lock);
    m_hasTransfers = !m_transfers.empty();
}

void HttpTransferDriver::failStalledTransfers()
{
    double now = realNow();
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

void HttpTransferDriver::socketAction(int socket, int events)
{
    int running = 0;
    ++m_insideLibrary;
    curl_multi_socket_action(m_multi, socket, events, &running);
    --m_insideLibrary;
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
    }
}

void HttpTransferDriver::watch(int socket, int what)
{
    epoll_event event {};
    event.events = EPOLLONESHOT;
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
        event.events |= EPOLLIN | EPOLLRDHUP;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
        event.events |= EPOLLOUT;
    event.data.fd = socket;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT)
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event);
}

int HttpTransferDriver::socketCallback(void*, int socket, int what, void* self, void*)
{
    auto* driver = static_cast<HttpTransferDriver*>(self);
    if (what == CURL_POLL_REMOVE) {
        ::epoll_ctl(driver->m_epoll, EPOLL_CTL_DEL, socket, nullptr);
        driver->m_watched.erase(socket);
        return 0;
    }
    driver->m_watched[socket] = what;
    driver->watch(socket, what);
    return 0;
}

int HttpTransferDriver::timerCallback(void*, long milliseconds, void* self)
{
    static_cast<HttpTransferDriver*>(self)->setTimer(milliseconds);
    return 0;
}

void HttpTransferDriver::setTimer(long milliseconds)
{
    {
        std::lock_guard lock(m_lock);
        if (milliseconds < 0) {
            m_timerDeadline = -1;
        } else if (milliseconds == 0) {
            m_timerDeadline = -1;
            m_timerDue = true;
        } else {
            m_timerDeadline = realNow() + double(milliseconds) / 1000.0;
        }
    }
    if (milliseconds == 0) {
        m_source->signal();
        return;
    }
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wakeup, &one, sizeof one);
}

void HttpTransferDriver::watcherMain()
{
    epoll_event events[kMaximumEvents];
    for (;;) {
        int timeout = -1;
        bool tick = false;
        {
            std::lock_guard lock(m_lock);
            if (m_stopping)
                return;
            if (m_timerDeadline >= 0) {
                double left = m_timerDeadline - realNow();
                timeout = left <= 0 ? 0 : int(std::min(std::ceil(left * 1000.0), 60000.0));
            }
            if (m_hasTransfers && (timeout < 0 || timeout > kStallCheckMilliseconds)) {
                timeout = kStallCheckMilliseconds;
                tick = true;
            }
        }
        int count = ::epoll_wait(m_epoll, events, kMaximumEvents, timeout);
        if (count < 0 && errno != EINTR)
            return;
        bool signal = tick && count == 0;
        {
            std::lock_guard lock(m_lock);
            if (m_stopping)
                return;
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == m_wakeup) {
                    uint64_t value = 0;
                    [[maybe_unused]] ssize_t read = ::read(m_wakeup, &value, sizeof value);
                    continue;
                }
                int socket = events[i].data.fd;
                uint32_t mask = events[i].events;
                m_ready.emplace_back(socket, mask);
                signal = true;
            }
            if (m_timerDeadline >= 0 && realNow() >= m_timerDeadline) {
                m_timerDeadline = -1;
                m_timerDue = true;
                signal = true;
            }
        }
        if (signal)
            m_source->signal();
    }
}

} // namespace platform
