#pragma once

// `quillvale --headless`: the world engine's director with the demo scene, driven by
// the display link through the main run loop in virtual time (60 frames a second,
// no waiting), then the last frame written as a PNG, as the player would see it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class HeadlessRun {
public:
    struct Options {
        uint32_t frames = 120;
        std::string screenshot; // none: no PNG
    };
    using LineSink = std::function<void(std::string_view line)>;

    explicit HeadlessRun(Options options, LineSink sink = {});
    // Main thread only; 0 on success, else the process's exit status.
    int run();

private:
    void report(const std::string& line);

    Options m_options;
    LineSink m_sink;
};
