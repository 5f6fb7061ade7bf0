#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MainThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <future>
#include <linux/futex.h>
#include <memory>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Fire dates computed on a grid and deadlines computed from a start time may differ in
// the last bit; both count as "now".
constexpr double kDueTolerance = 1e-9;

// The data word of our wake-up descriptor in a source's epoll set: no descriptor's.
constexpr uint64_t kWakeEventData = ~uint64_t(0);
constexpr int kMaximumEpollEvents = 64;

int currentThreadId()
{
    // Asked on every perform and start: once per thread, not a system call each time.
    static thread_local const int id = static_cast<int>(::gettid());
    return id;
}

void releaseAll(std::vector<Ref<Object>>& objects);

// Waits in an epoll set up to `timeout` seconds (< 0: without limit; 0: only looks);
// the count of events taken, or -1 (interrupted).
int waitForEpollEvents(int set, epoll_event* events, int capacity, double timeout)
{
    if (timeout == 0)
        return ::epoll_wait(set, events, capacity, 0);
    timespec limit {};
    if (timeout > 0) {
        limit.tv_sec = time_t(timeout);
        limit.tv_nsec = long((timeout - double(limit.tv_sec)) * 1e9);
    }
    // Kernels before 5.11 (and some sandboxes) lack the call: asked once, not at every wait.
    static std::atomic<bool> s_noPreciseWait { false };
    if (!s_noPreciseWait.load(std::memory_order_relaxed)) {
        int count = ::epoll_pwait2(set, events, capacity, timeout < 0 ? nullptr : &limit, nullptr);
        if (count >= 0 || errno != ENOSYS)
            return count;
        s_noPreciseWait.store(true, std::memory_order_relaxed);
    }
    // Whole milliseconds then, rounded up so that a timer is not met early.
    int milliseconds = timeout < 0 ? -1 : int(std::ceil(timeout * 1000));
    return ::epoll_wait(set, events, capacity, milliseconds);
}

// The release scopes open on this thread, innermost last, and what was handed to
// releaseLater() while none was open (released when the next outermost scope closes).
thread_local std::vector<std::vector<Ref<Object>>*> t_releaseScopes;

// What is still held when the thread exits goes as the thread's storage goes. Its
// destructors may hand more objects over (a view leaving its superview schedules the
// end of the pass's tree changes): those are released in the same drain while the list
// still exists, and at once after it is gone (the flag, trivially destroyed, stays
// readable to the thread's later exit work).
thread_local bool t_orphanReleasesGone = false;
struct OrphanReleases {
    std::vector<Ref<Object>> objects;
    ~OrphanReleases()
    {
        while (!objects.empty())
            releaseAll(objects);
        t_orphanReleasesGone = true;
    }
};
thread_local OrphanReleases t_orphans;

// The loop of a thread other than the main one.
thread_local Ref<RunLoop> t_currentLoop;

void releaseAll(std::vector<Ref<Object>>& objects)
{
    // Destructors may hand more objects to releaseLater(); those land in the enclosing
    // scope (or the orphans), never in the vector being cleared.
    std::vector<Ref<Object>> batch = std::move(objects);
    objects.clear();
    batch.clear();
}

} // namespace

class RunLoop::HeldWakes {
public:
    HeldWakes()
        : m_outer(std::exchange(current(), this))
    {
    }
    ~HeldWakes()
    {
        current() = m_outer;
        release(m_loops);
    }
    HeldWakes(const HeldWakes&) = delete;
    HeldWakes& operator=(const HeldWakes&) = delete;

    // The innermost pass running on this thread; null outside a pass.
    static HeldWakes*& current()
    {
        thread_local HeldWakes* pass = nullptr;
        return pass;
    }
    // The loops whose wake-up a post from this pass holds until it ends.
    void hold(RunLoop& loop) { m_loops.emplace_back(loop); }
    // Sends what this pass holds so far; later posts of the pass are held again.
    void send() { release(m_loops); }
    // A thread about to wait (a loop run inside a pass) lets the wake-ups its passes hold
    // go first: nobody would send them while it sleeps.
    static void releaseThisThreads()
    {
        for (HeldWakes* pass = current(); pass; pass = pass->m_outer)
            release(pass->m_loops);
    }

private:
    static void release(std::vector<Ref<RunLoop>>& loops)
    {
        // Unless somebody woke the loop meanwhile, or it ran a pass of its own.
        for (const Ref<RunLoop>& loop : loops) {
            if (loop->m_wakeHeld.exchange(false, std::memory_order_seq_cst))
                loop->notifyWaiter();
        }
        loops.clear();
    }

