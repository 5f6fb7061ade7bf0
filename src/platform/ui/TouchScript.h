#pragma once

// Touches for headless runs: the window's lines of the device's run script (see
// platform/foundation/RunScript.h), timed finger changes, one a line,
//
//   # seconds  phase  finger  x    y      (window points)
//   0.10       down   1       120  80
//   0.15       move   1       130  85
//   0.20       up     1       130  85
//
// with "cancel" as a fourth phase. Three more kinds of line stand for the keyboard
// and alerts:
//
//   0.30       type   Pip and Tansy     (the rest of the line, typed into the field being edited;
//                                        "key Pip" types too)
//   0.40       key    return            (or backspace)
//   0.50       alert  OK                (presses the front alert's button of that title)
//
// A key or alert step that finds nothing to act on is logged and skipped. Lines are
// in time order; blank lines and "#" comments are skipped. A script is outside data: a bad line is an error
// naming the line, and the number of lines is bounded. The run script's other lines (lifecycle,
// location, ...) belong to platform::DeviceQueue and are refused here.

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

    enum class StepKind { Finger, Type, Key, Alert };
    struct Step {
        double time = 0;
        StepKind kind = StepKind::Finger;
        Window::FingerChange change;
        std::string text; // typed text, the key's name or the alert button's title
    };

    static Expected<TouchScript> parse(std::string_view text, const std::string& name);
    static Expected<TouchScript> readFile(const std::string& path);

    const std::vector<Step>& steps() const { return m_steps; }
    double duration() const { return m_steps.empty() ? 0 : m_steps.back().time; }

    // Hands the window every step due by `time` that has not been played, the steps of
    // one moment together; answers how many were played.
    size_t playUntil(double time, Window& window);
    bool finished() const { return m_next >= m_steps.size(); }

    // Types, presses the key or the alert's button of a step (logged and skipped when
    // nothing takes it).
    static void playKeyOrAlert(const Step& step);

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

} // namespace platform
