/*
 * Drives the director from a repeating run-loop timer, each tick drawing one scene. The timer
 * exists only between startAnimation and stopAnimation, and a new interval reaches a running timer
 * by stopping and starting it again.
 */
#include "engine/CCDirectorTimer.h"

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
    if (animationTimer_)
        animationTimer_->invalidate();
}

void CCDirectorTimer::startAnimation()
{
    QV_ASSERT(!animationTimer_, "animationTimer must be nil. Calling startAnimation twice?");
    lastUpdate_ = platform::Clock::shared().now();
    animationTimer_
        = platform::RunLoop::current().scheduleRepeating(animationInterval_, *this, &CCDirectorTimer::mainLoop);
}

void CCDirectorTimer::stopAnimation()
{
    // Moving the member out empties it before invalidate runs, so a second stop does nothing and
    // startAnimation's assert holds afterwards.
    if (Ref<platform::Timer> timer = std::move(animationTimer_))
        timer->invalidate();
}

void CCDirectorTimer::setAnimationInterval(double interval)
{
    animationInterval_ = interval;
    if (animationTimer_) {
        stopAnimation();
        startAnimation();
    }
}

void CCDirectorTimer::mainLoop()
{
    drawScene();
}
