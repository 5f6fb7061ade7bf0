/*
 * Shared frame for probes that play a script against the town and write pictures. ProbeCommandLine
 * collects the options: the add calls come before parse(), which also prepares the content, and
 * run() then hands the options to the probe. runScreenProbe() reads the script, sets up the clock,
 * the server and the director in that order, logs in, calls the probe's play function and closes
 * the director. The login is driven by waitForServer(), which turns the main run loop until a
 * callback reports an end.
 */
#include "ScreenProbe.h"

#include "GameServerProcess.h"
#include "SamplePack.h"
#include "TownWorldSetup.h"

#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/world/director/LGDirector.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace toolsupport {

ProbeCommandLine::ProbeCommandLine(const char* program, const std::string& description)
    : m_program(program)
    , m_app(std::make_unique<CLI::App>(description, program))
{
    platform::CommandLine::addStandardFlags(*m_app);
    m_app->add_option("--output", m_options.output, "Folder for the PNGs");
    m_app->add_option(
        "--content", m_options.content, "A packed content folder (default: the sample content, packed now)");
}

ProbeCommandLine::~ProbeCommandLine() = default;

void ProbeCommandLine::addScript()
{
    m_app->add_option("--script", m_options.script, "A run script to play instead of the built-in one");
}

void ProbeCommandLine::addSeed(uint64_t seed)
{
    // The default is stored before the option is bound to the same field, so it holds unless
    // --seed is given.
    m_options.seed = seed;
    m_app->add_option("--seed", m_options.seed, "The seed of the game's random source");
}

void ProbeCommandLine::addPictureTimes(std::vector<double> seconds)
{
    m_options.pictureTimes = std::move(seconds);
    m_app->add_option("--png-at", m_options.pictureTimes, "Seconds of the frames written as PNGs");
}

void ProbeCommandLine::addDevice()
{
    m_app->add_option("--device", m_device, "The device profile: phone (default) or tablet")
        ->check(CLI::IsMember({ "phone", "tablet" }));
}

std::optional<int> ProbeCommandLine::parse(int argc, char** argv)
{
    if (std::optional<int> exit = platform::CommandLine::parse(*m_app, argc, argv))
        return exit;
    // The 1 replaces a value already in the environment. Without --device the variable is left
    // alone, so an inherited profile still applies.
    if (!m_device.empty())
        ::setenv("QUILLVALE_DEVICE", m_device.c_str(), 1);
    // Held in a member, so it outlives parse() and is still there while run() calls the probe.
    m_packed = std::make_unique<samplepack::ProbeContent>();
    if (!m_packed->prepare(m_program, m_options.content))
        return platform::CommandLine::fail(m_program, "the sample content could not be packed");
    return std::nullopt;
}

int ProbeCommandLine::run(int argc, char** argv, const std::function<int(const ProbeOptions&)>& probe)
{
    if (std::optional<int> exit = parse(argc, argv))
        return *exit;
    return probe(m_options);
}

platform::Expected<platform::RunScript> prepareRun(
    const ProbeOptions& options, const char* text, const std::string& name)
{
    auto script = options.script.empty() ? platform::RunScript::parse(text, name, { "do" })
                                         : platform::RunScript::readFile(options.script, { "do" });
    if (!script)
        return script;
    // create_directories returns false both when the folder already exists and when it fails, so
    // the error code decides: an existing folder is fine.
    if (std::error_code error; !std::filesystem::create_directories(options.output, error) && error)
        return platform::Error("ScreenProbe", error.value(),
            platform::Value::dictionary({ { "NSLocalizedDescription", options.output + ": " + error.message() } }));
    return script;
}

int runScreenProbe(const char* program, const ProbeOptions& options, const ScreenProbeStart& start,
    const std::function<int(const ScreenProbeStage&)>& play)
{
    platform::Expected<platform::RunScript> script = prepareRun(options, start.script, start.scriptName);
    if (!script)
        return platform::CommandLine::fail(program, script.error().localizedDescription());

    // Declared in this order because locals are destroyed in reverse: the override of the shared
    // clock ends before the ManualClock it refers to. Both stay empty for a run in real time.
    std::optional<platform::ManualClock> clock;
    std::optional<platform::Clock::ScopedOverride> virtualTime;
    if (!start.realTime) {
        clock.emplace(1000);
        virtualTime.emplace(*clock);
    }
    std::unique_ptr<GameServerProcess> ownServer;
    std::string serverURL;
    if (start.server != ScreenProbeStart::Server::None) {
        // Readiness is timed on the steady clock inside start(), so the virtual time set above
        // does not affect that wait.
        serverURL = probeServerURL(ownServer, options.content, start.server == ScreenProbeStart::Server::ReceiptKey);
        if (serverURL.empty())
            return platform::CommandLine::fail(program, "no game server (set QUILLVALE_SERVER_URL)");
        std::printf("%s: game server %s\n", program, serverURL.c_str());
    }
    if (start.engineFonts)
        CCEngineRenderingServices::install();
    std::string error;
    LGDirector* director = townworld::openTownDirector(options.content, start.walkerArt, error);
    if (!director)
        return platform::CommandLine::fail(program, error);
    int status = 0;
    // Without a server there is no login and play runs at once. A failed login only sets the
    // status and does not return, because the director is open by now and must be closed below.
    if (!serverURL.empty() && !loginToServer(serverURL)) {
        status = platform::CommandLine::fail(program, "the login failed");
    } else {
        townworld::useUIAssets(program, options.content);
        // The stage carries a null clock in a real-time run and an empty URL without a server, so
        // play functions must allow for both where their start asks for them.
        status = play({ *script, *director, clock ? &*clock : nullptr, serverURL });
    }
    townworld::closeTownDirector(*director);
    return status;
}

bool waitForServer(const std::function<bool()>& done)
{
    // The limit is measured on the steady clock because the shared one may be a ManualClock, which
    // does not advance with real time and so could not end the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Running the loop until the present moment of the shared clock asks for no waiting in
        // virtual time. The sleep gives the server real time to answer without a busy loop.
        platform::RunLoop::main().runUntilDate(platform::Clock::shared().now());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool loginToServer(const std::string& url)
{
    platform::Expected<std::string> baseURL = LNetworkSettings::baseURLFromSettingText(url);
    if (!baseURL)
        return false;
    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", *baseURL));
    manager.useServer("Production");
    manager.setDelegate(QVNetworkRequests::instance().get());
    // Both callbacks set `done`, which ends the wait; only the finished one sets `ok`, so a
    // refused login returns false without using up the 30 seconds.
    bool done = false, ok = false;
    QVUserConnection::instance()->loginWithFinishedBlock_failedBlock(
        [&](const platform::Value&) { ok = done = true; }, [&](const platform::Error&) { done = true; });
    waitForServer([&] { return done; });
    return ok;
}

} // namespace toolsupport
