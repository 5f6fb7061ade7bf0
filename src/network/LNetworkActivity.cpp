/*
 * Counts running network transfers and turns the activity indicator on with the first and off with
 * the last. Two overlapping transfers take the count through 1, 2, 1, 0, and the handler hears
 * true once and false once.
 */
#include "network/LNetworkActivity.h"

#include "platform/foundation/Assert.h"

#include <mutex>

namespace {

struct ActivityState {
    std::mutex lock;
    int count = 0;
    bool visible = false;
    std::function<void(bool)> handler;
};

ActivityState& activity()
{
    // Lives for the whole process: transfers may end on the network thread during shutdown.
    static ActivityState* state = new ActivityState;
    return *state;
}

// The caller holds the state's lock. The handler runs under it and so must not call back into
// these functions: a thread can't lock a std::mutex twice.
void showIndicatorLocked(ActivityState& state, bool visible)
{
    state.visible = visible;
    if (state.handler)
        state.handler(visible);
}

} // namespace

void LNetworkActivityStarted()
{
    ActivityState& state = activity();
    std::lock_guard lock(state.lock);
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
        // Releases the lock before the assert, so that whatever the assert sets off can use these
        // functions.
        lock.unlock();
        QV_ASSERT(false, "Unmatched number of network start and stop requests");
    }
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

void LNetworkActivitySetIndicatorHandler(std::function<void(bool visible)> handler)
{
    ActivityState& state = activity();
    std::lock_guard lock(state.lock);
    state.handler = std::move(handler);
}
