/*
 * Draws frames in a chain of blocks on the main run loop, each queueing the next after its frame.
 * Stopping only clears a flag, so a queued block may still arrive; it then checks the flag and its
 * generation and does nothing if stale. Intervals are ignored, so a paused director delays its
 * frames instead.
 */
#include "view/engine/director/CCDirectorFast.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"

CCDirector* CCDirectorFast::sharedDirector()
{
    if (!currentDirector())
        setSharedDirector(makeRef<CCDirectorFast>());
    return currentDirector();
}

CCDirectorFast::CCDirectorFast() = default;

CCDirectorFast::~CCDirectorFast() = default;

void CCDirectorFast::startAnimation()
{
    QV_ASSERT(!m_isRunning, "isRunning must be NO. Calling startAnimation twice?");
    m_lastUpdate = platform::Clock::shared().now();
    m_isRunning = true;
    // If a stop and a start happen before a queued block runs, that block still carries 1 while
    // the counter is 2, so only the new chain goes on.
    scheduleTurn(++m_generation);
}

void CCDirectorFast::stopAnimation()
{
    m_isRunning = false;
}

void CCDirectorFast::setAnimationInterval(double)
{
    LLOG_INFO(LogGroup::Director, "FastDirectory doesn't support setAnimationInterval, yet");
}

void CCDirectorFast::scheduleTurn(uint64_t generation)
{
    // Each turn is a block of its own, so everything ready runs in the passes between frames.
    Weak<CCDirectorFast> weakSelf { *this };
    platform::RunLoop::main().perform([weakSelf, generation] {
        Ref<CCDirectorFast> director = weakSelf.lock();
        if (director && director->m_isRunning && director->m_generation == generation)
            director->mainLoop();
    });
}

void CCDirectorFast::mainLoop()
{
    if (!m_isRunning)
        return;
    uint64_t generation = m_generation;
    if (!m_isPaused) {
        drawAndContinue(generation);
        return;
    }
    // Paused: the main thread is not put to sleep; the frame simply comes later.
    Weak<CCDirectorFast> weakSelf { *this };
    platform::RunLoop::main().performAfterDelay(kPausedFrameDelay, [weakSelf, generation] {
        Ref<CCDirectorFast> director = weakSelf.lock();
        if (director && director->m_isRunning && director->m_generation == generation)
            director->drawAndContinue(generation);
    });
}

void CCDirectorFast::drawAndContinue(uint64_t generation)
{
    drawScene();
    // drawScene may have stopped or restarted the animation, so both conditions are tested again
    // before another turn is queued.
    if (m_isRunning && m_generation == generation)
        scheduleTurn(generation);
}
