#pragma once

// The device itself: what the outside world does to the phone and what the game asks of
// it. Every service stand-in stands on it.
//
// One event queue with three sources: a run script (schedule(); see RunScript.h for the
// format), the test API (post(), an event object at a time since launch) and the window
// (postNow(), mouse as finger and a few keys for the phone's buttons). Events are timed in
// the main run loop's clock, counted from launch; the queue delivers each on the main loop
// when its time comes (in virtual time the loop jumps there), in the order they were given
// for equal times. Delivery goes to:
//   - the touch handler (touches, typing, keys, alert buttons), set by whoever owns the
//     window; the touches of one moment come together;
//   - every listener (the stand-ins: location, notifications, store, identity, movies...);
//   - the answers kept for the next request ("the next payment of gems_1 fails"), for the
//     answer kinds (location, purchase, identity): a stand-in takes one with takeAnswer().
//
// The record: one JSON object a line, {"t": seconds since launch, "service": ..., "call":
// ..., what the call carried}, in Library/Device/record.jsonl under the data root, started
// afresh by each device (each launch, and the data reset). Each delivered event (touches
// excepted) is recorded as service "device"; the stand-ins record what the game asked.
// Secrets are cut as in the logs: a field named "signature", "sessionKey", "password" or
// "token" is written as "<cut>". With a trace file set, each line is printed there too.
//
// Behind the registry of seams: DeviceQueue::shared() is Services::get<DeviceQueue>(); the data reset
// (Services::reset) drops it with its queue. The queue and listeners belong to the main
// thread; record() is safe from any thread.

#include "platform/foundation/Object.h"
#include "platform/foundation/RunScript.h"
#include "platform/foundation/Timer.h"

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DeviceQueue : public Object {
public:
    DeviceQueue();
    ~DeviceQueue() override;

    static Ref<DeviceQueue> shared();

    // Launch: the main loop's time events count from; the moment the device was made
    // unless a run sets it.
    double launchTime() const { return m_launchTime; }
    void setLaunchTime(double mainLoopTime);
    double secondsSinceLaunch() const;

    // Sources.
    void schedule(const RunScript& script);
    // At event.time seconds after launch; an event whose time has passed is delivered in
    // the next pass of the main loop.
    void post(DeviceEvent event);
    // Now (the window's events).
    void postNow(DeviceEvent event);
    size_t pendingCount() const { return m_queue.size(); }
    // The time (since launch) of the last event queued, or of the last delivered when none is.
    double lastEventTime() const;
    // The time (since launch) of the next event queued; infinity when none is.
    double nextEventTime() const;
    // True once an "end" event was delivered.
    bool hasEnded() const { return m_ended; }

    // Delivery.
    using Listener = std::function<void(const DeviceEvent&)>;
    using TouchHandler = std::function<void(std::span<const DeviceEvent>)>;
    uint64_t addListener(Listener listener);
    void removeListener(uint64_t token);
    void setTouchHandler(TouchHandler handler) { m_touchHandler = std::move(handler); }
    // Called before the queue reads its clock to deliver what is due: a run whose script
    // clock stands still at times (a window waiting on the network or a slow frame) moves
    // the launch time on there, so no event is delivered on a clock not yet held.
    void setClockKeeper(std::function<void()> keeper) { m_clockKeeper = std::move(keeper); }

    // The oldest kept answer of that kind (for a purchase: of that product), taken off.
    std::optional<DeviceEvent> takeAnswer(DeviceEvent::Kind kind, std::string_view product = {});

    // The record.
    void record(std::string_view service, std::string_view call, const Value& fields = {});
    static std::string recordPath();
    // The record of a long run is bounded: once its file passes kMaxRecordBytes it becomes
    // record.1.jsonl (replacing the one before) and a new record.jsonl starts.
    static constexpr size_t kMaxRecordBytes = 8 * 1024 * 1024;
    static std::string previousRecordPath();
    // The record's lines as read back from its files, the earlier part first (damaged
    // lines are skipped).
    static std::vector<Value> readRecord();
    // Also print each record line here (nullptr: no longer).
    void setTraceFile(std::FILE* file);

private:
    void armTimer();
    void deliverDue();
    void deliver(const DeviceEvent& event);

    double m_launchTime = 0;
    std::vector<DeviceEvent> m_queue; // ordered by time, then by arrival
    std::vector<DeviceEvent> m_answers;
    std::map<uint64_t, Listener> m_listeners;
    uint64_t m_nextListener = 1;
    TouchHandler m_touchHandler;
    std::function<void()> m_clockKeeper;
    Ref<Timer> m_timer;
    double m_lastDelivered = 0;
    bool m_ended = false;

    std::mutex m_recordLock;
    std::FILE* m_recordFile = nullptr;
    bool m_recordStarted = false;
    size_t m_recordBytes = 0;
    std::FILE* m_trace = nullptr;
};

} // namespace platform
