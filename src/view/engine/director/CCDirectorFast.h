#pragma once

// Frames as fast as the main run loop turns: every pass of the main loop handles what
// is ready and then draws one frame, so input, timers and network replies still run
// between frames. While paused a frame waits a quarter second first. The loop is the
// main run loop itself rather than a loop nested inside it, so stopping that run loop
// (or a test's virtual time) keeps working.

#include "view/engine/director/CCDirectorIOS.h"

class CCDirectorFast : public CCDirectorIOS {
public:
    // The shared director, made as a main-loop director when there is none.
    static CCDirector* sharedDirector();
    CCDirectorFast();
    ~CCDirectorFast() override;

    void startAnimation() override;
    void stopAnimation() override;
    // The frame rate is the run loop's: the interval is kept as it was.
    void setAnimationInterval(double interval) override;
    // One turn of the loop: waits out a pause, draws, and asks for the next turn.
    void mainLoop();

    bool isRunning() const { return m_isRunning; }

private:
    void drawAndContinue(uint64_t generation);
    void scheduleTurn(uint64_t generation);

    bool m_isRunning = false;
    // A stop and a new start must not leave two chains of turns running.
    uint64_t m_generation = 0;
};
