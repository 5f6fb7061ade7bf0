/*
 * Drives frames from a platform display link, whose callback runs mainLoop and so draws one scene
 * frame. Starting creates the link and stopping invalidates it, so displayLink_ is set just while
 * frames run.
 */
#include "engine/CCDirectorDisplayLink.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/DisplayLink.h"

#include <cmath>

CCDirector* CCDirectorDisplayLink::sharedDirector()
{
    if (!currentDirector())
        setSharedDirector(makeRef<CCDirectorDisplayLink>());
    return currentDirector();
}

CCDirectorDisplayLink::CCDirectorDisplayLink() = default;

CCDirectorDisplayLink::~CCDirectorDisplayLink()
{
    if (displayLink_)
        displayLink_->invalidate();
}

void CCDirectorDisplayLink::startAnimation()
{
    QV_ASSERT(!displayLink_, "displayLink must be nil. Calling startAnimation twice?");
    // Time spent stopped must not count in the first frame's delta.
    lastUpdate_ = platform::Clock::shared().now();
    // A small epsilon keeps 1/60 * 60 from flooring to 0.
    auto frameInterval = int32_t(std::floor(animationInterval_ * 60 + 1e-9));
    // A strong reference here would form a cycle through the link and keep the destructor from
    // running.
    Weak<CCDirectorDisplayLink> weakSelf { *this };
    displayLink_ = platform::DisplayLink::displayLinkWithCallback([weakSelf](platform::DisplayLink& link) {
        if (Ref<CCDirectorDisplayLink> director = weakSelf.lock())
            director->mainLoop(link);
    });
    // Counted in display refreshes: 1/60 s gives 1, and the 0.25 s used while paused gives 15.
    displayLink_->setFrameInterval(frameInterval);
    displayLink_->addToRunLoop(platform::RunLoop::current());
}

void CCDirectorDisplayLink::stopAnimation()
{
    if (Ref<platform::DisplayLink> link = std::move(displayLink_))
        link->invalidate();
}

void CCDirectorDisplayLink::setAnimationInterval(double interval)
{
    animationInterval_ = interval;
    if (displayLink_) {
        // The refresh count is worked out only at start, so a running link has to be rebuilt.
        stopAnimation();
        startAnimation();
    }
}

void CCDirectorDisplayLink::mainLoop(platform::DisplayLink&)
{
    drawScene();
}
