#pragma once

// Touches for headless runs: a script of timed finger changes, one a line,
//
//   # seconds  phase  finger  x    y      (window points)
//   0.10       down   1       120  80
//   0.15       move   1       130  85
//   0.20       up     1       130  85
//
// with "cancel" as a fourth phase. Lines are in time order; blank lines and
// "#" comments are skipped. A script is outside data: a bad line is an error
// naming the line, and the number of lines is bounded.

#include "platform/foundation/Error.h"
#include "platform/ui/Window.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* TouchScriptErrorDomain = "TouchScriptErrorDomain";

class TouchScript {
public:
    static constexpr size_t kMaxSteps = 100000;

    struct Step {
        double time = 0;
        Window::FingerChange change;
    };

    static Expected<TouchScript> parse(std::string_view text, const std::string& name);
    static Expected<TouchScript> readFile(const std::string& path);

    const std::vector<Step>& steps() const { return m_steps; }
    double duration() const { return m_steps.empty() ? 0 : m_steps.back().time; }

    // Hands the window every step due by `time` that has not been played, the steps of
    // one moment together; answers how many were played.
    size_t playUntil(double time, Window& window);
    bool finished() const { return m_next >= m_steps.size(); }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

} // namespace platform
