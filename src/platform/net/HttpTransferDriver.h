#pragma once

// Drives every HTTP transfer of one thread through libcurl's multi interface,
// inside that thread's run loop. The driver is a run-loop source: a small
// watcher thread waits on the transfers' sockets and on libcurl's timer and
// signals the source, and the loop's pass then lets libcurl read and write. So
// every libcurl call, and every transfer callback, happens on the run loop's own
// thread, between its other work, and the loop still turns for posted blocks.
// While transfers run, the watcher also wakes the loop four times a second to
// end the ones that have stalled.

#include "platform/foundation/Object.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class HttpTransfer;
class RunLoop;
class RunLoopSource;

class HttpTransferDriver final : public Object {
public:
    // The driver of the calling thread's run loop, made on first use; it lives
    // until the thread ends.
    static HttpTransferDriver& current();

    explicit HttpTransferDriver(RunLoop& loop);
    ~HttpTransferDriver() override;

    size_t activeTransferCount() const { return m_transfers.size(); }
    RunLoop& runLoop() const { return *m_loop; }

private:
    friend class HttpTransfer;

    // Called by HttpTransfer on the driving thread. add() answers a libcurl multi code.
    int add(HttpTransfer& transfer);
    void remove(HttpTransfer& transfer);
    bool insideLibrary() const { return m_insideLibrary > 0; }

    void fire();
    void takeCompletions();
    void failStalledTransfers();
    void socketAction(int socket, int events);
    void watch(int socket, int what);
    void setTimer(long milliseconds);
    void watcherMain();
    void ensureSourceAttached();
    static int socketCallback(void* easy, int socket, int what, void* self, void* socketData);
    static int timerCallback(void* multi, long milliseconds, void* self);

    Ref<RunLoop> m_loop;
    Ref<RunLoopSource> m_source;
    void* m_multi = nullptr; // CURLM*
    std::map<void*, Ref<HttpTransfer>> m_transfers; // by easy handle
    std::map<int, int> m_watched; // socket -> libcurl's wish (CURL_POLL_*)
    int m_insideLibrary = 0;
    bool m_sourceAttached = false;

    // Shared with the watcher thread, under m_lock
    std::mutex m_lock;
    std::vector<std::pair<int, uint32_t>> m_ready; // socket, epoll events
    double m_timerDeadline = -1; // RealClock seconds; < 0: none
    bool m_timerDue = false;
    bool m_stopping = false;
    bool m_hasTransfers = false; // the watcher then wakes the loop regularly to look for stalls

    int m_epoll = -1;
    int m_wakeup = -1; // eventfd: the timer changed, or stop
    std::thread m_watcher;
};

} // namespace platform
