#pragma once

// A small profiler of named time marks, printed as a table of total, elapsed
// and per-block seconds. It records on one working thread only (the first
// thread that starts a mark) and never allocates while marking.

#include "platform/foundation/Object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <sys/time.h>
#include <thread>

class LProfiler : public platform::Object {
public:
    static constexpr int32_t MaxEntries = 256;
    static constexpr int32_t MaxIndentLevels = 32;

    static LProfiler& theProfiler();

    // Labels are stored, not copied: pass string literals or other strings
    // that outlive the next flush.
    void startMark(const char* label);
    void endMark(const char* label);
    void mark(const char* label);
    // Prints the table and empties it; does nothing on another thread.
    void flushAndPrintTimes();

    int32_t entryCount() const { return m_count; }

private:
    struct Entry {
        const char* label;
        double timeStamp;
        int32_t indent;
    };

    bool isWorkingThread() const;

    std::array<Entry, MaxEntries> m_entries {};
    int32_t m_count = 0;
    int32_t m_indent = 0;
    std::atomic<std::thread::id> m_workingThread {};
};

// Reads the wall-clock time into *stored and returns the seconds since the
// value it held before (single precision, as the frame timers expect).
double getTimeDeltaAndUpdate(timeval* stored);
