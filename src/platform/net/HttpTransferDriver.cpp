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
    // The loop sleeps in our set and hands us what it found there.
    m_source->setEpollDescriptor(m_epoll);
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
    // The library asks to be called at once for the new transfer: that is done here,
    // without a pass of the loop in between.
    m_adding = true;
    CURLMcode status = curl_multi_add_handle(m_multi, transfer.m_easy);
    m_adding = false;
    if (status != CURLM_OK)
        return status;
    m_transfers.emplace(transfer.m_easy, Ref<HttpTransfer>(transfer));
    setStallTick(true);
    // The transfer begins now (a literal address resolved, the connect under way); the
    // loop then waits for its socket. One that ended already (refused at once) is taken
    // in the loop's next pass, as is anything else the library wants done at once.
    m_timerDue = false;
    int running = socketAction(CURL_SOCKET_TIMEOUT, 0);
    if (m_timerDue || size_t(running) < m_transfers.size())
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
    // A buffer kept between turns; a nested turn of the loop inside a callback takes a new one.
    std::vector<RunLoopSource::ReadyEvent> ready = std::move(m_spareEvents);
    ready.clear();
    if (!m_source->takeReadyEvents(ready)) {
        epoll_event events[kMaximumEvents];
        int count = ::epoll_wait(m_epoll, events, kMaximumEvents, 0);
        for (int i = 0; i < count; ++i)
            ready.push_back({ events[i].events, events[i].data.u64 });
    }
    bool timerDue = std::exchange(m_timerDue, false);
    for (const RunLoopSource::ReadyEvent& event : ready) {
        // Our own entries hold the descriptor; anything else in the set is not ours.
        if (event.data > uint64_t(INT32_MAX))
            continue;
        int socket = int(event.data);
        if (socket == m_libraryTimer || socket == m_stallTimer) {
            uint64_t expirations = 0;
            [[maybe_unused]] ssize_t read = ::read(socket, &expirations, sizeof expirations);
            if (socket == m_libraryTimer) {
                // A timer the library no longer wants was left to run out rather than disarmed;
                // one armed for an earlier moment than the library now wants is set again for
                // that moment (the library names a moment once, not again when asked early).
                m_libraryTimerArmedAt = -1;
                if (m_libraryTimerWanted) {
                    const int64_t now = static_cast<int64_t>(realNow() * 1000);
                    if (m_libraryTimerDueAt > now + 1) {
                        m_libraryTimerArmedAt = m_libraryTimerDueAt;
                        armDriverTimer(m_libraryTimer, long(m_libraryTimerDueAt - now));
                    } else {
                        m_libraryTimerWanted = false;
                        timerDue = true;
                    }
                }
            } else if (m_transfers.empty()) {
                // The tick runs on for a while after the last transfer, so that transfers
                // one after another do not start and stop it each.
                setStallTick(false);
            }
            continue;
        }
        // An earlier socket's turn may have closed this one.
        if (!m_watched.contains(socket))
            continue;
        uint32_t mask = event.events;
        int flags = 0;
        if (mask & (EPOLLIN | EPOLLHUP | EPOLLRDHUP))
            flags |= CURL_CSELECT_IN;
        if (mask & EPOLLOUT)
            flags |= CURL_CSELECT_OUT;
        if (mask & EPOLLERR)
            flags |= CURL_CSELECT_ERR;
        socketAction(socket, flags);
    }
    m_spareEvents = std::move(ready);
    if (timerDue)
        socketAction(CURL_SOCKET_TIMEOUT, 0);
    takeCompletions();
    failStalledTransfers();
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

int HttpTransferDriver::socketAction(int socket, int events)
{
    int running = 0;
    ++m_insideLibrary;
    curl_multi_socket_action(m_multi, socket, events, &running);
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
    }
}

void HttpTransferDriver::watch(int socket, int what, bool added)
{
    // Level-triggered: the interest stays until the library's wish changes.
    epoll_event event {};
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
        event.events |= EPOLLIN | EPOLLRDHUP;
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
        event.events |= EPOLLOUT;
    event.data.fd = socket;
    // The other operation as well when the descriptor's state in the set is not as kept
    // (a socket closed and its number reused without the library saying so).
    if (added) {
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event) != 0 && errno == EEXIST)
            ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket, &event);
    } else if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, socket, &event) != 0 && errno == ENOENT) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event);
    }
}

int HttpTransferDriver::socketCallback(void*, int socket, int what, void* self, void*)
{
    auto* driver = static_cast<HttpTransferDriver*>(self);
    if (what == CURL_POLL_REMOVE) {
        ::epoll_ctl(driver->m_epoll, EPOLL_CTL_DEL, socket, nullptr);
        driver->m_watched.erase(socket);
        return 0;
    }
    auto [it, added] = driver->m_watched.try_emplace(socket, what);
    if (!added && it->second == what)
        return 0;
    it->second = what;
    driver->watch(socket, what, added);
    return 0;
}

int HttpTransferDriver::timerCallback(void*, long milliseconds, void* self)
{
    static_cast<HttpTransferDriver*>(self)->setTimer(milliseconds);
    return 0;
}

void HttpTransferDriver::setTimer(long milliseconds)
{
    // The timer descriptor is set only for a new moment: a timer no longer wanted is left
    // to run out (its expiry is then ignored), and an "at once" goes through the loop.
    if (milliseconds < 0) {
        m_libraryTimerWanted = false;
        return;
    }
    if (milliseconds == 0) {
        m_timerDue = true;
        // A transfer being added is begun by add() itself.
        if (!m_adding)
            m_source->signal();
        return;
    }
    m_libraryTimerWanted = true;
    const int64_t due = static_cast<int64_t>(realNow() * 1000) + milliseconds;
    m_libraryTimerDueAt = due;
    // A timer armed for this moment or an earlier one stays, and is set again for this
    // one when it runs out: transfers one after another each ask for their connect
    // time-out, and the timer is then set about once per time-out instead of each time.
    if (m_libraryTimerArmedAt >= 0 && m_libraryTimerArmedAt <= due)
        return;
    m_libraryTimerArmedAt = due;
    armDriverTimer(m_libraryTimer, milliseconds);
}

} // namespace platform
