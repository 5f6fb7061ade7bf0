#include "platform/net/HttpTransferDriver.h"

#include "platform/net/HttpTransfer.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopSource.h"

#include <curl/curl.h>

#include <cerrno>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr int kMaximumEvents = 64;
// How often running transfers are looked at for stalls.
constexpr long kStallCheckMilliseconds = 250;

double realNow()
{
    return RealClock::instance().now();
}

// Arms a timerfd `milliseconds` from now (repeating every `interval` ms when > 0); a
// negative delay disarms it.
void armDriverTimer(int timer, long milliseconds, long interval = 0)
{
    itimerspec timing {};
    if (milliseconds >= 0) {
        // Zero would disarm: the earliest moment is one nanosecond away.
        long nanoseconds = milliseconds > 0 ? (milliseconds % 1000) * 1000000L : 1;
        timing.it_value.tv_sec = milliseconds / 1000;
        timing.it_value.tv_nsec = nanoseconds;
        timing.it_interval.tv_sec = interval / 1000;
        timing.it_interval.tv_nsec = (interval % 1000) * 1000000L;
    }
    ::timerfd_settime(timer, 0, &timing, nullptr);
}

void addDriverDescriptor(int epoll, int descriptor)
{
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = descriptor;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, descriptor, &event);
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
    m_libraryTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    m_stallTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    QV_ASSERT(m_epoll >= 0 && m_libraryTimer >= 0 && m_stallTimer >= 0,
        "no epoll or timer descriptors for the transfer driver (errno %d)", errno);
    addDriverDescriptor(m_epoll, m_libraryTimer);
    addDriverDescriptor(m_epoll, m_stallTimer);

    m_source = makeRef<RunLoopSource>([this] { fire(); });
    m_source->setDescriptor(m_epoll);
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
    ::close(m_stallTimer);
    ::close(m_libraryTimer);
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
    setStallTick(true);
    // Let the library begin in the loop's next pass.
    m_timerDue = true;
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
    epoll_event events[kMaximumEvents];
    int count = ::epoll_wait(m_epoll, events, kMaximumEvents, 0);
    bool timerDue = std::exchange(m_timerDue, false);
    for (int i = 0; i < count; ++i) {
        int socket = events[i].data.fd;
        if (socket == m_libraryTimer || socket == m_stallTimer) {
            uint64_t expirations = 0;
            [[maybe_unused]] ssize_t read = ::read(socket, &expirations, sizeof expirations);
            if (socket == m_libraryTimer)
                timerDue = true;
            continue;
        }
        // An earlier socket's turn may have closed this one.
        if (!m_watched.contains(socket))
            continue;
        uint32_t mask = events[i].events;
        int flags = 0;
        if (mask & (EPOLLIN | EPOLLHUP | EPOLLRDHUP))
            flags |= CURL_CSELECT_IN;
        if (mask & EPOLLOUT)
            flags |= CURL_CSELECT_OUT;
        if (mask & EPOLLERR)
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
    setStallTick(!m_transfers.empty());
}

void HttpTransferDriver::setStallTick(bool running)
{
    if (running == m_stallTicking)
        return;
    m_stallTicking = running;
    armDriverTimer(m_stallTimer, running ? kStallCheckMilliseconds : -1, kStallCheckMilliseconds);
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
    if (milliseconds == 0) {
        // At once: in the loop's next pass, without a trip through the timer.
        armDriverTimer(m_libraryTimer, -1);
        m_timerDue = true;
        m_source->signal();
        return;
    }
    armDriverTimer(m_libraryTimer, milliseconds);
}

} // namespace platform