    std::vector<Ref<RunLoop>> m_loops;
    HeldWakes* m_outer;
};

// Marks the loop as running on the caller's thread for the duration of a run call.
class RunLoop::RunScope {
public:
    explicit RunScope(RunLoop& loop)
        : m_protect(loop)
    {
        loop.bindToCurrentThread();
    }

private:
    Ref<RunLoop> m_protect; // a block may drop the last other reference to the loop
};

RunLoop::RunLoop()
    : m_clock(nullptr)
{
}

RunLoop::RunLoop(Clock& clock)
    : m_clock(&clock)
    , m_clockLiveness(clock.liveness())
{
}

RunLoop::~RunLoop()
{
    std::vector<Ref<Timer>> timers;
    std::vector<Ref<RunLoopSource>> sources;
    {
        std::lock_guard lock(m_mutex);
        timers.swap(m_timers);
        sources.swap(m_sources);
    }
    for (auto& timer : timers)
        timer->invalidate();
    for (auto& source : sources)
        source->detach();
    {
        std::lock_guard lock(m_mutex);
        leaveEpollSetLocked();
    }
    if (int descriptor = m_wakeDescriptor.load(); descriptor >= 0)
        ::close(descriptor);
}

RunLoop& RunLoop::main()
{
    // Lives for the whole process: other threads may post to it during shutdown.
    static RunLoop* loop = [] {
        Ref<RunLoop> made = makeRef<RunLoop>();
        made->m_ownerThread.store(static_cast<int>(::getpid()), std::memory_order_release);
        return made.leakRef();
    }();
    return *loop;
}

RunLoop& RunLoop::current()
{
    if (isMainThread())
        return main();
    if (!t_currentLoop) {
        t_currentLoop = makeRef<RunLoop>();
        t_currentLoop->setDrivesVirtualTime(false);
        t_currentLoop->bindToCurrentThread();
    }
    return *t_currentLoop;
}

void RunLoop::adoptAsCurrent(Ref<RunLoop> loop)
{
    QV_ASSERT(!isMainThread(), "the main thread's run loop is RunLoop::main()");
    t_currentLoop = std::move(loop);
    if (t_currentLoop)
        t_currentLoop->bindToCurrentThread();
}

bool RunLoop::isMain() const
{
    return this == &main();
}

bool RunLoop::isCurrentThread() const
{
    return m_ownerThread.load(std::memory_order_acquire) == currentThreadId();
}

void RunLoop::bindToCurrentThread()
{
    int self = currentThreadId();
    int owner = 0;
    if (m_ownerThread.compare_exchange_strong(owner, self, std::memory_order_acq_rel))
        return;
    QV_ASSERT(owner == self, "a run loop runs on one thread only (bound to thread %d, run from %d)", owner, self);
}

Clock& RunLoop::clock() const
{
    if (!m_clock)
        return Clock::shared();
    QV_ASSERT(!m_clockLiveness.expired(), "a run loop was used after the clock it was made with was destroyed");
    return *m_clock;
}

double RunLoop::now() const
{
    return m_clock ? clock().now() : Clock::sharedNow();
}

// Timers

Ref<Timer> RunLoop::scheduleRepeating(double interval, std::function<void()> block)
{
    return addTimer(interval, interval, true, std::move(block), {});
}

Ref<Timer> RunLoop::scheduleOnce(double delay, std::function<void()> block)
{
    return addTimer(delay, 0, false, std::move(block), {});
}

Ref<Timer> RunLoop::performAfterDelay(double delay, std::function<void()> block)
{
    return scheduleOnce(delay, std::move(block));
}

