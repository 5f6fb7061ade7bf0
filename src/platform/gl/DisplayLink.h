#pragma once

// The display's refresh callback on a run loop. The display refreshes 60 times a
// second on a fixed grid (start + n / 60 of the loop's clock); the link calls its
// target once every `frameInterval` refreshes. On a manual clock the loop jumps from
// refresh to refresh, so tests get virtual refreshes without sleeping. A link that
// fell behind (a long frame) skips the refreshes it missed instead of catching up.

#include "platform/foundation/RunLoopSource.h"

#include <cstdint>
#include <functional>

namespace platform {

class RunLoop;

class DisplayLink : public RunLoopSource {
public:
    static constexpr double kRefreshRate = 60.0;

    explicit DisplayLink(std::function<void(DisplayLink&)> callback);
    static Ref<DisplayLink> displayLinkWithCallback(std::function<void(DisplayLink&)> callback)
    {
        return makeRef<DisplayLink>(std::move(callback));
    }

    // Refreshes per call; 0 counts as 1 (the platform's choice for intervals below 1/60 s).
    int32_t frameInterval() const { return m_frameInterval; }
    void setFrameInterval(int32_t interval);

    // Starts calling at the next due refresh of `loop`'s clock; the loop keeps the link.
    void addToRunLoop(RunLoop& loop);
    // Stops for good and leaves the loop.
    void invalidate();

    // The refresh time (loop clock) of the call in progress or the last one.
    double timestamp() const { return m_timestamp; }
    uint64_t callCount() const { return m_calls; }

protected:
    void fire() override;

private:
    void scheduleNext(double after);
    int64_t refreshIndexAt(double time) const;
    double refreshDate(int64_t index) const;

    std::function<void(DisplayLink&)> m_callback;
    RunLoop* m_loop = nullptr;
    int32_t m_frameInterval = 1;
    double m_origin = 0;
    int64_t m_lastRefresh = 0;
    int64_t m_nextRefresh = 0;
    double m_timestamp = 0;
    uint64_t m_calls = 0;
};

} // namespace platform
