#pragma once

// Drives every HTTP transfer of one thread through libcurl's multi interface,
// inside that thread's run loop. The driver is a run-loop source over one epoll
// descriptor that holds the transfers' sockets and two timer descriptors (libcurl's
// timer, and a tick four times a second while transfers run, to end the ones that
// have stalled). A socket's interest and the timers are set only when they change:
// the tick stops at its first turn without transfers, a library timer no longer
// wanted is left to run out, and one armed for an earlier moment than the library
// wants is set again only when it runs out. The loop itself sleeps in that set and hands the driver what it
// found there, so a ready socket wakes the loop thread directly and the set is asked
// once a turn. Every libcurl call, and every transfer callback, happens on the
// run loop's own thread, between its other work, and the loop still turns for
// posted blocks.

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoopSource.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace platform {

class HttpTransfer;
class RunLoop;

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
    // The library's count of transfers still running.
    int socketAction(int socket, int events);
    void watch(int socket, int what, bool added);
    void setTimer(long milliseconds);
    void setStallTick(bool running);
    void ensureSourceAttached();
    static int socketCallback(void* easy, int socket, int what, void* self, void* socketData);
    static int timerCallback(void* multi, long milliseconds, void* self);

    Ref<RunLoop> m_loop;
    Ref<RunLoopSource> m_source;
    void* m_multi = nullptr; // CURLM*
    std::map<void*, Ref<HttpTransfer>> m_transfers; // by easy handle
    std::map<int, int> m_watched; // socket -> libcurl's wish (CURL_POLL_*)
    int m_insideLibrary = 0;
    bool m_timerDue = false; // libcurl asked to be called at once
    bool m_adding = false; // inside add(), which calls the library at once itself
    bool m_stallTicking = false;
    bool m_libraryTimerWanted = false; // the library's timer is armed for a moment it still wants
    int64_t m_libraryTimerArmedAt = -1; // the moment it is armed for (real clock, ms); -1 when not armed
    int64_t m_libraryTimerDueAt = -1; // the moment the library wants (real clock, ms), while wanted

    std::vector<RunLoopSource::ReadyEvent> m_spareEvents; // fire()'s buffer between turns
    int m_epoll = -1;
    int m_libraryTimer = -1; // timerfd: libcurl's timer
    int m_stallTimer = -1; // timerfd: the stall tick
};

} // namespace platform