Ref<Timer> RunLoop::addTimer(
    double delay, double interval, bool repeats, std::function<void()> block, TargetAction<Timer&> action)
{
    QV_ASSERT(!repeats || (interval >= 0 && std::isfinite(interval)), "bad timer interval %f", interval);
    // A date in the past means "as soon as possible", as it does for the platform's timers.
    if (!(delay > 0))
        delay = 0;
    Ref<Timer> timer = makeRef<Timer>(now() + delay, interval, repeats, std::move(block), std::move(action));
    {
        std::lock_guard lock(m_mutex);
        timer->m_sequence = m_nextTimerSequence++;
        m_timers.push_back(timer);
    }
    // A sleeping loop recomputes its wake-up date.
    notifyWaiter();
    return timer;
}

void RunLoop::invalidateTimersMatching(const TargetAction<Timer&>& action)
{
    std::lock_guard lock(m_mutex);
    for (auto& timer : m_timers) {
        if (timer->matches(action))
            timer->invalidate();
    }
}

void RunLoop::invalidateTimersForTarget(const Object& target)
{
    std::lock_guard lock(m_mutex);
    for (auto& timer : m_timers) {
        if (timer->hasTarget(target))
            timer->invalidate();
    }
}

size_t RunLoop::timerCount() const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_timers.begin(), m_timers.end(), [](const Ref<Timer>& t) { return t->isValid(); });
}

// Performs

void RunLoop::perform(std::function<void()> block)
{
    bool wakeAlreadyPending;
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(block));
        wakeAlreadyPending = std::exchange(m_wakePending, true);
    }
    // Blocks posted one after another before the loop's next pass wake it once: whoever
    // set the flag first notifies after setting it, and the loop reads the flag under
    // our lock before it sleeps.
    // A wake-up that a pass of another thread holds is not waited for: this post wakes
    // the loop itself (and so does a performAndWait from inside that pass).
    if (!wakeAlreadyPending || m_wakeHeld.exchange(false, std::memory_order_seq_cst))
        notifyWaiter();
}

void RunLoop::performWakingAfterPass(std::function<void()> block)
{
    HeldWakes* const pass = HeldWakes::current();
    const bool holds = pass && !isCurrentThread();
    bool wakeAlreadyPending;
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(block));
        wakeAlreadyPending = std::exchange(m_wakePending, true);
        if (!wakeAlreadyPending && holds)
            m_wakeHeld.store(true, std::memory_order_seq_cst);
    }
    if (wakeAlreadyPending)
        return;
    if (holds)
        pass->hold(*this);
    else
        notifyWaiter();
}

void RunLoop::performWhenIdle(std::function<void()> block)
{
    {
        std::lock_guard lock(m_mutex);
        m_idleBlocks.push_back(std::move(block));
        m_hasIdleBlocks.store(true, std::memory_order_release);
    }
    // A sleeping loop recomputes: pending idle work keeps it from sleeping.
    notifyWaiter();
}

void RunLoop::performAndWait(std::function<void()> block)
{
    if (isCurrentThread()) {
        block();
        return;
    }
    // Shared, so that a block dropped unrun (a reset loop) breaks the promise instead of
    // leaving the caller waiting on a destroyed one.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    perform([done, block = std::move(block)] {
        try {
            block();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    finished.get();
}

void RunLoop::performOnMainThread(std::function<void()> block, bool waitUntilDone)
{
    if (waitUntilDone)
        main().performAndWait(std::move(block));
    else
        main().perform(std::move(block));
}

// Sources

void RunLoop::addSource(Ref<RunLoopSource> source)
{
    QV_ASSERT(source, "no source to add");
    // Attached outside our lock: a source's wake-up takes its lock, then ours.
    source->attach(this);
    {
        std::lock_guard lock(m_mutex);
        if (source->descriptor() >= 0 || source->hasWaiter())
            QV_ASSERT(ensureWakeDescriptorLocked(), "no eventfd for a run loop (errno %d)", errno);
        m_sources.push_back(source);
    }
    wake();
}

void RunLoop::removeSource(RunLoopSource& source)
{
    Ref<RunLoopSource> removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(
            m_sources.begin(), m_sources.end(), [&](const Ref<RunLoopSource>& s) { return s.get() == &source; });
        if (it == m_sources.end())
            return;
        removed = std::move(*it);
        m_sources.erase(it);
        if (m_joinedSource == &source)
            leaveEpollSetLocked();
    }
    removed->detach();
}

