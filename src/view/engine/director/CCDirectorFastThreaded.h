#pragma once

// Frames asked for by a thread of their own: the thread asks the main run loop for a
// frame and waits until it has been drawn, then asks again, so frames come as fast as
// the main thread draws them. Every frame is drawn on the main thread; the thread
// touches no director state, only the request it shares with the main thread under
// a lock. While the director is paused the main thread holds each frame back a
// quarter second (virtual time in tests). stopAnimation ends the thread: it never
// waits on the main thread while that one joins it.

#include "view/engine/director/CCDirectorIOS.h"

#include <memory>

namespace platform {
class Thread;
}

class CCDirectorFastThreaded : public CCDirectorIOS {
public:
    // The shared director, made as a threaded director when there is none.
    static CCDirector* sharedDirector();
    CCDirectorFastThreaded();
    ~CCDirectorFastThreaded() override;

    void startAnimation() override;
    void stopAnimation() override;
    // The frame rate is the main thread's: the interval is kept as it was.
    void setAnimationInterval(double interval) override;
    // The frame the thread asked for (main thread).
    void mainLoop();

    bool isRunning() const { return m_isRunning; }

    struct FrameRequests;

private:
    bool m_isRunning = false; // main thread only
    std::shared_ptr<FrameRequests> m_requests;
    Ref<platform::Thread> m_thread;
};
