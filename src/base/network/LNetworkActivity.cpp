/*
 * Counts running transfers and switches the network activity indicator when that count leaves or
 * returns to 0; separate atomics count requests from the moment they are asked for. The transfer
 * count, the visible flag and the cached service share one mutex, so the indicator calls come in
 * the same order as the changes of the count. The request counters take no lock and do not touch
 * the indicator.
 */
#include "base/network/LNetworkActivity.h"

#include "base/network/LNetworkActivityIndicatorServices.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Services.h"

#include <atomic>
#include <mutex>

namespace {

struct ActivityState {
    std::mutex lock;
    int count = 0;
    bool visible = false;
    // Asked at every start and stop of a transfer; looked up again only after a registration changed.
    platform::Services::Cached<LNetworkActivityIndicatorServices> indicator;
};

ActivityState& activity()
{
    // Lives for the whole process: transfers may end on the network thread during shutdown.
    static ActivityState* state = new ActivityState;
    return *state;
}

void showIndicatorLocked(ActivityState& state, bool visible)
{
    // Kept here as well, so that LNetworkActivityIndicatorVisible() can answer without the
    // service.
    state.visible = visible;
    state.indicator.get()->setNetworkActivityIndicatorVisible(visible);
}

} // namespace

void LNetworkActivityStarted()
{
    ActivityState& state = activity();
    std::lock_guard lock(state.lock);
    // Tested before the increment: two overlapping transfers go from 0 to 1 (shown) and from 1 to
    // 2 (no call).
    if (state.count == 0)
        showIndicatorLocked(state, true);
    ++state.count;
}

void LNetworkActivityStopped()
{
    ActivityState& state = activity();
    std::unique_lock lock(state.lock);
    bool unmatched = state.count <= 0;
    if (unmatched)
        state.count = 0;
    else
        --state.count;
    if (state.count == 0)
        showIndicatorLocked(state, false);
    if (unmatched) {
        // std::mutex is not recursive: an assertion handler that reads the count would block on a
        // lock still held here.
        lock.unlock();
        QV_ASSERT(false, "Unmatched number of network start and stop requests");
    }
}

namespace {

std::atomic<int> s_requestsInFlight { 0 };
std::atomic<uint64_t> s_requestsAsked { 0 };

} // namespace

void LNetworkRequestAsked()
{
    // Raised first, so a thread that sees this request in flight also sees it in the total.
    s_requestsAsked.fetch_add(1, std::memory_order_acq_rel);
    s_requestsInFlight.fetch_add(1, std::memory_order_acq_rel);
}

void LNetworkRequestEnded()
{
    s_requestsInFlight.fetch_sub(1, std::memory_order_acq_rel);
}

int LNetworkRequestsInFlight()
{
    return s_requestsInFlight.load(std::memory_order_acquire);
}

uint64_t LNetworkRequestsAskedInAll()
{
    return s_requestsAsked.load(std::memory_order_acquire);
}

int LNetworkActivityCount()
{
    ActivityState& state = activity();
    std::lock_guard lock(state.lock);
    return state.count;
}

bool LNetworkActivityIndicatorVisible()
{
    ActivityState& state = activity();
    std::lock_guard lock(state.lock);
    return state.visible;
}
