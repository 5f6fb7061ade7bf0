#include "platform/gl/DisplayLink.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

DisplayLink::DisplayLink(std::function<void(DisplayLink&)> callback)
    : m_callback(std::move(callback))
{
}

void DisplayLink::setFrameInterval(int32_t interval)
{
    m_frameInterval = std::max<int32_t>(interval, 1);
    if (m_loop)
        scheduleNext(m_loop->now());
}

void DisplayLink::addToRunLoop(RunLoop& loop)
{
    QV_ASSERT(!m_loop, "a display link runs on one run loop");
    m_loop = &loop;
    m_origin = loop.now();
    m_lastRefresh = 0;
    loop.addSource(Ref<RunLoopSource>(this));
    scheduleNext(m_origin);
}

void DisplayLink::invalidate()
{
    RunLoopSource::invalidate();
    setFireDate(kNever);
    if (RunLoop* loop = std::exchange(m_loop, nullptr))
        loop->removeSource(*this);
}

void DisplayLink::scheduleNext(double after)
{
    // The refresh a whole frame interval past the last call, or, when the loop fell
    // behind that, the first refresh after `after`: missed refreshes are dropped.
    int64_t next = m_lastRefresh + m_frameInterval;
    int64_t reached = refreshIndexAt(after);
    if (next <= reached && refreshDate(next) < after - 1e-9)
        next = reached + 1;
    m_nextRefresh = next;
    setFireDate(refreshDate(next));
}

int64_t DisplayLink::refreshIndexAt(double time) const
{
    return int64_t(std::floor((time - m_origin) * kRefreshRate + 1e-6));
}

double DisplayLink::refreshDate(int64_t index) const
{
    return m_origin + double(index) / kRefreshRate;
}

void DisplayLink::fire()
{
    if (!m_loop || !isValid())
        return;
    Ref<DisplayLink> protect { *this }; // the callback may invalidate and drop the link
    m_lastRefresh = std::max(m_nextRefresh, refreshIndexAt(m_loop->now()));
    m_timestamp = refreshDate(m_lastRefresh);
    ++m_calls;
    if (m_callback)
        m_callback(*this);
    if (m_loop && isValid())
        scheduleNext(m_loop->now());
}

} // namespace platform
