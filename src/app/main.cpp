// The game's executable. Until the game itself stands it offers:
//   quillvale                      the platform self-check (also `--self-check`)
//   quillvale --headless [--frames N] [--screenshot out.png]
//                                  the engine's demo scene at 60 fps of virtual time, no window
//   quillvale --window             the demo scene in a desktop window
#include "app/HeadlessRun.h"
#include "app/SelfCheck.h"
#include "app/WindowRun.h"
#include "engine/director/CCEngineRenderingServices.h"
#include "platform/foundation/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

namespace {

int selfCheck()
{
    // Each step is logged through LLogger (group "SelfCheck"); the verdict is this
    // program's own report, on stdout.
    SelfCheck check;
    bool passed = check.run();
    std::printf("%s\n", passed ? "self-check passed" : "self-check FAILED");
    return passed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool selfCheckMode = false;
    bool headless = false;
    bool window = false;
    HeadlessRun::Options options;
    CLI::App app("Quillvale. Without options it runs the platform self-check.", "quillvale");
    platform::CommandLine::addStandardFlags(app);
    CLI::Option* selfCheckFlag
        = app.add_flag("--self-check", selfCheckMode, "Run the platform self-check (the default)");
    CLI::Option* headlessFlag
        = app.add_flag("--headless", headless, "Run the engine's demo scene at 60 fps of virtual time, no window");
    CLI::Option* windowFlag = app.add_flag("--window", window, "Show the demo scene in a desktop window");
    app.add_option("--frames", options.frames, "Frames to run headless (1..100000, default 120)")
        ->check(CLI::Range(1, 100000))
        ->needs(headlessFlag);
    app.add_option("--screenshot", options.screenshot, "Write the last headless frame as PNG to FILE")
        ->type_name("FILE.png")
        ->needs(headlessFlag);
    selfCheckFlag->excludes(headlessFlag)->excludes(windowFlag);
    headlessFlag->excludes(windowFlag);
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    if (!headless && !window)
        return selfCheck();
    // Labels, sprites from files and text fonts for the engine's menus and frame counter.
    CCEngineRenderingServices::install();
    if (window)
        return WindowRun().run();
    return HeadlessRun(options).run();
}
