#pragma once

// Frames driven by a repeating run-loop timer every animation interval.

#include "view/engine/director/CCDirectorIOS.h"

namespace platform {
class Timer;
}

class CCDirectorTimer : public CCDirectorIOS {
public:
    // The shared director, made as a timer director when there is none.
    static CCDirector* sharedDirector();
    CCDirectorTimer();
    ~CCDirectorTimer() override;

    void startAnimation() override;
    void stopAnimation() override;
    void setAnimationInterval(double interval) override;
    void mainLoop();

private:
    Ref<platform::Timer> m_animationTimer;
};