// Running

bool RunLoop::runOnce(double timeout)
{
    RunScope scope(*this);
    if (timeout > 0)
        waitUntilReady(now() + timeout);
    return pass();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double deadline)
{
    RunScope scope(*this);
    while (true) {
        if (predicate && predicate())
            return true;
        waitUntilReady(deadline);
        pass();
        // A loop run without a deadline (a thread's own loop) does not ask the clock.
        if (takeStopRequest() || (deadline != kForever && now() >= deadline - kDueTolerance))
            return predicate && predicate();
    }
}

void RunLoop::runUntilDate(double date)
{
    runUntil({}, date);
}

void RunLoop::runFor(double seconds)
{
    runUntilDate(now() + seconds);
}

void RunLoop::run()
{
    runUntil({}, kForever);
}

void RunLoop::stop()
{
    m_stopRequested.store(true, std::memory_order_release);
    wake();
}

bool RunLoop::takeStopRequest()
{
    return m_stopRequested.exchange(false, std::memory_order_acq_rel);
}

void RunLoop::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = true;
    }
    notifyWaiter();
}

void RunLoop::notifyWaiter()
{
    m_condition.notify_all();
    // The kind is set under our lock before the loop waits, and every caller changed
    // what the loop waits for under that lock first: either the loop saw the change,
    // or we see the kind.
    switch (m_waitingIn.load(std::memory_order_seq_cst)) {
    case kWaitingOnDescriptor: {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wakeDescriptor.load(), &one, sizeof one);
        break;
    }
    case kWaitingOnWord:
        // Moved before the wake-up: a loop about to sleep on the old value does not.
        m_sleepWord.fetch_add(1, std::memory_order_seq_cst);
        ::syscall(SYS_futex, &m_sleepWord, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        break;
    default:
        break;
    }
}

void RunLoop::pollDescriptorSources(const std::vector<Ref<RunLoopSource>>& sources, double timeout)
{
    std::vector<pollfd> entries;
    entries.reserve(sources.size() + 1);
    for (const Ref<RunLoopSource>& source : sources)
        entries.push_back({ source->descriptor(), POLLIN, 0 });
    int wakeDescriptor = m_wakeDescriptor.load();
    if (timeout != 0 && wakeDescriptor >= 0)
        entries.push_back({ wakeDescriptor, POLLIN, 0 });
    timespec limit {};
    if (timeout > 0) {
        limit.tv_sec = time_t(timeout);
        limit.tv_nsec = long((timeout - double(limit.tv_sec)) * 1e9);
    }
    int count = ::ppoll(entries.data(), entries.size(), timeout < 0 ? nullptr : &limit, nullptr);
    if (count > 0)
        takePolledDescriptors(sources, entries);
}

void RunLoop::takePolledDescriptors(const std::vector<Ref<RunLoopSource>>& sources, std::span<const pollfd> entries)
{
    for (size_t i = 0; i < sources.size(); ++i) {
        // An error or hang-up is news for the source too: it finds out when it reads.
        if (entries[i].revents)
            sources[i]->m_signalled.store(true, std::memory_order_release);
    }
    if (entries.size() > sources.size() && entries.back().revents) {
        uint64_t value = 0;
        [[maybe_unused]] ssize_t read = ::read(entries.back().fd, &value, sizeof value);
    }
}

void RunLoop::waitInSource(RunLoopSource& waiter, const std::vector<Ref<RunLoopSource>>& sources, double timeout)
{
    std::vector<pollfd>& entries = m_waitEntries;
    entries.clear();
    for (const Ref<RunLoopSource>& source : sources)
        entries.push_back({ source->descriptor(), POLLIN, 0 });
    entries.push_back({ m_wakeDescriptor.load(), POLLIN, 0 });
    waiter.m_waiter(timeout, entries);
    waiter.m_lookedByWait = true;
    takePolledDescriptors(sources, entries);
}

