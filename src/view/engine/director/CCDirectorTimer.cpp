/*
 * Drives the director's frames from a repeating timer on the current run loop. startAnimation
 * schedules mainLoop, each tick draws one scene, and stopAnimation cancels the timer.
 * m_animationTimer is set only while animating, and startAnimation asserts that it is empty.
 */
#include "view/engine/director/CCDirectorTimer.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

CCDirector* CCDirectorTimer::sharedDirector()
{
    if (!currentDirector())
        setSharedDirector(makeRef<CCDirectorTimer>());
    return currentDirector();
}

CCDirectorTimer::CCDirectorTimer() = default;

CCDirectorTimer::~CCDirectorTimer()
{
    if (m_animationTimer)
        m_animationTimer->invalidate();
}

void CCDirectorTimer::startAnimation()
{
    QV_ASSERT(!m_animationTimer, "animationTimer must be nil. Calling startAnimation twice?");
    m_lastUpdate = platform::Clock::shared().now();
    m_animationTimer
        = platform::RunLoop::current().scheduleRepeating(m_animationInterval, *this, &CCDirectorTimer::mainLoop);
}

void CCDirectorTimer::stopAnimation()
{
    // Moving the timer out empties the member, so a later startAnimation passes its assertion;
    // with no timer this does nothing.
    if (Ref<platform::Timer> timer = std::move(m_animationTimer))
        timer->invalidate();
}

void CCDirectorTimer::setAnimationInterval(double interval)
{
    m_animationInterval = interval;
    // The interval is handed over at scheduling, so a running timer must be replaced; a stopped
    // one stays stopped.
    if (m_animationTimer) {
        stopAnimation();
        startAnimation();
    }
}

void CCDirectorTimer::mainLoop()
{
    drawScene();
}
