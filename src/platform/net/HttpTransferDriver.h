#pragma once

// Drives every HTTP transfer of one thread through libcurl's multi interface,
// inside that thread's run loop. The driver is a run-loop source that does the
// loop's waiting while transfers run: the loop sleeps in libcurl's own wait, which watches the
// transfers' sockets and ends at the library's next time-out, with the loop's
// descriptors (its wake-up among them) added, and at the next look for stalled
// transfers (four times a second while transfers run); with none running the loop
// sleeps as any loop does. After a wait, or in a turn of the loop that did not wait,
// the driver lets the library move its transfers on.
// Every libcurl call, and every transfer callback, happens on the run loop's own
// thread, between its other work, and the loop still turns for posted blocks.

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoopSource.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <poll.h>
#include <span>
#include <vector>

struct curl_waitfd;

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
    // The loop's wait (see RunLoopSource::Waiter).
    void wait(double timeout, std::span<pollfd> descriptors);
    void takeCompletions();
    void failStalledTransfers();
    // The library's count of transfers still running.
    int perform();
    // Tells the loop whether the library has anything to wait for.
    void noteTransferCount();
    void ensureSourceAttached();

    Ref<RunLoop> m_loop;
    Ref<RunLoopSource> m_source;
    void* m_multi = nullptr; // CURLM*
    std::map<void*, Ref<HttpTransfer>> m_transfers; // by easy handle
    int m_insideLibrary = 0;
    std::vector<curl_waitfd> m_waitDescriptors; // wait()'s buffer between turns
};

} // namespace platform
