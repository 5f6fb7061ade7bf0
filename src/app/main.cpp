// The game: launch, the loading screen, the town.
//   quillvale [--script FILE] [--output DIR] [--until SECONDS]
//                                  the game in a desktop window; the mouse is the finger,
//                                  F5/F6/F7 the phone's home button, reopening and a memory
//                                  warning; a run script plays in it in real time
//   quillvale --headless [--script FILE] [--output DIR] [--until SECONDS] [--trace]
//                                  the same game in virtual time, driven by the device's run script
//   quillvale --headless --load-only
//                                  the start-up load alone against the game server: every
//                                  step with its status and progress, the bytes downloaded,
//                                  the saved game chosen, the time of each step
// Every mode takes --seed N (the random source; by default from the time) and
// --device phone|tablet. Headless, sound goes to OpenAL's null output unless
// QUILLVALE_AUDIO_OUTPUT says otherwise ("wave:<path>" records it). With no server set
// (QUILLVALE_SERVER_URL), the local game server built beside the game runs for as long as
// the game does, its store under the data root.
// The self-check and the engine's demo scene are the probe qv-demo.
#include "app/GameRun.h"
#include "app/LoadOnlyRun.h"
#include "app/LocalPlay.h"
#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "base/network/LNetworkSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/SharedClockFile.h"
#include "view/engine/director/CCEngineRenderingServices.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>

int main(int argc, char** argv)
{
    // Blocks of 4 MiB and more (textures' storage, atlas pages, texels read back) are mapped
    // on their own and go back to the system when freed. Left to itself, glibc raises that
    // threshold to the largest such block freed (up to 32 MiB): the blocks below it then come
    // from the heap, and the large blocks of screens that closed leave holes there that a
    // town played on from its intro keeps. The heap's top is given back past 64 MiB free,
    // as glibc gives it back once its threshold has risen that far.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    bool headless = false;
    std::string scriptPath;
    GameRun::Options options;
    uint64_t seed = 0;
    std::string device;
    CLI::App app("Quillvale: the game, in a window (the default) or headless in virtual time.", "quillvale");
    platform::CommandLine::addStandardFlags(app);
    CLI::Option* headlessFlag = app.add_flag("--headless", headless, "Play in virtual time, without a window");
    CLI::Option* scriptOption = app.add_option("--script", scriptPath,
                                       "Play the device's run script FILE (touches, lifecycle, pushes, png, end)")
                                    ->type_name("FILE");
    CLI::Option* outputOption
        = app.add_option("--output", options.output, "Folder of the pictures the script asks for (default .)")
              ->type_name("DIR");
    CLI::Option* untilOption
        = app.add_option("--until", options.until,
                 "Stop after SECONDS of the script's time (default: the script's end; headless without one, 10)")
              ->type_name("SECONDS")
              ->check(CLI::Range(0.0, 1e6));
    CLI::Option* traceFlag
        = app.add_flag("--trace", options.trace, "Print the device's record, one JSON line per call, as it is written")
              ->needs(headlessFlag);
    bool loadOnly = false;
    CLI::Option* loadOnlyFlag
        = app.add_flag("--load-only", loadOnly, "Run the start-up load alone against the game server and report it")
              ->needs(headlessFlag);
    for (CLI::Option* other : { scriptOption, outputOption, untilOption, traceFlag })
        loadOnlyFlag->excludes(other);
    CLI::Option* seedOption
        = app.add_option("--seed", seed, "Seed of the game's random source (default: from the time)");
    app.add_option("--device", device, "The device profile: phone (default) or tablet")
        ->check(CLI::IsMember({ "phone", "tablet" }));
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    // Read before anything asks for the screen.
    if (!device.empty())
        ::setenv("QUILLVALE_DEVICE", device.c_str(), 1);
    // Headless, the sounds are still loaded and played, into OpenAL's null output: a
    // machine without a sound card is the rule there. QUILLVALE_AUDIO_OUTPUT still chooses.
    if (headless)
        ::setenv("QUILLVALE_AUDIO_OUTPUT", "null", 0);
    if (seedOption->count() > 0)
        platform::Random::seed(seed);
    else
        platform::Random::seedFromTime();
    options.window = !headless;
    if (!scriptPath.empty()) {
        // Read whole before anything runs: a bad line stops here.
        platform::Expected<platform::RunScript> script = platform::RunScript::readFile(scriptPath);
        if (!script) {
            // A script that cannot be read is a wrong command line: one line on standard
            // error and status 2, like the usage errors, not a log line.
            std::fprintf(stderr, "quillvale: %s\n", script.error().localizedDescription().c_str());
            return 2;
        }
        options.script = std::move(*script);
    }
    if (std::error_code error;
        !options.output.empty() && !std::filesystem::create_directories(options.output, error) && error) {
        LLOG_ERROR(LogGroup::App, "%s: %s", options.output.c_str(), error.message().c_str());
        return 1;
    }

    LocalPlay localPlay;
    if (platform::Expected<void> locked = localPlay.acquireDataRoot(); !locked) {
        LLOG_ERROR(LogGroup::App, "%@", locked.error().localizedDescription());
        return 1;
    }
    // Headless, and in the window playing a script, the local server keeps the game's virtual time (read from a file
    // the game keeps up to date), so what it stamps is the same every run.
    const char* serverSetting = std::getenv("QUILLVALE_SERVER_URL");
    std::string clockPath;
    if ((headless || options.script || options.until >= 0) && !loadOnly && !(serverSetting && *serverSetting)) {
        clockPath = platform::Paths::join(LocalPlay::localServerFolder(), "clock");
        platform::Expected<std::unique_ptr<platform::SharedClockFile>> clock
            = platform::SharedClockFile::create(clockPath, platform::ManualClock::kDefaultWallTime);
        if (clock) {
            options.sharedClock = std::move(*clock);
        } else {
            LLOG_ERROR(
                LogGroup::LocalPlay, "%@; the local server keeps its own time", clock.error().localizedDescription());
            clockPath.clear();
        }
    }
    // The server starts while the game makes its GL context, launches and loads: its
    // address is known at once, and the first request waits until it serves.
    platform::Expected<bool> server = localPlay.start(clockPath);
    if (!server)
        LLOG_ERROR(LogGroup::LocalPlay, "%@; playing without a server", server.error().localizedDescription());
    options.beforeLaunch = [&localPlay] {
        if (localPlay.isStarting())
            LLOG_INFO(LogGroup::LocalPlay, "local game server at %@ (store in %@)", localPlay.baseURL(),
                LocalPlay::localServerFolder());
    };

    if (loadOnly) {
        options.beforeLaunch();
        LoadOnlyRun::connect(LNetworkSettings::baseURLForServer("Production"));
        LoadOnlyRun::Report report = LoadOnlyRun::run();
        LoadOnlyRun::print(report, stdout);
        // The sound output closes while the audio library is still whole (as the game's
        // own shutdown does), not in the library's clean-up at the process's exit.
        LAudioSystem::resetSharedSystem();
        return report.finished ? 0 : 1;
    }
    // Labels, sprites from files and text fonts for the engine's menus and frame counter.
    CCEngineRenderingServices::install();
    return GameRun(std::move(options)).run();
}
