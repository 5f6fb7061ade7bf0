#pragma once

// The start-up load alone, without screens: `quillvale --headless --load-only` runs the
// game's loader against the game server (QUILLVALE_SERVER_URL, or the local one) and
// prints every step with its status text and progress, the bytes downloaded, the saved
// game chosen, the time of each step and the outcome. Tests and the benchmark run it in
// their own process the same way.
//
//   LoadOnlyRun::connect(baseURL);                     // once per process
//   LoadOnlyRun::Report report = LoadOnlyRun::run();   // turns the main run loop
//   LoadOnlyRun::print(report, stdout);

#include "platform/foundation/Error.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

class LoadOnlyRun {
public:
    LoadOnlyRun() = delete;

    struct Step {
        std::string status;
        float progress = 0; // the loader's progress when the step started
        double seconds = 0; // until the next step (or the end)
    };
    struct Report {
        bool finished = false; // the delegate heard that loading finished
        std::optional<platform::Error> error; // or the error that stopped it
        bool timedOut = false;
        std::vector<Step> steps; // every step change, the error step included
        float endProgress = 0; // the loader's progress when it finished or failed
        std::map<std::string, uint32_t> downloads; // bytes received per resource, as last reported
        uint64_t bytesDownloaded = 0;
        std::string saveGame; // how the saved game was chosen, and its player
        double seconds = 0;
    };

    // Points the game's server connection at the base URL with the game's request API,
    // and merges the shipped bundle's manifest (when the bundle has one) into the cache.
    static void connect(const std::string& baseURL);
    // One load with a new loader as the loading screen's current one; at most `limit`
    // seconds of run-loop time.
    static Report run(double limitSeconds = 120);
    static void print(const Report& report, std::FILE* out);
};
