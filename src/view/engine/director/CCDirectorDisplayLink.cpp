/*
 * Draws frames from a display link whose callback runs mainLoop. A non-null m_displayLink is the
 * running state, and the interval reaches the link only in startAnimation, so changing it on a
 * running director means a stop and a new start.
 */
#include "view/engine/director/CCDirectorDisplayLink.h"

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
    if (m_displayLink)
        m_displayLink->invalidate();
}

void CCDirectorDisplayLink::startAnimation()
{
    QV_ASSERT(!m_displayLink, "displayLink must be nil. Calling startAnimation twice?");
    m_lastUpdate = platform::Clock::shared().now();
    // A small epsilon keeps 1/60 * 60 from flooring to 0.
    auto frameInterval = int32_t(std::floor(m_animationInterval * 60 + 1e-9));
    // The director owns the link and the link its callback, so a strong reference here would keep
    // both alive forever.
    Weak<CCDirectorDisplayLink> weakSelf { *this };
    m_displayLink = platform::DisplayLink::displayLinkWithCallback([weakSelf](platform::DisplayLink& link) {
        if (Ref<CCDirectorDisplayLink> director = weakSelf.lock())
            director->mainLoop(link);
    });
    // An interval of 1/60 gives 1, and the paused 0.25 gives 15.
    m_displayLink->setFrameInterval(frameInterval);
    m_displayLink->addToRunLoop(platform::RunLoop::current());
}

void CCDirectorDisplayLink::stopAnimation()
{
    // Moving the link out leaves the member null, which startAnimation asserts on a restart.
    if (Ref<platform::DisplayLink> link = std::move(m_displayLink))
        link->invalidate();
}

void CCDirectorDisplayLink::setAnimationInterval(double interval)
{
    m_animationInterval = interval;
    if (m_displayLink) {
        stopAnimation();
        startAnimation();
    }
}

void CCDirectorDisplayLink::mainLoop(platform::DisplayLink&)
{
    drawScene();
}
