/*
 * Paces frames from a separate thread while drawing them on the main run loop. The thread posts a
 * request and waits for finishFrame, so a run has at most one request outstanding. Each start
 * makes a new FrameRequests record, and comparing it with m_requests tells a current request from
 * one left by an earlier run. A request has to end in finishFrame even when nothing is drawn, or
 * the thread waits until it is cancelled.
 */
#include "view/engine/director/CCDirectorFastThreaded.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <condition_variable>
#include <mutex>

// What the frame thread and the main thread share; each side holds it, so it outlives
// whichever goes first.
struct CCDirectorFastThreaded::FrameRequests {
    std::mutex mutex;
    std::condition_variable answered;
    bool pending = false; // a frame was asked for and is not drawn yet
    bool cancelled = false;

    void finishFrame()
    {
        {
            // The flag changes under the mutex so the frame thread cannot miss it between testing
            // and sleeping.
            std::lock_guard lock(mutex);
            pending = false;
        }
        answered.notify_all();
    }
};

CCDirector* CCDirectorFastThreaded::sharedDirector()
{
    if (!currentDirector())
        setSharedDirector(makeRef<CCDirectorFastThreaded>());
    return currentDirector();
}

CCDirectorFastThreaded::CCDirectorFastThreaded() = default;

CCDirectorFastThreaded::~CCDirectorFastThreaded()
{
    stopAnimation();
}

void CCDirectorFastThreaded::startAnimation()
{
    QV_ASSERT(!m_isRunning, "isRunning must be NO. Calling startAnimation twice?");
    m_lastUpdate = platform::Clock::shared().now();
    m_isRunning = true;

    auto requests = std::make_shared<FrameRequests>();
    m_requests = requests;
    Weak<CCDirectorFastThreaded> weakSelf { *this };
    m_thread = makeRef<platform::Thread>("Frames");
    m_thread->start([requests, weakSelf] {
        std::unique_lock lock(requests->mutex);
        while (!requests->cancelled) {
            requests->pending = true;
            lock.unlock();
            platform::RunLoop::main().perform([requests, weakSelf] {
                Ref<CCDirectorFastThreaded> director = weakSelf.lock();
                if (director && director->m_requests == requests)
                    director->mainLoop();
                else
                    requests->finishFrame();
            });
            lock.lock();
            // If the main thread answered before the lock was retaken, pending is already false
            // and the wait returns at once.
            requests->answered.wait(lock, [&] { return !requests->pending || requests->cancelled; });
        }
    });
}

void CCDirectorFastThreaded::mainLoop()
{
    // drawScene may call stopAnimation, which empties m_requests; this copy still lets the request
    // be answered.
    std::shared_ptr<FrameRequests> requests = m_requests;
    if (!requests)
        return;
    if (!m_isRunning) {
        requests->finishFrame();
        return;
    }
    if (!m_isPaused) {
        drawScene();
        requests->finishFrame();
        return;
    }
    Weak<CCDirectorFastThreaded> weakSelf { *this };
    platform::RunLoop::main().performAfterDelay(kPausedFrameDelay, [requests, weakSelf] {
        Ref<CCDirectorFastThreaded> director = weakSelf.lock();
        if (director && director->m_isRunning && director->m_requests == requests)
            director->drawScene();
        requests->finishFrame();
    });
}

void CCDirectorFastThreaded::stopAnimation()
{
    m_isRunning = false;
    // Both members are emptied first, so a second call, such as the destructor's after an explicit
    // stop, does nothing.
    std::shared_ptr<FrameRequests> requests = std::move(m_requests);
    Ref<platform::Thread> thread = std::move(m_thread);
    if (requests) {
        {
            std::lock_guard lock(requests->mutex);
            requests->cancelled = true;
        }
        requests->answered.notify_all();
    }
    if (thread) {
        thread->stop();
        // Joining must follow the cancellation: on the main thread, which answers the requests, it
        // would otherwise block a thread still waiting for its frame.
        thread->join();
    }
}

void CCDirectorFastThreaded::setAnimationInterval(double)
{
    LLOG_INFO(LogGroup::Director, "FastDirector doesn't support setAnimationInterval, yet");
}