void RunLoop::joinEpollSetLocked(RunLoopSource& source)
{
    if (m_joinedSource == &source && m_joinedSet == source.descriptor())
        return;
    leaveEpollSetLocked();
    // Edge-triggered: every write reports once, so the wait need not empty the counter
    // (a system call per wake-up). Its count stays behind; a wait in poll() reads it.
    epoll_event event {};
    event.events = EPOLLIN | EPOLLET;
    event.data.u64 = kWakeEventData;
    if (::epoll_ctl(source.descriptor(), EPOLL_CTL_ADD, m_wakeDescriptor.load(), &event) != 0 && errno != EEXIST)
        return; // not an epoll set after all: its waits end only at its events or the timeout
    m_joinedSource = &source;
    m_joinedSet = source.descriptor();
}

void RunLoop::leaveEpollSetLocked()
{
    if (!m_joinedSource)
        return;
    ::epoll_ctl(m_joinedSet, EPOLL_CTL_DEL, m_wakeDescriptor.load(), nullptr);
    m_joinedSource = nullptr;
    m_joinedSet = -1;
}

void RunLoop::waitInEpollSet(RunLoopSource& source, double timeout)
{
    epoll_event events[kMaximumEpollEvents];
    int count = waitForEpollEvents(source.descriptor(), events, kMaximumEpollEvents, timeout);
    if (count < 0)
        return; // interrupted: the caller looks again
    RunLoopSource::ReadyEvent ready[kMaximumEpollEvents];
    size_t taken = 0;
    for (int i = 0; i < count; ++i) {
        // Our wake-up descriptor (edge-triggered) only ends the wait.
        if (events[i].data.u64 != kWakeEventData)
            ready[taken++] = { events[i].events, events[i].data.u64 };
    }
    source.handReadyEvents(ready, taken);
}

bool RunLoop::ensureWakeDescriptorLocked()
{
    if (m_wakeDescriptor.load() >= 0)
        return true;
    int descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor < 0)
        return false;
    m_wakeDescriptor.store(descriptor);
    return true;
}

void RunLoop::sleepOnWord(uint32_t seen, double timeout)
{
    static_assert(sizeof(m_sleepWord) == sizeof(uint32_t), "a futex word is 32 bits");
    timespec limit {};
    if (timeout > 0) {
        limit.tv_sec = time_t(timeout);
        limit.tv_nsec = long((timeout - double(limit.tv_sec)) * 1e9);
    }
    // Returns at once when the word moved already; an interruption or a spurious
    // return makes the caller look again.
    ::syscall(SYS_futex, &m_sleepWord, FUTEX_WAIT_PRIVATE, seen, timeout < 0 ? nullptr : &limit, nullptr, 0);
}

