#pragma once

// `quillvale --headless` with the device's run script: the engine's demo scene (until the
// game's own screens stand) in virtual time, driven by the device's event queue. Touches
// go to the scene, "png NAME" lines write NAME.png into the output folder, "end" (or
// --until) stops the run, and each record line is printed with --trace. The same script
// and seed give the same record every time.

#include "platform/foundation/RunScript.h"

#include <optional>
#include <string>

class DeviceRun {
public:
    struct Options {
        std::optional<platform::RunScript> script;
        std::string output = "."; // the folder of the script's pictures
        double until = -1; // seconds of virtual time; < 0: to the script's end (its last line)
        bool trace = false;
    };

    explicit DeviceRun(Options options);
    // Main thread only; 0 on success, else the process's exit status.
    int run();

private:
    Options m_options;
};
