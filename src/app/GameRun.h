#pragma once

// `quillvale`: the game itself, from launch through the loading screen to the town.
//   - in a desktop window (SDL2, OpenGL ES 1) on the real clock, the mouse as the finger
//     and F5/F6/F7 as the phone's home button, reopening and a memory warning;
//   - headless (`--headless --script FILE --output DIR`), in virtual time, driven by the
//     device's run script: touches, alert buttons, the lifecycle (resign, activate,
//     background, foreground, memory-warning, terminate), pushes, "png NAME" pictures of
//     the screen and "end".
// The device's record (with --trace) shows what the game did: its state changes on the
// loading screen, the alerts and the calls to the device's services.

#include "platform/foundation/RunScript.h"
#include "platform/foundation/SharedClockFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class GameRun {
public:
    struct Options {
        bool window = false;
        std::optional<platform::RunScript> script;
        std::string output = "."; // the folder of the script's pictures
        double until = -1; // seconds of virtual time; < 0: to the script's end
        bool trace = false;
        // Called once the GL context is made, right before the game launches: the
        // local server started meanwhile is waited for here.
        std::function<void()> beforeLaunch;
        // Headless, or a script in the window: the file the local game server reads its
        // time from, kept at the game's virtual device time.
        std::shared_ptr<platform::SharedClockFile> sharedClock;
    };

    explicit GameRun(Options options);
    // Main thread only; 0 on success, else the process's exit status.
    int run();

private:
    int runHeadless();
    int runInWindow();

    Options m_options;
};