bool RunLoop::pass()
{
    // The wake-ups this pass holds go out once its sources have fired: what a source hands
    // over in one look (transfers that ended together) wakes its loop once, and that loop
    // does not wait for the idle blocks and releases that end this pass. Whatever those
    // hand over goes out last.
    HeldWakes heldWakes;
    ReleaseScope releaseScope;
    // Asked only of a loop with timers: the network thread's loop has none.
    double passTime = -kForever;
    double earliestTimer = kForever;
    std::vector<std::function<void()>> posted = std::move(m_spareBlocks);
    std::vector<std::pair<Ref<Timer>, double>> due;
    std::vector<Ref<RunLoopSource>> sources = std::move(m_spareSources);
    std::vector<Ref<Timer>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
        m_wakeHeld.store(false, std::memory_order_seq_cst);
        // The emptied buffer takes the next posts.
        posted.swap(m_posted);
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (!(*it)->isValid()) {
                dropped.push_back(std::move(*it));
                it = m_timers.erase(it);
                continue;
            }
            earliestTimer = std::min(earliestTimer, (*it)->fireDate());
            ++it;
        }
        std::erase_if(m_sources, [](const Ref<RunLoopSource>& s) { return !s->isValid(); });
        sources.assign(m_sources.begin(), m_sources.end());
    }
    if (earliestTimer < kForever) {
        // Read outside our lock (a manual clock's listeners take it); the due timers are
        // taken under it again, only when there are some.
        passTime = now();
        if (earliestTimer <= passTime + kDueTolerance) {
            std::lock_guard lock(m_mutex);
            for (const Ref<Timer>& timer : m_timers) {
                double date = timer->fireDate();
                if (timer->isValid() && date <= passTime + kDueTolerance)
                    due.emplace_back(timer, date);
            }
        }
    }
    // Descriptors are looked at in every pass, so that a busy loop still hears them; an
    // epoll set that the wait before this pass has just looked at is not asked again.
    std::vector<Ref<RunLoopSource>> watched;
    for (const Ref<RunLoopSource>& source : sources) {
        if (source->hasWaiter()) {
            if (!std::exchange(source->m_lookedByWait, false) && source->isValid() && source->waiterBusy())
                source->m_waiter(0, {});
            continue;
        }
        if (source->descriptor() < 0)
            continue;
        if (!source->descriptorIsEpollSet())
            watched.push_back(source);
        else if (!std::exchange(source->m_lookedByWait, false)) {
            waitInEpollSet(*source, 0);
            source->m_lookedByWait = false;
        }
    }
    if (!watched.empty())
        pollDescriptorSources(watched, 0);
    for (auto& timer : dropped)
        timer->dropCallback();
    dropped.clear();

    bool didWork = !posted.empty();
    for (auto& block : posted)
        block();
    posted.clear();
    if (posted.capacity() > m_spareBlocks.capacity())
        m_spareBlocks = std::move(posted);

    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a.second < b.second || (a.second == b.second && a.first->m_sequence < b.first->m_sequence);
    });
    for (auto& [timer, date] : due) {
        // Invalidated by an earlier callback, or already fired by a nested pass.
        if (!timer->isValid() || timer->fireDate() != date)
            continue;
        fireTimer(*timer, passTime);
        didWork = true;
    }

    for (auto& source : sources) {
        // Only a source with a date needs the time (the network's is signalled instead).
        const double date = source->fireDate();
        if (source->takeIfReady(date < kForever ? now() : -kForever)) {
            source->fire();
            didWork = true;
        }
    }
    heldWakes.send();

    if (runIdleBlocksIfIdle())
        didWork = true;
    sources.clear();
    if (sources.capacity() > m_spareSources.capacity())
        m_spareSources = std::move(sources);
    return didWork;
}

void RunLoop::fireTimer(Timer& timer, double passTime)
{
    Ref<Timer> protect { timer };
    if (timer.repeats())
        timer.rearm(passTime);
    timer.fire();
    if (!timer.repeats())
        timer.invalidate();
    if (!timer.isValid())
        timer.dropCallback();
}

bool RunLoop::runIdleBlocksIfIdle()
{
    // Most passes have none: neither the clock nor our lock is asked then. One added
    // meanwhile by another thread wakes the loop for a later pass.
    if (!m_hasIdleBlocks.load(std::memory_order_acquire))
        return false;
    const double time = now();
    std::vector<std::function<void()>> idle;
    {
        std::lock_guard lock(m_mutex);
        if (m_idleBlocks.empty() || nextEventDateLocked(false) <= time + kDueTolerance)
            return false;
        idle.swap(m_idleBlocks);
        m_hasIdleBlocks.store(false, std::memory_order_release);
    }
    for (auto& block : idle)
        block();
    return true;
}

double RunLoop::nextEventDateLocked(bool countIdleBlocks) const
{
    constexpr double kNow = -std::numeric_limits<double>::infinity();
    if (m_wakePending || !m_posted.empty() || m_stopRequested.load(std::memory_order_acquire))
        return kNow;
    if (countIdleBlocks && !m_idleBlocks.empty())
        return kNow;
    double next = kForever;
    for (const auto& timer : m_timers) {
        if (timer->isValid())
            next = std::min(next, timer->fireDate());
    }
    for (const auto& source : m_sources) {
        if (!source->isValid())
            continue;
        if (source->isSignalled())
            return kNow;
        next = std::min(next, source->fireDate());
    }
    return next;
}

