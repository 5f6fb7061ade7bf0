/*
 * Exercises the main run loop, a timer, a delayed call and a worker thread on a manual clock, then
 * judges what was observed. The callbacks only collect times and counts and report progress; the
 * verdicts are reached after the loop has ended and the worker has been joined. Times are compared
 * exactly, which virtual time makes possible. The callbacks refer to locals of the run, so the
 * teardown has to come before the return.
 */
#include "SelfCheck.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

#include <vector>

using platform::stringWithFormat;

namespace {

constexpr double kRunSeconds = 2.0;
constexpr double kTimerInterval = 0.25;
// Follows from the two values above: 2.0 / 0.25 = 8, which counts the call due at the very end of
// the run. Change the three together.
constexpr int kExpectedTimerCalls = 8;
constexpr double kDelay = 0.1;
constexpr double kWorkerAskTime = 0.5;
constexpr const char* kWorkerName = "qv-selfcheck";

} // namespace

SelfCheck::SelfCheck(LineSink sink)
    : m_sink(std::move(sink))
{
}

void SelfCheck::report(const std::string& line)
{
    if (m_sink)
        m_sink(line);
    else
        LLOG_INFO(LogGroup::SelfCheck, "%s", line);
}

bool SelfCheck::run()
{
    QV_ASSERT_MAIN_THREAD();
    platform::ManualClock clock;
    platform::Clock::ScopedOverride virtualTime(clock);
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.reset();
    const double start = clock.now();
    // Works out the time stamp at each call, so a line shows the moment it is reported.
    auto at = [&] { return stringWithFormat("[%.3f]", clock.now() - start); };

    report(stringWithFormat("main run loop on a manual clock (virtual time) for %.3f s", kRunSeconds));

    Ref<platform::Thread> worker = makeRef<platform::Thread>(kWorkerName);
    worker->start();
    report(stringWithFormat("%s worker thread \"%s\" started", at(), worker->name()));

    std::vector<double> timerCalls;
    Ref<platform::Timer> timer = loop.scheduleRepeating(kTimerInterval, [&] {
        timerCalls.push_back(clock.now() - start);
        report(stringWithFormat("%s repeating timer (%.2f s): call %zu", at(), kTimerInterval, timerCalls.size()));
    });

    std::vector<double> delayedRuns;
    loop.performAfterDelay(kDelay, [&] {
        delayedRuns.push_back(clock.now() - start);
        report(stringWithFormat("%s delayed perform (%.1f s) ran%s", at(), kDelay,
            platform::isMainThread() ? " on the main thread" : " OFF the main thread"));
    });

    // The main loop waits until the worker has posted, so the post lands at a fixed
    // virtual time and the trace is the same on every run.
    int workerPosts = 0;
    bool workerPostOnMain = false;
    std::string postedFrom;
    loop.scheduleOnce(kWorkerAskTime, [&] {
        report(stringWithFormat("%s asking worker thread \"%s\" to post back to the main loop", at(), worker->name()));
        // Blocks the main thread until the worker has queued its post. The worker itself touches
        // none of the counters; they change in the posted callback, so they need no lock as long
        // as that runs on the main thread.
        worker->performAndWait([&] {
            std::string from = platform::Thread::current() ? platform::Thread::current()->name() : "?";
            // The name is captured by value because the worker's local string is gone by the time
            // the main loop runs this.
            platform::RunLoop::performOnMainThread([&, from] {
                ++workerPosts;
                workerPostOnMain = platform::isMainThread();
                postedFrom = from;
                report(stringWithFormat("%s perform posted from thread \"%s\" ran%s", at(), from,
                    workerPostOnMain ? " on the main thread" : " OFF the main thread"));
            });
        });
    });

    loop.runFor(kRunSeconds);
    const double ranFor = clock.now() - start;
    report(stringWithFormat("%s main loop run ended", at()));

    timer->invalidate();
    worker->stop();
    worker->join();
    loop.reset();

    bool passed = true;
    // Reports before combining the result, so one failure does not hide the later checks.
    auto check = [&](bool ok, const std::string& what) {
        report(stringWithFormat("check: %s: %s", what, ok ? "ok" : "FAILED"));
        passed = passed && ok;
    };
    // Stays true for an empty list, which is why the number of calls is checked as well. The calls
    // must fall on 0.25, 0.50 and so on up to 2.00; these multiples are exact in binary, so plain
    // equality works.
    bool onGrid = true;
    for (size_t i = 0; i < timerCalls.size(); ++i)
        onGrid = onGrid && timerCalls[i] == kTimerInterval * static_cast<double>(i + 1);
    check(timerCalls.size() == kExpectedTimerCalls && onGrid,
        stringWithFormat("repeating timer called %zu times, every %.2f s (expected %d)", timerCalls.size(),
            kTimerInterval, kExpectedTimerCalls));
    // The size test comes first and guards the element access; with no run at all, the line shows
    // -1.000.
    check(delayedRuns.size() == 1 && delayedRuns[0] == kDelay,
        stringWithFormat("delayed perform ran %zu time(s), first at %.3f s (expected once at %.3f s)",
            delayedRuns.size(), delayedRuns.empty() ? -1.0 : delayedRuns[0], kDelay));
    check(workerPosts == 1 && workerPostOnMain && postedFrom == kWorkerName,
        stringWithFormat(
            "worker post arrived %d time(s) on the main thread from \"%s\" (expected once)", workerPosts, postedFrom));
    check(ranFor == kRunSeconds,
        stringWithFormat("run ended at %.3f s of virtual time (expected exactly %.3f s)", ranFor, kRunSeconds));
    return passed;
}
