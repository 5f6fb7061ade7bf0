#pragma once

// What `quillvale` runs until the game itself stands: a short, plain check that the
// platform kernel works on this machine. It drives the real main run loop on a manual
// clock (virtual time, so it takes no real time and always gives the same trace):
// a 2-second run with a 0.25 s repeating timer, a 0.1 s delayed perform, and a
// perform posted from a worker thread back to the main loop. Every step is reported
// as one line, followed by the checks and a summary.

#include <functional>
#include <string>
#include <string_view>

class SelfCheck {
public:
    // Receives each line; by default lines go to the logger (group "SelfCheck").
    using LineSink = std::function<void(std::string_view line)>;

    explicit SelfCheck(LineSink sink = {});

    // Main thread only. True when every check passed.
    bool run();

private:
    void report(const std::string& line);

    LineSink m_sink;
};
