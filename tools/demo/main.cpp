// qv-demo: the platform self-check and the engine's demo scene, the first things the game's
// executable showed before the game stood.
//   qv-demo                        the platform self-check (also `--self-check`)
//   qv-demo --headless [--frames N] [--screenshot out.png]
//                                  the engine's demo scene at 60 fps of virtual time, no window
//   qv-demo --headless --script FILE [--output DIR] [--until SECONDS] [--trace]
//                                  the demo scene driven by the device's run script
//   qv-demo --window               the demo scene in a desktop window
// Every mode takes --seed N (the random source; by default from the time) and
// --device phone|tablet. It talks to no server.
#include "DeviceRun.h"
#include "HeadlessRun.h"
#include "SelfCheck.h"
#include "WindowRun.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/Random.h"
#include "view/engine/director/CCEngineRenderingServices.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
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
    std::string scriptPath;
    DeviceRun::Options scripted;
    uint64_t seed = 0;
    std::string device;
    CLI::App app(
        "The platform self-check and the engine's demo scene. Without options it runs the self-check.", "qv-demo");
    platform::CommandLine::addStandardFlags(app);
    CLI::Option* selfCheckFlag
        = app.add_flag("--self-check", selfCheckMode, "Run the platform self-check (the default)");
    CLI::Option* headlessFlag
        = app.add_flag("--headless", headless, "Run the engine's demo scene at 60 fps of virtual time, no window");
    CLI::Option* windowFlag = app.add_flag("--window", window, "Show the demo scene in a desktop window");
    CLI::Option* framesOption
        = app.add_option("--frames", options.frames, "Frames to run headless (1..100000, default 120)")
              ->check(CLI::Range(1, 100000))
              ->needs(headlessFlag);
    CLI::Option* screenshotOption
        = app.add_option("--screenshot", options.screenshot, "Write the last headless frame as PNG to FILE")
              ->type_name("FILE.png")
              ->needs(headlessFlag);
    CLI::Option* scriptOption = app.add_option("--script", scriptPath,
                                       "Play the device's run script FILE (touches, lifecycle, location, ...)")
                                    ->type_name("FILE")
                                    ->needs(headlessFlag);
    CLI::Option* outputOption
        = app.add_option("--output", scripted.output, "Folder of the pictures the script asks for (default .)")
              ->type_name("DIR")
              ->needs(headlessFlag);
    CLI::Option* untilOption
        = app.add_option("--until", scripted.until, "Stop after SECONDS of virtual time (default: the script's end)")
              ->type_name("SECONDS")
              ->check(CLI::Range(0.0, 1e6))
              ->needs(headlessFlag);
    CLI::Option* traceFlag
        = app.add_flag("--trace", scripted.trace, "Print the device's record, one JSON line per call, as it is written")
              ->needs(headlessFlag);
    CLI::Option* seedOption
        = app.add_option("--seed", seed, "Seed of the game's random source (default: from the time)");
    app.add_option("--device", device, "The device profile: phone (default) or tablet")
        ->check(CLI::IsMember({ "phone", "tablet" }));
    selfCheckFlag->excludes(headlessFlag)->excludes(windowFlag);
    headlessFlag->excludes(windowFlag);
    for (CLI::Option* scriptedOnly : { scriptOption, outputOption, untilOption, traceFlag }) {
        scriptedOnly->excludes(framesOption);
        scriptedOnly->excludes(screenshotOption);
    }
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    // Read before anything asks for the screen.
    if (!device.empty())
        ::setenv("QUILLVALE_DEVICE", device.c_str(), 1);
    if (seedOption->count() > 0)
        platform::Random::seed(seed);
    else
        platform::Random::seedFromTime();

    bool deviceRun = scriptOption->count() + outputOption->count() + untilOption->count() + traceFlag->count() > 0;
    if (!scriptPath.empty()) {
        // Read whole before anything runs: a bad line stops here.
        platform::Expected<platform::RunScript> script = platform::RunScript::readFile(scriptPath);
        if (!script) {
            std::fprintf(stderr, "qv-demo: %s\n", script.error().localizedDescription().c_str());
            return 2;
        }
        scripted.script = std::move(*script);
    }

    if (!headless && !window)
        return selfCheck();
    // Labels, sprites from files and text fonts for the engine's menus and frame counter.
    CCEngineRenderingServices::install();
    if (window)
        return WindowRun().run();
    if (deviceRun)
        return DeviceRun(std::move(scripted)).run();
    return HeadlessRun(options).run();
}
