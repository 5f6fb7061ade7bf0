#pragma once

// What the screen probes (a screen of the game over the sample town, driven by a run script)
// share around their script player: the command line, the start-up (the run script and its
// output folder, the clock, the game server and the login, the world director with the pack's
// content) and the wait for the game server's answers.

#include "platform/foundation/Error.h"
#include "platform/foundation/RunScript.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LGDirector;
namespace CLI {
class App;
}
namespace platform {
class ManualClock;
}
namespace samplepack {
class ProbeContent;
}

namespace toolsupport {

struct ProbeOptions {
    std::string output = "."; // the folder for the PNGs
    std::string content; // the packed content played (the sample content packed now by default)
    std::string script; // a run script to play instead of the built-in one; empty: the built-in one
    uint64_t seed = 0; // the seed of the game's random source, with addSeed
    std::vector<double> pictureTimes; // the seconds of the frames written as PNGs, with addPictureTimes
};

// A probe's command line over the sample town: --output and --content, and those added.
class ProbeCommandLine {
public:
    ProbeCommandLine(const char* program, const std::string& description);
    ~ProbeCommandLine();
    ProbeCommandLine(const ProbeCommandLine&) = delete;
    ProbeCommandLine& operator=(const ProbeCommandLine&) = delete;

    // --script: a screen probe's run script.
    void addScript();
    // --seed, `seed` when not given.
    void addSeed(uint64_t seed);
    // --png-at (repeated), `seconds` when not given.
    void addPictureTimes(std::vector<double> seconds);
    // --device phone|tablet: the device profile, taken before anything asks for the screen, as
    // the game takes it.
    void addDevice();
    // For the probe's own options.
    CLI::App& app() { return *m_app; }

    // Parses the command line and, without --content, packs the sample content (removed after
    // the run), then runs `probe` with the options: its exit status, or the command line's.
    int run(int argc, char** argv, const std::function<int(const ProbeOptions&)>& probe);

private:
    // Nothing when the probe goes on; otherwise its exit status.
    std::optional<int> parse(int argc, char** argv);

    const char* m_program;
    std::unique_ptr<CLI::App> m_app;
    std::string m_device;
    ProbeOptions m_options;
    std::unique_ptr<samplepack::ProbeContent> m_packed;
};

// The run script the probe plays, with its "do" steps (the file --script names, else the
// built-in `text`, called `name`), once the output folder is there; what failed otherwise.
platform::Expected<platform::RunScript> prepareRun(
    const ProbeOptions& options, const char* text, const std::string& name);

// How a screen probe starts.
struct ScreenProbeStart {
    enum class Server {
        None,
        Plain, // the game server QUILLVALE_SERVER_URL names, else one of the probe's own
        ReceiptKey, // the same, verifying receipts with the public half of this device's store key
    };
    const char* script; // the built-in run script
    const char* scriptName; // what its errors call it ("townview.run")
    bool realTime = false; // the real clock; else a manual one, which the script player moves
    Server server = Server::None; // with a server the player logs in before the UI assets load
    bool engineFonts = false; // the engine's labels draw their text with the game's fonts
    bool walkerArt = false; // the pets' rigs and graphics too (the pictures of pets)
};

// What a started screen probe plays with.
struct ScreenProbeStage {
    const platform::RunScript& script;
    LGDirector& director;
    platform::ManualClock* clock; // none on the real clock
    std::string serverURL; // empty without a server
};

// Starts a screen probe (the run script and its output folder, the clock, the game server, the
// world director with the pack's content and the UI assets, the login), plays `play` and closes
// the director. `play`'s exit status, or the failure's (said after `program`).
int runScreenProbe(const char* program, const ProbeOptions& options, const ScreenProbeStart& start,
    const std::function<int(const ScreenProbeStage&)>& play);

// The probe's time is virtual and stands still meanwhile: what the game server answers
// arrives in real time, so the main loop takes the answers (without moving the probe's time)
// until `done` or 30 real seconds. Whether `done` came.
bool waitForServer(const std::function<bool()>& done);

// The player logged in to the game server at `url` (a base URL setting) as the game's
// production server; whether the login succeeded.
bool loginToServer(const std::string& url);

} // namespace toolsupport