void RunLoop::waitUntilReady(double limit)
{
    HeldWakes::releaseThisThreads();
    // Somebody else moves a manual clock; hear about it. Taking our lock before notifying
    // means a waiter that just read the old time is already waiting, so no wake-up is lost.
    // The clock may be destroyed while we wait (a test's clock replaced under the network
    // thread): it then wakes us with isClockGone() set, and we return without reading it
    // again; the next pass reads Clock::shared() afresh. The shared clock is read and
    // listened to in one step, so that it cannot go in between.
    auto wake = [this] {
        {
            std::lock_guard lock(m_mutex);
        }
        notifyWaiter();
    };
    ManualClock::AdvanceListener listener;
    ManualClock* manual = nullptr;
    // Asked of the shared clock only while it cannot go: another thread may destroy it
    // as soon as sharedListening returns (the listener then says so).
    Clock& clock = m_clock ? this->clock() : ManualClock::sharedListening(wake, listener, manual);
    if (m_clock) {
        manual = clock.asManual();
        if (manual)
            listener = manual->addAdvanceListener(wake);
    }

    if (manual && drivesVirtualTime()) {
        double target;
        {
            std::lock_guard lock(m_mutex);
            target = std::min(nextEventDateLocked(true), limit);
        }
        // A timer a rounding error before the deadline lands on the deadline itself, so a
        // run ends exactly where it was asked to.
        if (limit - target <= kDueTolerance)
            target = limit;
        if (target <= manual->now())
            return;
        if (m_virtualTimeHold && m_virtualTimeHold()) {
            // Time stands still: sleep until another thread hands work over, or a moment.
            constexpr double kHoldRecheckSeconds = 0.001;
            uint32_t seen = 0;
            {
                std::lock_guard lock(m_mutex);
                if (nextEventDateLocked(true) <= manual->now() + kDueTolerance)
                    return;
                seen = m_sleepWord.load(std::memory_order_seq_cst);
                m_waitingIn.store(kWaitingOnWord, std::memory_order_seq_cst);
            }
            sleepOnWord(seen, kHoldRecheckSeconds);
            {
                std::lock_guard lock(m_mutex);
                m_waitingIn.store(kNotWaiting, std::memory_order_seq_cst);
            }
            return;
        }
        if (std::isfinite(target)) {
            // Virtual time: nothing can happen before `target` except a post from another
            // thread, and a post carries no time, so jump.
            manual->advanceTo(target);
            return;
        }
        // Nothing scheduled at all: only another thread can give us work.
    }

    {
        // Long sleeps are cut into slices so that a far-off date cannot overflow the wait.
        constexpr double kLongestWait = 3600.0;
        std::unique_lock lock(m_mutex);
        while (true) {
            if (listener.isClockGone())
                break;
            // The clock is read only for a finite date: with something ready, or nothing
            // scheduled and no limit, the time does not matter.
            double target = std::min(nextEventDateLocked(true), limit);
            if (target == -kForever)
                break;
            double time = std::isfinite(target) ? clock.now() : 0.0;
            if (target <= time + kDueTolerance)
                break;
            std::vector<Ref<RunLoopSource>>& watched = m_waitSources;
            watched.clear();
            Ref<RunLoopSource> waiter;
            bool hasWaitingSource = false;
            for (const Ref<RunLoopSource>& source : m_sources) {
                if (!source->isValid())
                    continue;
                if (source->hasWaiter()) {
                    QV_ASSERT(!hasWaitingSource, "a run loop has one source that does its waiting");
                    hasWaitingSource = true;
                    // One with nothing to wait for leaves the loop to sleep its own way.
                    if (source->waiterBusy())
                        waiter = source;
                } else if (source->descriptor() >= 0) {
                    watched.push_back(source);
                }
            }
            double timeout = manual || !std::isfinite(target) ? -1.0 : std::min(target - time, kLongestWait);
            if (waiter) {
                // The source waits for us, our descriptors and wake-up with it.
                leaveEpollSetLocked();
                m_waitingIn.store(kWaitingOnDescriptor, std::memory_order_seq_cst);
                lock.unlock();
                waitInSource(*waiter, watched, timeout);
                lock.lock();
                m_waitingIn.store(kNotWaiting, std::memory_order_seq_cst);
                watched.clear();
            } else if (!watched.empty()) {
                const bool inEpollSet = watched.size() == 1 && watched.front()->descriptorIsEpollSet();
                if (inEpollSet)
                    joinEpollSetLocked(*watched.front());
                else
                    leaveEpollSetLocked();
                m_waitingIn.store(kWaitingOnDescriptor, std::memory_order_seq_cst);
                lock.unlock();
                if (inEpollSet)
                    waitInEpollSet(*watched.front(), timeout);
                else
                    pollDescriptorSources(watched, timeout);
                lock.lock();
                m_waitingIn.store(kNotWaiting, std::memory_order_seq_cst);
                watched.clear();
            } else if (!m_sleepOnCondition) {
                // A hand-over from another thread is then one wake-up call, with nothing
                // for us to read back, and our lock is not left marked contended by a
                // wait on the condition (which costs every later unlock a futex wake).
                const uint32_t seen = m_sleepWord.load(std::memory_order_seq_cst);
                m_waitingIn.store(kWaitingOnWord, std::memory_order_seq_cst);
                lock.unlock();
                sleepOnWord(seen, timeout);
                lock.lock();
                m_waitingIn.store(kNotWaiting, std::memory_order_seq_cst);
            } else if (timeout < 0) {
                m_condition.wait(lock);
            } else {
                m_condition.wait_for(lock, std::chrono::duration<double>(timeout));
            }
        }
    }
    // Removed outside our lock: the clock calls listeners under its lock, which then take ours.
    listener.remove();
}

