#pragma once

// Collects the trace lines written while it exists, from any thread.

#include "base/core/LTrace.h"

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class TraceCapture {
public:
    TraceCapture()
    {
        m_previous = LTraceSetSink([this](std::string_view line) {
            std::lock_guard guard(m_lock);
            m_lines.emplace_back(line);
        });
    }
    ~TraceCapture() { LTraceSetSink(std::move(m_previous)); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard guard(m_lock);
        return m_lines;
    }
    // Every line so far, each ended by a line break.
    std::string text() const
    {
        std::lock_guard guard(m_lock);
        std::string joined;
        for (const std::string& line : m_lines)
            joined.append(line).append("\n");
        return joined;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    LTraceSink m_previous;
};

} // namespace testsupport
