#pragma once

// Frames driven by the display's refresh: one drawScene every
// floor(animationInterval * 60) refreshes, on the run loop that started it.

#include "view/engine/director/CCDirectorIOS.h"

namespace platform {
class DisplayLink;
}

class CCDirectorDisplayLink : public CCDirectorIOS {
public:
    // The shared director, made as a display-link director when there is none.
    static CCDirector* sharedDirector();
    CCDirectorDisplayLink();
    ~CCDirectorDisplayLink() override;

    void startAnimation() override;
    void stopAnimation() override;
    void setAnimationInterval(double interval) override;
    void mainLoop(platform::DisplayLink& sender);

    platform::DisplayLink* displayLink() const { return m_displayLink.get(); }

private:
    Ref<platform::DisplayLink> m_displayLink;
};
