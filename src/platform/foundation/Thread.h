#pragma once

// A named thread with its own run loop ("Network", a worker of the self-check, ...).
// Its owner keeps it alive while it runs; destroying a running Thread stops and joins it.
//
//   Ref<Thread> network = makeRef<Thread>("Network");
//   network->start();                       // runs its loop until stop()
//   network->perform([] { ... });           // runs on that thread, in its loop's next pass
//   network->stop(); network->join();

#include "platform/foundation/MainThread.h"
#include "platform/foundation/Object.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class RunLoop;

class Thread final : public Object {
public:
    explicit Thread(std::string name);
    ~Thread() override;

    const std::string& name() const { return m_name; }
    // Its loop exists from construction, so work can be posted before the thread starts.
    // It does not drive a manual clock (see RunLoop::setDrivesVirtualTime).
    RunLoop& runLoop() const { return *m_runLoop; }

    // Starts the thread running its run loop until stop().
    void start();
    // Starts the thread running `body`; RunLoop::current() there is this thread's loop,
    // which the body may run (for example in slices until isCancelled()).
    void start(std::function<void()> body);

    // Any thread: runs the block on this thread, in its loop's next pass.
    void perform(std::function<void()> block);
    // Runs the block on this thread and waits for it (at once when called from it).
    void performAndWait(std::function<void()> block);

    // Any thread: marks the thread cancelled and stops its run loop.
    void stop();
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Waits until the thread has finished; a no-op when it was never started or already joined.
    void join();
    bool isExecuting() const { return m_executing.load(std::memory_order_acquire); }
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }

    // The Thread running the caller; null on threads not started through this class.
    static Thread* current();

    std::string description() const override;

private:
    void launch(std::function<void()> body);

    std::string m_name;
    Ref<RunLoop> m_runLoop;
    std::thread m_thread;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_executing { false };
    std::atomic<bool> m_finished { false };
};

} // namespace platform