// Deferred release

void RunLoop::releaseLater(Ref<Object> object)
{
    if (!object)
        return;
    if (t_releaseScopes.empty()) {
        if (!t_orphanReleasesGone)
            t_orphans.objects.push_back(std::move(object));
    } else
        t_releaseScopes.back()->push_back(std::move(object));
}

RunLoop::ReleaseScope::ReleaseScope()
{
    t_releaseScopes.push_back(&m_objects);
}

RunLoop::ReleaseScope::~ReleaseScope()
{
    t_releaseScopes.pop_back();
    releaseAll(m_objects);
    if (t_releaseScopes.empty()) {
        while (!t_orphans.objects.empty())
            releaseAll(t_orphans.objects);
    }
}

// Tests

void RunLoop::reset()
{
    std::vector<Ref<Timer>> timers;
    std::vector<Ref<RunLoopSource>> sources;
    std::vector<std::function<void()>> posted;
    std::vector<std::function<void()>> idle;
    {
        std::lock_guard lock(m_mutex);
        timers.swap(m_timers);
        sources.swap(m_sources);
        posted.swap(m_posted);
        idle.swap(m_idleBlocks);
        m_hasIdleBlocks.store(false, std::memory_order_release);
        leaveEpollSetLocked();
        m_wakePending = false;
        m_wakeHeld.store(false, std::memory_order_seq_cst);
        m_stopRequested.store(false, std::memory_order_release);
    }
    for (auto& timer : timers)
        timer->invalidate();
    for (auto& source : sources)
        source->detach();
    // Blocks and timers are destroyed here, outside the lock: their captures may post.
}

void RunLoop::sleepOnConditionForTesting()
{
    std::lock_guard lock(m_mutex);
    m_sleepOnCondition = true;
}

std::string RunLoop::description() const
{
    std::lock_guard lock(m_mutex);
    return stringWithFormat("<RunLoop %p%s timers=%zu sources=%zu posted=%zu>", static_cast<const void*>(this),
        this == &main() ? " main" : "", m_timers.size(), m_sources.size(), m_posted.size());
}

} // namespace platform
