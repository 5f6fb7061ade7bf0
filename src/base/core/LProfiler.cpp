/*
 * Collects labelled time marks from one thread and prints them as an indented table. The first
 * start mark claims the profiler for its thread, and marks from other threads are dropped until
 * that thread flushes, so the entries need no lock. A separate helper measures wall-clock time
 * between calls.
 */
#include "base/core/LProfiler.h"

#include "base/core/LTrace.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// Marks are only ever compared with each other, so the monotonic clock serves:
// a change of the device's date cannot show up as a negative block.
double absoluteTime()
{
    return platform::Clock::shared().now();
}

timeval wallClockTimeval()
{
    const double wall = platform::Clock::shared().wallTime();
    double whole = std::floor(wall);
    auto micros = static_cast<long>(std::llround((wall - whole) * 1e6));
    // Rounding can reach a full second: a fraction of 0.9999997 gives 1000000, which is carried so
    // that tv_usec stays below a million.
    if (micros >= 1000000) {
        whole += 1;
        micros -= 1000000;
    }
    timeval value {};
    value.tv_sec = static_cast<time_t>(whole);
    value.tv_usec = static_cast<suseconds_t>(micros);
    return value;
}

} // namespace

LProfiler& LProfiler::theProfiler()
{
    // The reference is leaked on purpose, so the profiler is never destroyed and stays usable
    // during static destruction.
    static LProfiler* shared = makeRef<LProfiler>().leakRef();
    return *shared;
}

bool LProfiler::isWorkingThread() const
{
    return m_workingThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void LProfiler::startMark(const char* label)
{
    std::thread::id none;
    // Succeeds only while no thread owns the profiler; a nested start by the owner leaves the
    // owner as it is.
    m_workingThread.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel);
    if (!isWorkingThread())
        return;
    mark(label);
    ++m_indent;
}

void LProfiler::endMark(const char* label)
{
    if (!isWorkingThread())
        return;
    // Lowered before marking, so the end line has the same indent as its start line.
    --m_indent;
    mark(label);
}

void LProfiler::mark(const char* label)
{
    if (!isWorkingThread() || m_count >= MaxEntries)
        return;
    m_entries[m_count++] = { label, absoluteTime(), m_indent };
}

void LProfiler::flushAndPrintTimes()
{
    if (!isWorkingThread())
        return;
    // An unmatched end mark can leave an indent below zero, and nesting can go
    // deeper than the block table: both print, clamped, rather than index out of it.
    auto blockSlot = [](int32_t indent) { return std::clamp(indent, 0, MaxIndentLevels - 1); };
    static const std::string spaces(256, ' ');
    std::array<double, MaxIndentLevels> blockStart {};
    const double t0 = m_count > 0 ? m_entries[0].timeStamp : 0;

    std::string text = "\n Total Elapsed Block     Label\n";
    for (int32_t i = 0; i < m_count; ++i) {
        const Entry& entry = m_entries[i];
        const double total = entry.timeStamp - t0;
        const double elapsed = i > 0 ? entry.timeStamp - m_entries[i - 1].timeStamp : 0;
        const double block = total - blockStart[blockSlot(entry.indent)];
        const size_t indentation = static_cast<size_t>(std::clamp(entry.indent + 1, 0, 256));
        text += platform::stringWithFormat("%6.3f %6.3f %6.3f    %s%s\n", total, elapsed, block,
            std::string_view(spaces).substr(0, indentation), entry.label);
        // A deeper next entry means this one opened a block: opened at 1.0, a mark inside at 3.0
        // shows 2.0.
        if (i + 1 < m_count && m_entries[i + 1].indent > entry.indent)
            blockStart[blockSlot(m_entries[i + 1].indent)] = total;
    }
    // Reset before the release below, so that the next owner sees an empty table.
    m_count = 0;
    m_indent = 0;
    LTrace("%@", text);
    m_workingThread.store(std::thread::id(), std::memory_order_release);
}

double getTimeDeltaAndUpdate(timeval* stored)
{
    const timeval now = wallClockTimeval();
    float seconds = static_cast<float>(now.tv_sec - stored->tv_sec);
    auto micros = now.tv_usec - stored->tv_usec;
    // Borrows a second: from 10 s 900000 to 12 s 100000, 2 s and -800000 become 1 s and 200000,
    // giving 1.2.
    if (micros < 0) {
        seconds -= 1.0f;
        micros += 1000000;
    }
    *stored = now;
    return seconds + static_cast<float>(micros) / 1000000.0f;
}
