/*
 * Runs a named thread with a run loop of its own, made in the constructor so that blocks can be
 * handed to it before the thread starts. Both start() forms go through launch(), which makes the
 * thread and its loop current, runs the body and then records the end. A thread starts once;
 * stop() only asks it to end, while join() waits.
 */
#include "platform/foundation/Thread.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"

#include <pthread.h>

namespace platform {
namespace {

thread_local Thread* t_currentThread = nullptr;

} // namespace

Thread::Thread(std::string name)
    : m_name(std::move(name))
    , m_runLoop(makeRef<RunLoop>())
{
    m_runLoop->setDrivesVirtualTime(false);
}

Thread::~Thread()
{
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // The thread dropped the last reference to itself; it cannot wait for itself.
        m_thread.detach();
        return;
    }
    // Asked to stop first, or the loop of a plain start() would keep join() waiting. A custom body
    // must return by itself: the destructor blocks until it does.
    stop();
    m_thread.join();
}

void Thread::start()
{
    launch([this] {
        while (!isCancelled())
            m_runLoop->run();
    });
}

void Thread::start(std::function<void()> body)
{
    QV_ASSERT(body, "thread \"%s\" started without a body", m_name);
    launch(std::move(body));
}

void Thread::launch(std::function<void()> body)
{
    QV_ASSERT(!m_thread.joinable() && !isFinished(), "thread \"%s\" started twice", m_name);
    // Set before the thread exists, so a performAndWait() straight after start() passes its check.
    m_executing.store(true, std::memory_order_release);
    m_thread = std::thread([this, body = std::move(body)] {
        // The kernel keeps 15 characters of a thread name.
        ::pthread_setname_np(::pthread_self(), m_name.substr(0, 15).c_str());
        t_currentThread = this;
        RunLoop::adoptAsCurrent(m_runLoop);
        {
            RunLoop::ReleaseScope releaseScope;
            body();
        }
        // Cleared only after the release scope has closed, so what it lets go still finds this
        // thread and its loop current.
        RunLoop::adoptAsCurrent({});
        t_currentThread = nullptr;
        m_executing.store(false, std::memory_order_release);
        m_finished.store(true, std::memory_order_release);
    });
}

void Thread::perform(std::function<void()> block)
{
    m_runLoop->perform(std::move(block));
}

void Thread::performAndWait(std::function<void()> block)
{
    QV_ASSERT(
        current() == this || isExecuting(), "thread \"%s\" is not running; nothing would perform the block", m_name);
    m_runLoop->performAndWait(std::move(block));
}

void Thread::stop()
{
    // The flag goes first: once run() returns, the loop in start() tests it and must not run
    // again.
    m_cancelled.store(true, std::memory_order_release);
    m_runLoop->stop();
}

void Thread::join()
{
    if (!m_thread.joinable())
        return;
    QV_ASSERT(m_thread.get_id() != std::this_thread::get_id(), "thread \"%s\" cannot join itself", m_name);
    m_thread.join();
}

Thread* Thread::current()
{
    return t_currentThread;
}

std::string Thread::description() const
{
    return stringWithFormat("<Thread %p \"%s\"%s>", static_cast<const void*>(this), m_name,
        isExecuting()      ? " executing"
            : isFinished() ? " finished"
                           : "");
}

} // namespace platform
